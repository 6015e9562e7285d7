#pragma once

// Shared pieces of the store's suites: the loopback web service with the store's shop window,
// a recorder of notifications, an owner of service calls and small book fixtures.

#include "Models/Requests/ZVRBannerListRequest.h"
#include "Models/Requests/ZVRBookListRequest.h"
#include "Models/Requests/ZVRRequest.h"
#include "Models/ZVRBook.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Platform/ui/AlertCenter.h"
#include "Services/ZVRServiceDelegate.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVRSharedValues.h"
#include "Utils/ZVRURLUtil.h"
#include "support/LoopbackServer.h"
#include "support/LoopbackStoreCatalogue.h"
#include "support/TestEnvironment.h"
#include "support/ZipBuilder.h"

#include <QObject>

#include <memory>

namespace storetest {

// Keeps every notification of one name.
struct Posts : QObject {
    QList<platform::Notification> seen;
    explicit Posts(const QString &name) {
        platform::NotificationCenter::defaultCenter().addObserver(
            this, name, [this](const platform::Notification &n) { seen.append(n); });
    }
};

// An owner of the store's list and banner calls that keeps what arrives: every reply in
// `successes`/`failures`, and each in the list of its own class.
struct Owner : QObject,
               ZVRServiceDelegate<ZVRBookListRequest>,
               ZVRServiceDelegate<ZVRBannerListRequest> {
    QList<std::shared_ptr<ZVRRequest>> successes, failures;
    QList<std::shared_ptr<ZVRBookListRequest>> lists;
    QList<std::shared_ptr<ZVRBannerListRequest>> bannerLists;
    void requestDidSuccess(const std::shared_ptr<ZVRBookListRequest> &r) override {
        lists.append(r);
        successes.append(r);
    }
    void requestDidFailed(const std::shared_ptr<ZVRBookListRequest> &r) override {
        lists.append(r);
        failures.append(r);
    }
    void requestDidSuccess(const std::shared_ptr<ZVRBannerListRequest> &r) override {
        bannerLists.append(r);
        successes.append(r);
    }
    void requestDidFailed(const std::shared_ptr<ZVRBannerListRequest> &r) override {
        bannerLists.append(r);
        failures.append(r);
    }
    int calls() const { return int(successes.size() + failures.size()); }
};

// A small archive any download can carry (the same for every book; made once).
inline QByteArray smallArchive(qint64) {
    static const QByteArray archive = [] {
        zvrtest::ZipBuilder zip;
        zip.addFile(QStringLiteral("zh.epub"), QByteArray(2048, 'z'),
                    zvrtest::ZipBuilder::Method::Stored);
        return zip.toBytes();
    }();
    return archive;
}

// A store book as the web service sends it (read through ZVRBook's JSON reader).
inline std::shared_ptr<ZVRBook> storeBook(qint64 serverId, double price, int discountType = 0,
                                          double discountPrice = 0,
                                          const QString &title = QStringLiteral("书"),
                                          const QString &english = QStringLiteral("Book")) {
    QJsonObject o{{"bookId", serverId},
                  {"title", title},
                  {"englishTitle", english},
                  {"author", QStringLiteral("作者")},
                  {"priceUSD", price},
                  {"discountType", discountType},
                  {"discountPriceUSD", discountPrice},
                  {"bookThumbnailURL", QString()}};
    return ZVRBook::initWithJSONDictionary(o);
}

// The test environment, the loopback service (optionally with the shop window) and the store
// pointed at it.
struct StoreWorld {
    std::unique_ptr<zvrtest::TestEnvironment> env;
    std::unique_ptr<zvrtest::LoopbackServer> server;

    bool start(bool catalogue = true) {
        env = std::make_unique<zvrtest::TestEnvironment>();
        server = std::make_unique<zvrtest::LoopbackServer>();
        if (!server->start())
            return false;
        if (catalogue)
            server->addStoreCatalogue(
                [](const zvrtest::ServerBook &b, int) { return smallArchive(b.id); });
        ZVRURLUtil::setHostOverride(server->baseUrl());
        ZVRDBAction::sharedDBAction().startMergeData();
        ZVRSharedValues::shared().currentNetworkStatus = 2;
        return true;
    }
    void stop() {
        server.reset();
        ZVRURLUtil::setHostOverride(QString());
        env.reset();
    }
    QString signIn() {
        const QString account =
            server->addAccount(QStringLiteral("reader@example.com"), "secret", "读者");
        auto &d = platform::UserDefaults::standard();
        d.setObject(QStringLiteral("accountID"), account);
        d.setObject(QStringLiteral("sessionID"), server->createSession(account));
        return account;
    }
};

inline platform::ui::AlertCenter &alerts() {
    return platform::ui::AlertCenter::shared();
}

} // namespace storetest
