#pragma once

// In-memory state of the loopback web service and the answers of its JSON paths. Used only by
// LoopbackServer, always under its lock.

#include "support/LoopbackServer.h"

#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

namespace zvrtest {

struct LoopbackServer::State {
    struct Account {
        QString id;
        QString email;
        QString passwordMd5; // lower-case hex
        QString nickname;
        QString source; // social network of an account made by a social-network login
        QString userId;
    };
    struct Archive {
        QByteArray bytes;
        QString file; // read at each download when set
        int version = 0;
        QByteArray etag;
        QByteArray lastModified;
    };
    struct Catalog {
        int id = 0;
        QString name;
        int parentId = 0;
    };
    // What a download request may receive.
    struct DownloadDecision {
        int errorCode = 0;
        qint64 bookId = 0;
        int type = 1;
        Archive archive;
    };

    QString baseUrl;
    qint64 nextAccountId = 1001;
    qint64 nextNoteId = 1;
    qint64 nextOrderId = 1;
    qint64 nextReviewId = 1;
    qint64 nextSession = 1;

    QMap<QString, Account> accounts; // by id
    QMap<QString, QString> sessions; // session id -> account id
    QMap<qint64, ServerBook> books;  // by server id
    QMap<QPair<qint64, int>, Archive> archives;
    QMap<QPair<qint64, int>, QByteArray> pendingArchives;
    QByteArray downloadContentType = "application/octet-stream";
    int boughtBooksPageSize = 0; // 0: a query for 0 entries gets all of them
    QMap<QString, QSet<qint64>> owned;
    QMap<QString, QMap<qint64, QJsonObject>> readingStates; // account -> book -> entry
    QMap<QString, QMap<qint64, QJsonObject>> notes;         // account -> note id -> note
    QMap<QString, QList<QJsonObject>> experiences;
    QMap<QString, QJsonObject> experienceInfo;
    QMap<qint64, QList<QJsonObject>> reviews; // by book, newest first
    QList<QJsonObject> reviewUploads;         // accepted uploads, in order (see reviewUploads())
    QList<Catalog> catalogs;
    QMap<qint64, QList<qint64>> nodes;
    QString homeName0, homeName2;
    qint64 homeNode0 = 0, homeNode2 = 0;
    QList<QJsonObject> topics;
    QList<QJsonObject> banners;
    QStringList keywords;
    QJsonObject versionInfo;
    QMap<QString, QPair<QByteArray, QByteArray>> images; // name -> bytes, content type
    QByteArray receiptKey;
    QMap<QString, QJsonObject> orders;       // by order id
    QStringList orderIds;                    // in creation order
    QMap<QString, QString> usedTransactions; // transaction id -> the order it paid
    QMap<QString, QString> originalOwners;   // original transaction id -> account id
    QStringList apnsTokens;
    QString qqAppId;

    // The answer of a JSON path; `known` false for a path the service does not have.
    QJsonObject answer(const QString &path, const QByteArray &body, const QString &sessionId,
                       bool &known);
    DownloadDecision decideDownload(const QByteArray &body, const QString &sessionId);
    QString newSession(const QString &accountId);
    void setArchive(qint64 bookId, int type, const QByteArray &bytes, const QString &file);
    QJsonObject bookRecord(const ServerBook &book) const;
    // A sandbox receipt whose signature holds (see LoopbackServer.h).
    struct Receipt {
        QString productId;
        QString transactionId;
        QString originalTransactionId; // the transaction's own id when the receipt has none
    };
    std::optional<Receipt> checkReceipt(const QByteArray &receiptBase64) const;
    // Checks a sandbox receipt; on success gives its product and transaction ids.
    bool verifyReceipt(const QByteArray &receipt, QString &productId, QString &transactionId) const;
    // The purchase paths ("/PayService.svc/..."), see LoopbackServerPurchase.cpp.
    QJsonObject answerPurchase(const QString &path, const QJsonObject &body, const QString &account,
                               bool &known);
    // The sandbox store's products catalogue of the paid books.
    QJsonObject storeCatalogue() const;

    // The answers of the review paths (LoopbackServerReviews.cpp); none for any other path.
    std::optional<QJsonObject> answerReviews(const QString &path, const QJsonObject &body,
                                             const QString &account);
    // The category paths (LoopbackServerCatalog.cpp); none for any other path.
    std::optional<QJsonObject> answerCatalog(const QString &path, const QJsonObject &body);
    QJsonObject storeReview(const QString &reviewer, const QString &title, const QString &comment,
                            const QString &commentTime);

    // What a restart keeps (accounts, sessions, ownership, orders, receipts, reviews, notes,
    // reading states and records, id counters) as the text of the state file, and back
    // (LoopbackServerMemory.cpp).
    QByteArray memoryText() const;
    bool restoreMemory(const QByteArray &text, QString *error);

private:
    QJsonObject answerJson(const QString &path, const QJsonObject &body, const QString &account,
                           bool sessionLive, bool &known);
    QList<qint64> listedBooks(const QList<qint64> &ids) const;
};

} // namespace zvrtest
