// The store's recommendation tab from its first show to every tile's cover shown (the home page
// and banner queries, the sections built, eighteen covers fetched, decoded and drawn), against a
// bare QNetworkAccessManager making the same requests to the same loopback web service in the
// same run: the two POSTs together, then every picture the tab fetches once the home page is in
// (covers and topic pictures) and the banner pictures once the banners are in, finished when
// the last cover has arrived. Each round starts from an empty picture cache.
//
// Two runs: the loopback as it is (answers in about a millisecond, so the figure is the tab's
// own work: widgets, decoding, painting), and the loopback answering each request after a
// network's round trip (40 ms by default, --latency=N), as a phone meets the web service.
// Median of alternating rounds for each; prints both and the ratios. Target: at most 1.5 with
// the network's round trip. BENCH_PHASES=1 prints when the sections were built and when each
// cover arrived, for every round of the program.
#include "Platform/Memory.h"
#include "Platform/ui/Animation.h"
#include "Platform/ui/ImageCache.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/Window.h"
#include "Utils/ZVRURLUtil.h"
#include "Views/Store/Tabbar/ALTabBarController.h"
#include "Views/Store/ZVRRecommendViewController.h"
#include "support/LoopbackServer.h"
#include "support/LoopbackStoreCatalogue.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

namespace SC = zvrtest::StoreCatalogue;

qint64 median(std::vector<qint64> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs the event loop until `done` holds, checking it every millisecond (QTest::qWaitFor sleeps
// 10 ms between its checks, which would add to every step of a chain of requests).
bool waitFor(const std::function<bool()> &done, int ms = 30000) {
    if (done())
        return true;
    QEventLoop loop;
    QTimer check;
    QElapsedTimer clock;
    clock.start();
    bool ok = false;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done()) {
            ok = true;
            loop.quit();
        } else if (clock.elapsed() > ms) {
            loop.quit();
        }
    });
    check.start(1);
    loop.exec();
    return ok;
}

// The program: the store's tab controller with the recommendation screen, shown in a phone
// window, until every tile shows its cover.
qint64 programRound(const QString &base) {
    zvrtest::TestEnvironment env;
    ZVRURLUtil::setHostOverride(base);
    platform::ui::ImageCache::shared().reset();
    const qint64 placeholder =
        platform::ui::Image::named(QStringLiteral("defaultCover.png")).image().cacheKey();
    QElapsedTimer timer;
    timer.start();
    platform::ui::Window window;
    window.resize(320, 568);
    auto *store = new ALTabBarController();
    auto *home = new ZVRRecommendViewController(store);
    store->setViewControllers({home});
    qint64 sectionsAt = -1;
    std::vector<qint64> arrivals;
    QObject::connect(home->model(), &ZVRRecommendModel::sectionsReady, [&] {
        sectionsAt = timer.elapsed();
        for (auto *t : home->tiles(1) + home->tiles(2))
            QObject::connect(t->bookimageview(), &platform::ui::ImageView::imageLoaded,
                             [&] { arrivals.push_back(timer.elapsed()); });
    });
    window.setRootViewController(store);
    window.show();
    const bool ok = waitFor([&] {
        const auto tiles = home->tiles(1) + home->tiles(2);
        if (tiles.size() < 2 * zvrtest::LoopbackServer::HomeSectionBooks)
            return false;
        for (auto *t : tiles) {
            const auto *cover = t->bookimageview();
            if (cover->isLoading() || cover->image().isNull() ||
                cover->image().image().cacheKey() == placeholder)
                return false;
        }
        return true;
    });
    const qint64 ms = timer.elapsed();
    if (qEnvironmentVariableIsSet("BENCH_PHASES")) {
        QString a;
        for (qint64 t : arrivals)
            a += QString::number(t) + QLatin1Char(' ');
        std::fprintf(stderr, "sections %lld, covers %lld: %s\n", (long long)sectionsAt,
                     (long long)ms, qPrintable(a));
    }
    delete store;
    // Pictures still being written to the cache folder finish before it goes.
    waitFor([] { return platform::ui::ImageCache::shared().pendingDownloads() == 0; });
    QThreadPool::globalInstance()->waitForDone();
    ZVRURLUtil::setHostOverride(QString());
    return ok ? ms : -1;
}

// The baseline: the same requests on a bare QNetworkAccessManager.
qint64 bareRound(const QString &base) {
    QNetworkAccessManager nam;
    QElapsedTimer timer;
    timer.start();
    int coversLeft = 0;
    int pending = 0;
    bool failed = false;
    const QByteArray body = R"({"deviceType":98,"deviceToken":"0123456789abcdef0123456789abcdef"})";
    const auto post = [&](const QString &path, std::function<void(const QJsonObject &)> then) {
        QNetworkRequest request(QUrl(base + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        request.setRawHeader("Cookie", "JSESSIONID=(null)");
        QNetworkReply *reply = nam.post(request, body);
        ++pending;
        QObject::connect(reply, &QNetworkReply::finished, [&, reply, then] {
            --pending;
            failed |= reply->error() != QNetworkReply::NoError;
            then(QJsonDocument::fromJson(reply->readAll()).object());
            reply->deleteLater();
        });
    };
    const auto get = [&](const QString &url, bool cover) {
        QNetworkReply *reply = nam.get(QNetworkRequest(QUrl(url)));
        ++pending;
        if (cover)
            ++coversLeft;
        QObject::connect(reply, &QNetworkReply::finished, [&, reply, cover] {
            --pending;
            failed |= reply->error() != QNetworkReply::NoError;
            reply->readAll();
            if (cover)
                --coversLeft;
            reply->deleteLater();
        });
    };
    post(QStringLiteral("/Page/Home"), [&](const QJsonObject &home) {
        const QJsonArray content = home.value("content").toArray();
        for (int s : {0, 2})
            for (const QJsonValue &b : content.at(s).toObject().value("list").toArray())
                get(b.toObject().value("bookThumbnailURL").toString(), true);
        const QJsonArray topics = content.at(1).toObject().value("list").toArray();
        for (int j = 0; j < (topics.size() + 1) / 2; ++j)
            get(topics.at(j).toObject().value("url").toString(), false);
    });
    post(QStringLiteral("/SearchService.svc/GetBanner"), [&](const QJsonObject &banners) {
        const QJsonArray list = banners.value("bannerList").toArray();
        // The carousel loads the pages around the first banner: the last, the first, the second.
        for (int i : {int(list.size()) - 1, 0, 1})
            if (i >= 0 && i < list.size())
                get(list.at(i).toObject().value("bannerUrl").toString(), false);
    });
    const bool ok = waitFor([&] { return pending == 0 && coversLeft == 0; });
    const qint64 ms = timer.elapsed();
    return ok && !failed ? ms : -1;
}

// Every path the tab asks, answered after `ms`.
void setLatency(zvrtest::LoopbackServer &server, int ms) {
    server.clearFaults();
    if (ms <= 0)
        return;
    QStringList paths = {QStringLiteral("/Page/Home"),
                         QStringLiteral("/SearchService.svc/GetBanner")};
    for (int i = 0; i < SC::BookCount; ++i)
        paths.append(QStringLiteral("/images/cover%1.png").arg(SC::bookId(i)));
    for (int t = 0; t < SC::TopicCount; ++t)
        paths.append(QStringLiteral("/images/topic%1.png").arg(SC::FirstTopicNode + 10 * t));
    for (int k = 0; k < SC::BannerCount; ++k)
        paths.append(QStringLiteral("/images/storebanner%1.png").arg(SC::FirstBanner + k));
    for (const QString &p : paths)
        server.inject(p, zvrtest::Fault::delay(ms), zvrtest::LoopbackServer::Always);
}

bool measure(zvrtest::LoopbackServer &server, int latency, int rounds, qint64 *program,
             qint64 *bare) {
    setLatency(server, latency);
    const QString base = server.baseUrl();
    // One warm-up round of each (fonts, widgets, connections).
    programRound(base);
    bareRound(base);
    std::vector<qint64> p, b;
    for (int i = 0; i < rounds; ++i) {
        const qint64 pm = programRound(base);
        const qint64 bm = bareRound(base);
        if (pm < 0 || bm < 0) {
            std::fprintf(stderr, "round %d failed (%lld, %lld)\n", i, (long long)pm, (long long)bm);
            return false;
        }
        p.push_back(pm);
        b.push_back(bm);
    }
    *program = median(p);
    *bare = median(b);
    return true;
}

} // namespace

int main(int argc, char **argv) {
    platform::Memory::keepFreedMemoryForReuse();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int rounds = 15, latency = 40;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--latency=", 10) == 0)
            latency = std::max(0, atoi(argv[i] + 10));
        else if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::max(3, atoi(argv[i] + 9));
    }
    platform::ui::Animation::setInstant(true);
    zvrtest::LoopbackServer server;
    if (!server.start()) {
        std::fprintf(stderr, "cannot start the loopback web service\n");
        return 1;
    }
    server.addStoreCatalogue();
    for (int l : {0, latency}) {
        qint64 program = 0, bare = 0;
        if (!measure(server, l, rounds, &program, &bare))
            return 1;
        std::printf("answers after %d ms: recommendation tab to every cover %lld ms, bare "
                    "QNetworkAccessManager %lld ms, ratio %.2f\n",
                    l, (long long)program, (long long)bare,
                    bare > 0 ? double(program) / double(bare) : 0.0);
    }
    std::printf("target: ratio at most 1.5 with the network's round trip; %d rounds each\n",
                rounds);
    return 0;
}
