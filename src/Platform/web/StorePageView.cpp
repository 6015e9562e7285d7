/*
 * Shows store pages in web views that all share one memory-only profile. Each request passes
 * StoreRequestInterceptor and each navigation passes StorePage::acceptNavigationRequest, both
 * judged by isAllowedAddress. Downloads are cancelled, and refusals and downloads are counted in
 * two program-wide atomics. loadAddress refuses a disallowed address itself and reports it as a
 * failed load, and a view reloads the page it showed when the page's process ends abnormally.
 */
#include "Platform/web/StorePageView.h"

#include "Platform/Log.h"
#include "Platform/net/HttpClient.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>

namespace platform {

namespace {

// Shared by every view and by the engine's threads. Relaxed atomics are enough, since these are
// only counts read by refusedRequests and refusedDownloads.
QAtomicInt g_refused;
QAtomicInt g_downloads;

// Every request of a store page passes here first (on the engine's IO thread).
class StoreRequestInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    // Unlike navigations, sub-resources may also be data: or blob: addresses (see
    // isAllowedRequest).
    void interceptRequest(QWebEngineUrlRequestInfo &info) override {
        if (StorePageView::isAllowedRequest(info.requestUrl()))
            return;
        g_refused.fetchAndAddRelaxed(1);
        info.block(true);
    }
};

// Navigations of the page: allowed addresses only; no windows of its own.
class StorePage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    // A main frame must be an allowed address; a frame inside the page may also be about: or
    // data:.
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override {
        if (StorePageView::isAllowedAddress(url) ||
            (!isMainFrame &&
             (url.scheme() == QLatin1String("about") || url.scheme() == QLatin1String("data")))) {
            return true;
        }
        ZVRLOG(QStringLiteral("store page: refused %1").arg(url.toString(QUrl::RemoveQuery)));
        g_refused.fetchAndAddRelaxed(1);
        return false;
    }
    // No window is created when the page asks for one.
    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }
    // The page's console output is dropped.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int,
                                  const QString &) override {}
};

} // namespace

QWebEngineProfile *StorePageView::storeProfile() {
    // Made on first use and held by a QPointer, so it is made again if it is ever deleted; the
    // application object owns it.
    static QPointer<QWebEngineProfile> profile;
    if (!profile) {
        // No storage name: off the record, nothing written to disk.
        profile = new QWebEngineProfile(QCoreApplication::instance());
        profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        // The interceptor is a child of the profile and goes with it.
        profile->setUrlRequestInterceptor(new StoreRequestInterceptor(profile));
        QObject::connect(profile, &QWebEngineProfile::downloadRequested,
                         [](QWebEngineDownloadRequest *download) {
                             ZVRLOG(QStringLiteral("store page: download refused"));
                             g_downloads.fetchAndAddRelaxed(1);
                             // Every download is cancelled and counted, whatever its source.
                             download->cancel();
                         });
        QWebEngineSettings *s = profile->settings();
        s->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
        s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        s->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
        s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        s->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
        s->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
        s->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
        s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
        s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
        s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    }
    return profile;
}

StorePageView::StorePageView(QWidget *parent) : QWebEngineView(parent) {
    auto *page = new StorePage(storeProfile(), this);
    setPage(page);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
    // m_loading tells the handler for an ended page process below whether a load was under way.
    connect(this, &QWebEngineView::loadStarted, this, [this] { m_loading = true; });
    connect(this, &QWebEngineView::loadFinished, this, [this](bool) { m_loading = false; });
    // The engine's process that drew the page ended: a page shown loads again; a load under way
    // ends as failed (the engine reports it), which the screen answers as any failed load.
    connect(
        page, &QWebEnginePage::renderProcessTerminated, this,
        [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
            // A process that ends normally goes with its pages (the program closing).
            if (status == QWebEnginePage::NormalTerminationStatus ||
                QCoreApplication::closingDown())
                return;
            // A page shown at an allowed address with no load under way is loaded again; a
            // disallowed address, or a load under way, is left alone.
            const QUrl shown = url();
            const bool again = !m_loading && isAllowedAddress(shown);
            ZVRLOG(QStringLiteral("store page: the web engine's page process ended (status %1, "
                                  "exit code %2)%3")
                       .arg(int(status))
                       .arg(exitCode)
                       .arg(again ? QStringLiteral(", loading the page again") : QString()));
            if (again)
                loadAddress(shown);
        },
        Qt::QueuedConnection);
}

StorePageView::~StorePageView() = default;

bool StorePageView::isAllowedAddress(const QUrl &url) {
    return HttpClient::isAllowedUrl(url);
}

bool StorePageView::isAllowedRequest(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    return isAllowedAddress(url) || scheme == QLatin1String("data") ||
           scheme == QLatin1String("blob");
}

// A disallowed address never reaches the engine: it is logged, counted and answered below.
void StorePageView::loadAddress(const QUrl &url) {
    if (isAllowedAddress(url)) {
        load(url);
        return;
    }
    ZVRLOG(QStringLiteral("store page: refused %1").arg(url.toString(QUrl::RemoveQuery)));
    g_refused.fetchAndAddRelaxed(1);
    // Reported as a load that failed, from the event loop, as an engine would.
    QPointer<StorePageView> self(this);
    // A zero timer sends loadStarted and then loadFinished(false) after the caller has returned,
    // in the order listeners see from the engine.
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        emit self->loadStarted();
        emit self->loadFinished(false);
    });
}

// A program-wide count across every view; nothing shown here resets it.
int StorePageView::refusedRequests() {
    return g_refused.loadRelaxed();
}

int StorePageView::refusedDownloads() {
    return g_downloads.loadRelaxed();
}

} // namespace platform
