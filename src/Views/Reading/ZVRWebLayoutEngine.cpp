#include "Views/Reading/ZVRWebLayoutEngine.h"

#include "Platform/Log.h"
#include "Platform/web/WebView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineSettings>

void ZVRWebLayoutEngine::install() {
    // The view goes with the event loop's next turn: an engine may be released from inside one
    // of its own page callbacks.
    ZVRLayoutEngine::setDefaultFactory([](const QSizeF &size) {
        return std::shared_ptr<ZVRLayoutEngine>(
            new ZVRWebLayoutEngine(size),
            [](ZVRLayoutEngine *e) { static_cast<ZVRWebLayoutEngine *>(e)->deleteLater(); });
    });
}

ZVRWebLayoutEngine::ZVRWebLayoutEngine(const QSizeF &size) : m_size(size) {
    makeView();
    m_watchdog = new QTimer(this);
    m_watchdog->setSingleShot(true);
    connect(m_watchdog, &QTimer::timeout, this, &ZVRWebLayoutEngine::timedOut);
}

ZVRWebLayoutEngine::~ZVRWebLayoutEngine() {
    m_queue.clear();
    m_view.reset();
}

void ZVRWebLayoutEngine::makeView() {
    m_view = std::make_unique<platform::WebView>();
    // Pages are only measured here: their own scripts are refused by the page's policy, and
    // ours run in the page's world, which saves a script context per chapter.
    m_view->setMeasuringMode(true);
    m_view->setAttribute(Qt::WA_DontShowOnScreen);
    m_view->resize(m_size.toSize());
    // Chapter files that do not name their encoding are UTF-8, as EPUB requires.
    m_view->page()->settings()->setDefaultTextEncoding(QStringLiteral("utf-8"));
    m_view->page()->settings()->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    connect(m_view.get(), &platform::WebView::pageLoadFinished, this,
            &ZVRWebLayoutEngine::onLoadFinished);
    connect(m_view.get(), &platform::WebView::navigationRefused, this,
            &ZVRWebLayoutEngine::navigationRefused);
    // A measurement whose engine process ended never answers: the request starts again, within
    // its time bound (a load under way is started again by the view itself).
    connect(m_view.get(), &platform::WebView::pageProcessEnded, this, [this] {
        if (!m_busy || !m_measuring)
            return;
        ++m_job;
        startLoad();
    });
}

void ZVRWebLayoutEngine::timedOut() {
    if (!m_busy)
        return;
    ZVRLOG(QStringLiteral("layout timed out: %1").arg(m_queue.front().request.pagePath));
    // The view's page may stay busy for minutes: the next request gets a fresh view (and with
    // it a renderer of its own), and this one goes with the event loop's next turn.
    platform::WebView *old = m_view.release();
    disconnect(old, nullptr, this, nullptr);
    old->deleteLater();
    makeView();
    ZVRLayoutMath::Measurement m;
    m.error = QStringLiteral("layout timed out");
    finish(m);
}

void ZVRWebLayoutEngine::layout(const Request &request, Done done) {
    m_queue.push_back(Job{request, std::move(done)});
    if (!m_busy && m_queue.size() == 1)
        QTimer::singleShot(0, this, &ZVRWebLayoutEngine::startNext);
}

void ZVRWebLayoutEngine::startNext() {
    if (m_busy || m_queue.empty())
        return;
    m_busy = true;
    m_retried = false;
    ++m_job;
    m_watchdog->start(m_timeoutMs);
    startLoad();
}

void ZVRWebLayoutEngine::startLoad() {
    m_measuring = false;
    const Request &r = m_queue.front().request;
    m_view->setAllowedFolders({QDir::cleanPath(r.allowedRoot)});

    // A page file that lies in its base folder under an HTML name is loaded from its file;
    // anything else (a decoded sample page, a page in another folder) is handed over as HTML
    // text with the base folder as its base URL.
    const QFileInfo fi(r.pagePath);
    const QString suffix = fi.suffix().toLower();
    const bool direct = r.htmlIsFile && fi.isFile() &&
                        QDir::cleanPath(fi.absolutePath()) == QDir::cleanPath(r.basePath) &&
                        (suffix == QLatin1String("html") || suffix == QLatin1String("htm"));
    if (direct) {
        m_loadId = m_view->loadFile(fi.absoluteFilePath());
    } else {
        QByteArray html = r.html;
        if (r.htmlIsFile) {
            QFile f(r.pagePath);
            if (f.open(QIODevice::ReadOnly))
                html = f.readAll();
        }
        const QString base = QDir::cleanPath(r.basePath);
        m_loadId = m_view->loadHtml(QString::fromUtf8(html), QUrl::fromLocalFile(base + u'/'));
    }
}

void ZVRWebLayoutEngine::onLoadFinished(quint64 loadId, bool ok) {
    if (!m_busy || m_measuring || loadId != m_loadId)
        return;
    if (!ok) {
        if (!m_retried) {
            // A navigation of the page shown before (a refresh, say) can cut in on the load
            // and end it: it is tried once more, within the same time bound.
            m_retried = true;
            QTimer::singleShot(0, this, [this, job = m_job] {
                if (m_busy && job == m_job)
                    startLoad();
            });
            return;
        }
        ZVRLayoutMath::Measurement m;
        m.error = QStringLiteral("load failed");
        finish(m);
        return;
    }
    m_measuring = true;
    const Request &r = m_queue.front().request;
    if (!r.preScript.isEmpty())
        m_view->evaluateScript(r.preScript);
    m_view->evaluateScript(ZVRLayoutMath::measureScript(r.withChildren), this,
                           [this, job = m_job](const QVariant &v) {
                               if (!m_busy || !m_measuring || job != m_job)
                                   return; // an answer for a request that timed out
                               finish(ZVRLayoutMath::parseMeasurement(v.toString()));
                           });
}

void ZVRWebLayoutEngine::finish(const ZVRLayoutMath::Measurement &m) {
    m_watchdog->stop();
    Job job = std::move(m_queue.front());
    m_queue.pop_front();
    m_busy = false;
    m_measuring = false;
    QPointer<ZVRWebLayoutEngine> self(this);
    if (job.done)
        job.done(m);
    // The next load starts from the event loop, not from inside the engine's script callback.
    if (self && !m_busy && !m_queue.empty())
        QTimer::singleShot(0, this, &ZVRWebLayoutEngine::startNext);
}
