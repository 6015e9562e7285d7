#include "Views/Reading/searching/ZVRWebSearchEngine.h"

#include "Platform/Log.h"
#include "Platform/web/WebView.h"
#include "Views/Reading/searching/SearchWebView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineSettings>

ZVRWebSearchEngine::ZVRWebSearchEngine(const QSizeF &size)
    : m_size(size), m_view(std::make_unique<platform::WebView>()) {
    m_view->setAttribute(Qt::WA_DontShowOnScreen);
    m_view->resize(size.toSize());
    // Chapter files that do not name their encoding are UTF-8, as EPUB requires.
    m_view->page()->settings()->setDefaultTextEncoding(QStringLiteral("utf-8"));
    connect(m_view.get(), &platform::WebView::pageLoadFinished, this,
            &ZVRWebSearchEngine::onLoadFinished);
    // A search whose engine process ended never answers: the chapter is searched again once,
    // then counts as failed (a load under way is started again by the view itself).
    connect(m_view.get(), &platform::WebView::pageProcessEnded, this, [this] {
        if (!m_busy || !m_searching)
            return;
        if (m_queue.front().startedAgain) {
            Outcome o;
            o.error = QStringLiteral("the page's process ended");
            finish(o);
            return;
        }
        m_queue.front().startedAgain = true;
        m_busy = false;
        startNext();
    });
    m_watchdog = new QTimer(this);
    m_watchdog->setSingleShot(true);
    connect(m_watchdog, &QTimer::timeout, this, [this] {
        if (!m_busy)
            return;
        ZVRLOG(QStringLiteral("search load timed out: %1").arg(m_queue.front().request.pagePath));
        Outcome o;
        o.error = QStringLiteral("load timed out");
        finish(o);
    });
}

ZVRWebSearchEngine::~ZVRWebSearchEngine() {
    m_queue.clear();
    m_view.reset();
}

ZVRSearchEngine::Factory ZVRWebSearchEngine::factory() {
    return [](const QSizeF &size) {
        return std::shared_ptr<ZVRSearchEngine>(
            new ZVRWebSearchEngine(size), [](ZVRSearchEngine *e) {
                auto *engine = static_cast<ZVRWebSearchEngine *>(e);
                if (engine->isReporting())
                    engine->deleteLater();
                else
                    delete engine;
            });
    };
}

void ZVRWebSearchEngine::search(const Request &request, Done done) {
    m_queue.push_back(Job{request, std::move(done), false});
    if (!m_busy && m_queue.size() == 1)
        QTimer::singleShot(0, this, &ZVRWebSearchEngine::startNext);
}

void ZVRWebSearchEngine::startNext() {
    if (m_busy || m_queue.empty())
        return;
    m_busy = true;
    m_searching = false;
    ++m_run;
    const Request &r = m_queue.front().request;
    m_view->setAllowedFolders({QDir::cleanPath(r.allowedRoot)});

    // A page file that lies in its base folder under an HTML name loads as it is; anything else
    // (a decoded sample page, a page elsewhere) goes over as HTML text with the base folder as
    // its base URL.
    const QFileInfo fi(r.pagePath);
    const QString suffix = fi.suffix().toLower();
    const bool direct = r.htmlIsFile && fi.isFile() &&
                        QDir::cleanPath(fi.absolutePath()) == QDir::cleanPath(r.basePath) &&
                        (suffix == QLatin1String("html") || suffix == QLatin1String("htm") ||
                         suffix == QLatin1String("xhtml"));
    m_watchdog->start(kLoadTimeoutMs);
    if (direct) {
        m_loadId = m_view->loadFile(fi.absoluteFilePath());
        return;
    }
    QByteArray html = r.html;
    if (r.htmlIsFile) {
        QFile f(r.pagePath);
        if (!f.open(QIODevice::ReadOnly)) {
            m_watchdog->stop();
            m_loadId = 0; // no load of the view belongs to this search
            Outcome o;
            o.error = QStringLiteral("page file unreadable");
            // Reported from the event loop, as every outcome is.
            QTimer::singleShot(0, this, [this, o] {
                if (m_busy)
                    finish(o);
            });
            return;
        }
        html = f.readAll();
    }
    m_loadId = m_view->loadHtml(QString::fromUtf8(html),
                                QUrl::fromLocalFile(QDir::cleanPath(r.basePath) + u'/'));
}

void ZVRWebSearchEngine::onLoadFinished(quint64 loadId, bool ok) {
    if (!m_busy || m_searching || loadId != m_loadId)
        return;
    if (!ok) {
        Outcome o;
        o.error = QStringLiteral("load failed");
        finish(o);
        return;
    }
    m_searching = true;
    SearchWebView::highlightAllOccurencesOfString(
        *m_view, m_queue.front().request.query, this,
        [this, run = m_run](const SearchWebView::Outcome &s) {
            if (!m_busy || !m_searching || run != m_run)
                return;
            Outcome o;
            o.ok = s.ok;
            o.count = s.count;
            o.results = s.results;
            if (!s.ok)
                o.error = QStringLiteral("search script failed");
            finish(o);
        });
}

void ZVRWebSearchEngine::finish(const Outcome &outcome) {
    m_watchdog->stop();
    Job job = std::move(m_queue.front());
    m_queue.pop_front();
    m_busy = false;
    m_searching = false;
    QPointer<ZVRWebSearchEngine> self(this);
    ++m_reporting;
    if (job.done)
        job.done(outcome);
    if (!self)
        return;
    --m_reporting;
    // The next load starts from the event loop, not from inside the engine's script callback.
    if (self && !m_busy && !m_queue.empty())
        QTimer::singleShot(0, this, &ZVRWebSearchEngine::startNext);
}
