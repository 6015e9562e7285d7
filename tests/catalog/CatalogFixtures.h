#pragma once

// Shared pieces of the category suites: the loopback web service with the demo categories and
// a category of twenty books made for paging and searching.

#include "Models/ZVRCatalog.h"
#include "Platform/Reachability.h"
#include "Platform/ui/AlertCenter.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVRSharedValues.h"
#include "Utils/ZVRURLUtil.h"
#include "support/LoopbackServer.h"
#include "support/LoopbackStoreCatalogue.h"
#include "support/TestEnvironment.h"

#include <QJsonArray>
#include <QJsonObject>

#include <memory>

namespace catalogtest {

// A category of its own under "文学": twenty books, whose titles the searches look for.
constexpr int kPagedCatalog = 90;
constexpr int kPagedBooks = 20;
constexpr qint64 kFirstPagedBook = 5001;
// The book whose title holds quotes and mark-up.
constexpr qint64 kMarkupBook = 5020;
inline const QString kMarkupTitle = QStringLiteral("<b>\"引号\"</b> & 'Ampersand'");

inline QString pagedTitle(int i) {
    // Books 1 to 19: "Alpha 1" ... ; the last one carries the mark-up title.
    return i == kPagedBooks - 1 ? kMarkupTitle : QStringLiteral("Alpha %1").arg(i + 1);
}

struct CatalogWorld {
    std::unique_ptr<zvrtest::TestEnvironment> env;
    std::unique_ptr<zvrtest::LoopbackServer> server;

    // `tree`: the demo categories and the paged category; otherwise no category at all.
    bool start(bool tree = true) {
        env = std::make_unique<zvrtest::TestEnvironment>();
        server = std::make_unique<zvrtest::LoopbackServer>();
        if (!server->start())
            return false;
        server->addStoreCatalogue();
        if (tree) {
            server->addDemoCategories();
            server->addCatalog(kPagedCatalog, QStringLiteral("测试分类"), 1);
            for (int i = 0; i < kPagedBooks; ++i) {
                zvrtest::ServerBook b;
                b.id = kFirstPagedBook + i;
                b.title = pagedTitle(i);
                b.englishTitle = QStringLiteral("Paged %1").arg(i + 1);
                b.author = QStringLiteral("Writer");
                b.catalogIds = {kPagedCatalog};
                b.discountType = i % 2;
                b.priceUSD = 1.99;
                b.discountPriceUSD = 0.99;
                server->addBook(b);
            }
        }
        ZVRURLUtil::setHostOverride(server->baseUrl());
        ZVRDBAction::sharedDBAction().startMergeData();
        ZVRSharedValues::shared().currentNetworkStatus = 2;
        platform::Reachability::setFakeStatus(2);
        return true;
    }
    void stop() {
        server.reset();
        ZVRURLUtil::setHostOverride(QString());
        platform::Reachability::setFakeStatus(2);
        env.reset();
    }
};

inline platform::ui::AlertCenter &alerts() {
    return platform::ui::AlertCenter::shared();
}

// A category record for a screen that is shown without the tree.
inline std::shared_ptr<ZVRCatalog> catalog(int id, const QString &title) {
    auto c = std::make_shared<ZVRCatalog>();
    c->catalogId = id;
    c->title = title;
    return c;
}

} // namespace catalogtest
