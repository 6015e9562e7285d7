#include "Utils/ZVRCommon.h"

#include "Models/Requests/ZVRRequest.h"
#include "Models/ZVRAccount.h"
#include "Models/ZVRBook.h"
#include "Platform/Folders.h"
#include "Platform/Log.h"
#include "Platform/Presentation.h"
#include "Platform/UserDefaults.h"
#include "Utils/ZVRAlertUtil.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVRFileManager.h"
#include "Utils/ZVRNetworkMessages.h"
#include "Utils/ZVRURLUtil.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
std::unique_ptr<ZVRCommon> &commonInstance() {
    static std::unique_ptr<ZVRCommon> s;
    return s;
}

QString userDefault(const char *key) {
    return platform::UserDefaults::standard().stringForKey(QLatin1String(key));
}
} // namespace

ZVRCommon::ZVRCommon() = default;

ZVRCommon &ZVRCommon::sharedCommon() {
    auto &s = commonInstance();
    if (!s)
        s.reset(new ZVRCommon());
    return *s;
}

void ZVRCommon::reset() {
    commonInstance().reset();
}

bool ZVRCommon::isAccountLogin() {
    return !userDefault("accountID").isEmpty() && !userDefault("sessionID").isEmpty();
}

bool ZVRCommon::hasWebService() {
    return !ZVRURLUtil::host().trimmed().isEmpty();
}

void ZVRCommon::alterErrorMessage(const ZVRRequest &record) {
    // A lapsed sign-in has its own road (the service layer's silent re-login), which says it
    // once for every call refused together.
    if (record.succeeded() || record.errorCode == ZVRErrorCode::LoginExpired)
        return;
    if (record.errorCode == ZVRErrorCode::RequestFailed && !hasWebService())
        return;
    const QString message = record.errorMessage;
    // A call that did not reach the service: when the network is gone, the offline state is
    // the one message for it.
    if (record.errorCode == ZVRErrorCode::RequestFailed) {
        ZVRNetworkMessages::transportFailed([message] { showErrorAlert(message); });
        return;
    }
    showErrorAlert(message);
}

void ZVRCommon::showErrorAlert(const QString &message) {
    // Several screens that wait on the service fail together when it stops answering: one
    // alert says it, not one stacked over another for each of them.
    ZVRCommon &common = sharedCommon();
    if (common.m_errorAlert != 0 && common.m_errorMessage == message &&
        platform::Presentation::alerts().isShown(common.m_errorAlert))
        return;
    common.m_errorAlert = ZVRAlertUtil::showAlertView(QStringLiteral("提示"), message, nullptr, {},
                                                      QStringLiteral("确认"), QString());
    common.m_errorMessage = message;
}

void ZVRCommon::alterNoNetwork() {
    ZVRAlertUtil::showAlertView(QStringLiteral("提示"), QStringLiteral("无法连接网络"), nullptr, {},
                                QStringLiteral("确认"), QString());
}

void ZVRCommon::updateBookCoverForDownloadBook() {
    auto &db = ZVRDBAction::sharedDBAction();
    const auto books = db.queryBooksSetCover();
    for (const auto &book : books) {
        if (!book || !book->bookThumbnailURL.startsWith(QLatin1String("http")))
            continue;
        // Only a picture the cache holds now; a later load is not waited for.
        const QImage image =
            platform::Presentation::images().cachedImage(QUrl(book->bookThumbnailURL));
        if (image.isNull())
            continue;
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "JPEG", 100) || jpeg.isEmpty())
            continue;
        ZVRFileManager::getBookSavePath(book->bookId);
        const QString cover = ZVRFileManager::getBookCoverFilePath(
            book->bookId, QStringLiteral("%1Image").arg(book->bookId));
        // Only a placeholder cover already written is replaced.
        if (!QFile::exists(cover) || !QFile::remove(cover))
            continue;
        if (!platform::Folders::writeFileAtomically(cover, jpeg))
            continue;
        db.updateBookThumbnailURL(book->bookId);
    }
}

bool ZVRCommon::deleteBookData(qint64 bookId) {
    auto &db = ZVRDBAction::sharedDBAction();
    bool ok = db.deleteBookmarkByBookId(bookId);
    ok = db.deleteBookStateByBookId(bookId) && ok;
    ok = db.deleteBookByID(bookId) && ok;
    ok = db.deleteServerBookStateByBookId(bookId) && ok;
    ok = ZVRFileManager::removeBookFiles(bookId) && ok;
    // The partial download goes with the book: its local id may come back for another book.
    ZVRFileManager::removeBookTempPartFile(bookId);
    if (!ok)
        ZVRLOG(QStringLiteral("deleting the data of book %1 was incomplete").arg(bookId));
    return ok;
}

QString ZVRCommon::decodeBase64forFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const auto decoded = QByteArray::fromBase64Encoding(file.readAll().trimmed(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return QString();
    QString html = QString::fromUtf8(*decoded);
    html.replace(QStringLiteral("stylesheet.css"),
                 QStringLiteral("stylesheet.css?version=") + currentTimeStr());
    return html;
}

bool ZVRCommon::encodeBase64forFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray encoded = file.readAll().toBase64();
    file.close();
    return platform::Folders::writeFileAtomically(path, encoded);
}

QString ZVRCommon::currentTimeStr() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

int ZVRCommon::fontSizeOfCurrentAccount() {
    auto &db = ZVRDBAction::sharedDBAction();
    auto account = db.queryAccountByAccountID(userDefault("accountID"));
    if (!account)
        return 18;
    if (account->fontSize > 15 && account->fontSize <= 20)
        return account->fontSize;
    account->fontSize = 18;
    db.saveAccount(*account);
    return 18;
}

int ZVRCommon::getDownloadErrorCode(qint64 bookId) {
    QFile file(ZVRFileManager::getBookCoverFilePath(bookId, QStringLiteral("%1.zip").arg(bookId)));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // A refused download leaves a small JSON record; an archive is never read whole here.
    if (file.size() > 64 * 1024)
        return 0;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isObject())
        return 0;
    const QJsonValue code = doc.object().value(QStringLiteral("errorCode"));
    if (code.isDouble())
        return code.toInt();
    if (code.isString())
        return code.toString().trimmed().toInt();
    return 0;
}
