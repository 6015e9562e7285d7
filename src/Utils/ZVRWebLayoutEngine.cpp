/*
 * Lays out pages in an off-screen QWebEngineView, one job at a time. layout queues a job, and
 * startNext loads its page, either directly or from a temporary copy in the base folder.
 * onLoadFinished runs the optional pre-script and then the measurement script, and finish pops the
 * job, calls its callback and starts the next one. m_busy and m_measuring turn away stale loads
 * and script answers, and a single-shot watchdog ends a stuck job with "load timed out". The
 * interceptor limits every request to local files under the current job's allowed root.
 */
#include "Utils/ZVRWebLayoutEngine.h"

#include "Platform/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QTemporaryFile>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

// Lets a page load files from inside one folder and nothing else.
class ZVRLayoutInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    // Keeps both the cleaned path and the canonical (link-resolved) path. For a folder that does
    // not exist the canonical path is empty, so the cleaned path stands in for it. The mutex
    // guards both fields between setRoot and allowed.
    void setRoot(const QString &root) {
        QMutexLocker lock(&m_mutex);
        m_root = QDir::cleanPath(root);
        const QString canonical = QFileInfo(root).canonicalFilePath();
        m_canonicalRoot = canonical.isEmpty() ? m_root : canonical;
    }
    void interceptRequest(QWebEngineUrlRequestInfo &info) override {
        if (!allowed(info.requestUrl())) {
            info.block(true);
        }
    }
    // Two checks. The cleaned path must lie under the root, and the trailing '/' rejects a sibling
    // such as "/data/bookX" for the root "/data/book"; "/data/book/../x" cleans to "/data/x" and
    // fails as well. The resolved path must also stay under the canonical root, so a link inside
    // the root that points outside is refused. A file that does not exist yet has no canonical
    // path and passes on the first check alone. An empty root and any non-file URL are refused.
    bool allowed(const QUrl &url) const {
        if (!url.isLocalFile())
            return false;
        QMutexLocker lock(&m_mutex);
        if (m_root.isEmpty())
            return false;
        const QString path = QDir::cleanPath(url.toLocalFile());
        if (!path.startsWith(m_root + u'/'))
            return false;
        const QString canonical = QFileInfo(path).canonicalFilePath();
        return canonical.isEmpty() || canonical.startsWith(m_canonicalRoot + u'/');
    }

private:
    mutable QMutex m_mutex;
    QString m_root;
    QString m_canonicalRoot;
};

ZVRWebLayoutEngine::ZVRWebLayoutEngine(const QSizeF &size)
    : m_size(size), m_view(std::make_unique<QWebEngineView>()),
      m_interceptor(std::make_unique<ZVRLayoutInterceptor>()) {
    // Renders without ever opening a window; the resize fixes the layout viewport at the requested
    // size.
    m_view->setAttribute(Qt::WA_DontShowOnScreen);
    m_view->resize(size.toSize());
    QWebEnginePage *page = m_view->page();
    QWebEngineSettings *s = page->settings();
    // The page's own scripts are switched off; measurement goes through runJavaScript in the
    // application world.
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    s->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    s->setDefaultTextEncoding(QStringLiteral("utf-8"));
    page->setUrlRequestInterceptor(m_interceptor.get());
    connect(page, &QWebEnginePage::loadFinished, this, &ZVRWebLayoutEngine::onLoadFinished);
    // Parented to the engine. Its handler ignores a timeout that fires after the job has already
    // finished.
    m_watchdog = new QTimer(this);
    m_watchdog->setSingleShot(true);
    connect(m_watchdog, &QTimer::timeout, this, [this] {
        if (!m_busy)
            return;
        ZVRLOG(QStringLiteral("layout load timed out: %1").arg(m_expectedUrl.toString()));
        ZVRLayoutMath::Measurement m;
        m.error = QStringLiteral("load timed out");
        finish(m);
    });
}

// Pending jobs are dropped first, so their callbacks never run. The page's interceptor is detached
// and the view destroyed here, before member destruction, so the page never points to an
// interceptor that is already gone, whatever the member order.
ZVRWebLayoutEngine::~ZVRWebLayoutEngine() {
    m_queue.clear();
    if (m_view)
        m_view->page()->setUrlRequestInterceptor(nullptr);
    m_view.reset();
}

// Jobs run in arrival order. While a job is busy, a new one only waits in the queue.
void ZVRWebLayoutEngine::layout(const Request &request, Done done) {
    m_queue.push_back(Job{request, std::move(done)});
    if (!m_busy)
        startNext();
}

void ZVRWebLayoutEngine::startNext() {
    if (m_busy || m_queue.empty())
        return;
    // m_measuring is reset so that this job's loadFinished is accepted.
    m_busy = true;
    m_measuring = false;
    const Request &r = m_queue.front().request;
    m_interceptor->setRoot(r.allowedRoot);

    // A page file that lies in its base folder under an HTML name loads as it is; anything else
    // (a decoded sample page, a page in another folder) is written to a temporary page in the
    // base folder so that its relative links resolve there.
    const QFileInfo fi(r.pagePath);
    const QString suffix = fi.suffix().toLower();
    // Example: with basePath "/b", the page "/b/ch1.html" with htmlIsFile loads directly.
    // "/b/ch1.xhtml" or "/c/ch1.html" is staged instead, and the staged copy is written from
    // r.html, not read from pagePath.
    const bool direct = r.htmlIsFile && fi.isFile() &&
                        QDir::cleanPath(fi.absolutePath()) == QDir::cleanPath(r.basePath) &&
                        (suffix == QLatin1String("html") || suffix == QLatin1String("htm"));
    m_tempPage.reset();
    if (direct) {
        m_expectedUrl = QUrl::fromLocalFile(fi.absoluteFilePath());
    } else {
        // QTemporaryFile replaces XXXXXX with a unique suffix and removes the file when m_tempPage
        // is reset.
        m_tempPage = std::make_unique<QTemporaryFile>(
            QDir(r.basePath).filePath(QStringLiteral(".zvr-layout-XXXXXX.html")));
        // Staging fails when the base folder is missing, the file cannot be opened, or fewer bytes
        // are written than r.html holds.
        if (!QDir(r.basePath).exists() || !m_tempPage->open() ||
            m_tempPage->write(r.html) != r.html.size() || !m_tempPage->flush()) {
            ZVRLOG(QStringLiteral("cannot stage page for layout: %1").arg(r.pagePath));
            m_tempPage.reset();
            // Lay out an empty document instead of the page.
            m_expectedUrl = QUrl(QStringLiteral("about:blank"));
        } else {
            m_expectedUrl =
                QUrl::fromLocalFile(QFileInfo(m_tempPage->fileName()).absoluteFilePath());
        }
    }
    // Armed before the load, so a load that never reports back still ends its job.
    m_watchdog->start(kLoadTimeoutMs);
    m_view->page()->load(m_expectedUrl);
}

void ZVRWebLayoutEngine::onLoadFinished(bool ok) {
    // Ignores loads that arrive while no job is running or after measuring has begun.
    if (!m_busy || m_measuring)
        return;
    // Refused navigations (a page's own refresh, say) also end in loadFinished: only the load
    // we started counts.
    if (m_view->page()->url() != m_expectedUrl)
        return;
    if (!ok) {
        ZVRLayoutMath::Measurement m;
        m.error = QStringLiteral("load failed");
        finish(m);
        return;
    }
    // Set before the scripts run, so any later loadFinished for this job is ignored.
    m_measuring = true;
    const Request &r = m_queue.front().request;
    QWebEnginePage *page = m_view->page();
    // The pre-script's result is not waited for.
    if (!r.preScript.isEmpty())
        page->runJavaScript(r.preScript, QWebEngineScript::ApplicationWorld);
    // The engine may be released before the script answers; the callback checks the pointer and
    // both flags, so an answer for a job the watchdog already ended is dropped.
    QPointer<ZVRWebLayoutEngine> self(this);
    page->runJavaScript(ZVRLayoutMath::measureScript(r.withChildren),
                        QWebEngineScript::ApplicationWorld, [self](const QVariant &v) {
                            if (!self || !self->m_busy || !self->m_measuring)
                                return;
                            self->finish(ZVRLayoutMath::parseMeasurement(v.toString()));
                        });
}

// The job is moved out and the flags cleared before the callback, because the callback may queue
// more work or release the engine. Example: a callback that calls layout starts the new job at
// once through startNext; the later self->startNext then finds m_busy set and returns.
void ZVRWebLayoutEngine::finish(const ZVRLayoutMath::Measurement &m) {
    m_watchdog->stop();
    // The staged page is no longer needed once loading has ended, so it is deleted now.
    m_tempPage.reset();
    Job job = std::move(m_queue.front());
    m_queue.pop_front();
    m_busy = false;
    m_measuring = false;
    QPointer<ZVRWebLayoutEngine> self(this);
    if (job.done)
        job.done(m);
    if (self)
        self->startNext();
}
