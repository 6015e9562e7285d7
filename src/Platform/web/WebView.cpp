/*
 * Shows HTML text or files in a locked-down engine view and reports each load's start and end
 * under an id drawn from a rising serial, so late signals of an older load are told apart and
 * ignored. Every load goes through navigate(), which hands the engine one navigation at a time and
 * keeps only the newest waiting one. The engine's requests come back through decide(): it accepts
 * the view's own expected address once and passes any other to the policy or to the interceptor's
 * folder check. Reports from loadingChanged end the navigation in onLoadingChanged; a timer bounds
 * it, and a crashed page process retries it once. Measuring mode turns page scripts on, removes
 * the application-world scripts and channel, and loads every page from a file with a
 * script-forbidding policy written into its text.
 */
#include "Platform/web/WebView.h"

#include "Platform/Clock.h"
#include "Platform/Folders.h"
#include "Platform/Log.h"
#include "Platform/web/FileRequestInterceptor.h"
#include "Platform/web/TouchBridge.h"
#include "Platform/web/WebPage.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>
#include <QUrlQuery>
#include <QWebChannel>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

namespace platform {

namespace {

// Name of the query item that markedUrl puts on each load's address, with the load's serial as its
// value.
const QString kMarker = QStringLiteral("zvrload");

// Relays pointer events to the program. Runs in the application world; the page's own world
// (and its scripts) cannot see or change it.
const char kRelayScript[] = R"JS(
(function () {
  if (window.__zvrTouchRelay) return;
  window.__zvrTouchRelay = true;
  var bridge = null, queue = [];
  function send(kind, info) {
    if (bridge) bridge.pointer(kind, info); else queue.push([kind, info]);
  }
  new QWebChannel(qt.webChannelTransport, function (channel) {
    bridge = channel.objects.zvrTouchBridge;
    for (var i = 0; i < queue.length; ++i) bridge.pointer(queue[i][0], queue[i][1]);
    queue = [];
  });
  // Only the underlines the program draws (class "ZVRNote") are spans; a book's own spans are
  // text like any other.
  function spanOf(node) {
    while (node && node.nodeType !== 1) node = node.parentNode;
    for (var e = node; e && e !== document.body && e !== document.documentElement; e = e.parentElement)
      if (e.tagName === 'SPAN' && e.classList.contains('ZVRNote')) return e;
    return null;
  }
  function allowSelection() { if (document.documentElement) document.documentElement.style.webkitUserSelect = ''; }
  // The selection as it stands: its text and range, '' when there is none.
  function selectionKey() {
    var s = window.getSelection();
    if (!s || s.isCollapsed || s.rangeCount === 0 || s.toString().length === 0) return '';
    var r = s.getRangeAt(0);
    return s.toString() + '|' + r.startOffset + '|' + r.endOffset;
  }
  var pressed = false, moved = false, downX = 0, downY = 0, selectionAtDown = '', onText = false;
  document.addEventListener('pointerdown', function (e) {
    if (!e.isPrimary || (e.pointerType === 'mouse' && e.button !== 0)) return;
    pressed = true; moved = false; downX = e.clientX; downY = e.clientY;
    selectionAtDown = selectionKey();
    onText = !!e.target && e.target !== document.documentElement && e.target !== document.body;
    var s = spanOf(e.target), info = { span: false };
    if (s) {
      document.documentElement.style.webkitUserSelect = 'none';
      info = { span: true, id: s.id || '', x: s.offsetLeft, y: s.offsetTop, height: s.offsetHeight };
    }
    info.onText = onText; info.cx = e.clientX; info.cy = e.clientY;
    send('down', info);
  }, true);
  document.addEventListener('pointermove', function (e) {
    if (!pressed || moved || !e.isPrimary) return;
    if (Math.abs(e.clientX - downX) > 4 || Math.abs(e.clientY - downY) > 4) {
      moved = true; allowSelection(); send('move', {});
    }
  }, true);
  document.addEventListener('pointerup', function (e) {
    if (!pressed || !e.isPrimary) return;
    pressed = false; allowSelection();
    // Only a selection this press made counts: one left from before is no reason to keep a tap.
    var key = selectionKey();
    send('up', { selection: key !== '' && key !== selectionAtDown, onText: onText,
                 dx: e.clientX - downX, dy: e.clientY - downY });
  }, true);
  document.addEventListener('pointercancel', function (e) {
    if (!pressed) return;
    pressed = false; allowSelection(); send('cancel', {});
  }, true);
})();
)JS";

// Adds one style element hiding scroll bars; its element id makes a second run in the same
// document do nothing.
const char kNoScrollBarsScript[] = R"JS(
(function () {
  if (document.getElementById('zvr-no-scrollbars')) return;
  var style = document.createElement('style');
  style.id = 'zvr-no-scrollbars';
  style.textContent = '::-webkit-scrollbar{display:none !important;width:0 !important;height:0 !important}';
  (document.head || document.documentElement).appendChild(style);
})();
)JS";

// What measuring mode writes in front of a page's first element.
const char kScriptPolicy[] =
    "<meta http-equiv=\"Content-Security-Policy\" content=\"script-src 'none'; object-src "
    "'none'\"><style>::-webkit-scrollbar{display:none !important;width:0 !important;height:0 "
    "!important}</style>";

QUrl normalised(const QUrl &url) {
    return url.adjusted(QUrl::RemoveFragment | QUrl::NormalizePathSegments |
                        QUrl::StripTrailingSlash);
}

// Length of the data URL that setHtml() would build (UTF-8, percent-encoded).
qsizetype encodedDataUrlLength(const QString &html) {
    const QByteArray utf8 = html.toUtf8();
    // A fixed allowance of 32 for the URL's prefix. Each byte outside the unreserved set counts
    // three, as %XX. Example: "<p>" adds 3+1+3 = 7, giving 39.
    qsizetype n = 32;
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
        n += plain ? 1 : 3;
    }
    return n;
}

// Puts <base href> into the page so that its relative links resolve as they would against
// `baseUrl` when it is shown from a temporary file.
QString withBaseElement(const QString &html, const QUrl &baseUrl) {
    // With no base, the text is shown unchanged.
    if (baseUrl.isEmpty())
        return html;
    QString href = baseUrl.toString(QUrl::FullyEncoded);
    // The quote is escaped so that the address cannot close the href attribute early.
    href.replace(u'"', QLatin1String("%22"));
    const QString base = QStringLiteral("<base href=\"%1\">").arg(href);
    // Matches the first <head> tag, with or without attributes, in any case. "<header>" does not
    // match, since the letter after "head" is neither white space nor ">".
    static const QRegularExpression head(QStringLiteral("<head(\\s[^>]*)?>"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = head.match(html);
    // The base goes right after the head tag. A page without one gets the base in front of its
    // whole text.
    if (m.hasMatch()) {
        QString out = html;
        out.insert(m.capturedEnd(), base);
        return out;
    }
    return base + html;
}

} // namespace

// m_alive is shared with every queued callback, so a callback running after the view is destroyed
// can see that and do nothing.
WebView::WebView(QWidget *parent) : QWebEngineView(parent), m_alive(std::make_shared<bool>(true)) {
    m_page = new WebPage(QWebEngineProfile::defaultProfile(), this);
    setPage(m_page);
    // Every request the page makes goes through the interceptor. beginLoad sets its folders for
    // each load unless setAllowedFolders has fixed them.
    m_interceptor = new FileRequestInterceptor(this);
    m_page->setUrlRequestInterceptor(m_interceptor);
    m_bridge = new TouchBridge(this);

    QWebEngineSettings *s = m_page->settings();
    // Page scripts start off; setPageScriptsEnabled and measuring mode turn them on.
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    s->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);

    // The bridge is registered under the name the relay script looks up. setMeasuringMode removes
    // this channel and later makes a new one.
    auto *channel = new QWebChannel(m_page);
    channel->registerObject(QStringLiteral("zvrTouchBridge"), m_bridge);
    m_page->setWebChannel(channel, QWebEngineScript::ApplicationWorld);

    // The engine's navigation requests are answered by decide(); the engine's type is passed on as
    // an int.
    m_page->setDecider([this](const QUrl &url, QWebEnginePage::NavigationType type, bool main) {
        return decide(url, int(type), main);
    });
    // Only these reports end a navigation under way; see onLoadingChanged.
    connect(m_page, &QWebEnginePage::loadingChanged, this,
            [this](const QWebEngineLoadingInfo &info) {
                onLoadingChanged(int(info.status()), info.url());
            });
    // Queued: the view reacts from the event loop, never from inside the engine's report.
    connect(
        m_page, &QWebEnginePage::renderProcessTerminated, this,
        [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
            onProcessEnded(int(status), exitCode);
        },
        Qt::QueuedConnection);
    // Bounds each navigation to kNavigationBoundMs. On timeout, navigationOverdue stops the engine
    // and gives the load up.
    m_navigationBound = new Timer(this);
    m_navigationBound->setSingleShot(true);
    connect(m_navigationBound, &Timer::timeout, this, &WebView::navigationOverdue);
    connect(m_interceptor, &FileRequestInterceptor::requestBlocked, this, &WebView::requestBlocked);
    connect(m_bridge, &TouchBridge::message, this, &WebView::bridgeMessage);
    // After a long press, the page's text selection is cleared, in whichever world evaluateScript
    // picks.
    connect(m_bridge, &TouchBridge::longPressed, this,
            [this] { evaluateScript(QStringLiteral("window.getSelection().removeAllRanges();")); });
    installScripts();
}

// Queued callbacks that hold m_alive see false from now on and do nothing. The temporary page
// file, if any, is deleted.
WebView::~WebView() {
    *m_alive = false;
    removeTemporaryFile();
}

bool WebView::event(QEvent *event) {
    // The engine's input widget is a child made when the page first renders.
    if (event->type() == QEvent::ChildAdded) {
        // Every child gets this view as its event filter, so that button presses reach the bridge
        // before the page reports them.
        if (QObject *child = static_cast<QChildEvent *>(event)->child())
            child->installEventFilter(this);
    }
    return QWebEngineView::event(event);
}

// Tells the bridge of each mouse press and release on the watched children; pageHearsPresses
// decides whether the page or the program owns the press. The event itself goes on to the base
// filter.
bool WebView::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::MouseButtonPress)
        m_bridge->buttonPressed(pageHearsPresses());
    else if (event->type() == QEvent::MouseButtonRelease)
        m_bridge->buttonReleased();
    return QWebEngineView::eventFilter(watched, event);
}

// Fixed folders take the place of the ones beginLoad derives from each base address. An empty list
// brings that derivation back.
void WebView::setAllowedFolders(const QStringList &folders) {
    m_folders = folders;
    m_interceptor->setAllowedFolders(folders);
}

QStringList WebView::allowedFolders() const {
    return m_folders;
}

void WebView::setPageScriptsEnabled(bool enabled) {
    m_page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, enabled);
}

void WebView::setMeasuringMode(bool on) {
    if (m_measuringMode == on)
        return;
    m_measuringMode = on;
    // Entering the mode turns page scripts on and leaving it turns them off, whatever
    // setPageScriptsEnabled set before.
    setPageScriptsEnabled(on);
    QWebEngineScriptCollection &scripts = m_page->scripts();
    if (on) {
        // Nothing may run in the application world: its context is what this mode spares.
        m_bridgeEnabled = false;
        for (const QWebEngineScript &s : scripts.find(QStringLiteral("zvr-touch-relay")))
            scripts.remove(s);
        for (const QWebEngineScript &s : scripts.find(QStringLiteral("zvr-no-scrollbars")))
            scripts.remove(s);
        // Cleared so that installScripts puts the scroll-bar script back when the mode ends.
        m_scriptsInstalled = false;
        m_page->setWebChannel(nullptr);
    } else {
        // Leaving the mode makes a new channel. m_bridgeEnabled stays false, so installScripts
        // restores only the scroll-bar script until setTouchBridgeEnabled(true) is called again.
        auto *channel = new QWebChannel(m_page);
        channel->registerObject(QStringLiteral("zvrTouchBridge"), m_bridge);
        m_page->setWebChannel(channel, QWebEngineScript::ApplicationWorld);
        installScripts();
    }
}

QString WebView::withScriptPolicy(const QString &html, const QUrl &baseUrl) {
    qsizetype i = 0;
    const qsizetype n = html.size();
    if (i < n && html.at(i) == QChar(0xFEFF))
        ++i;
    for (;;) {
        while (i < n && html.at(i).isSpace())
            ++i;
        // Stops at the end of the text, at anything that is not a tag, or at a lone '<' as the
        // last character.
        if (i + 1 >= n || html.at(i) != u'<')
            break;
        const QChar next = html.at(i + 1);
        qsizetype close = -1;
        if (QStringView(html).mid(i, 4) == u"<!--") {
            close = html.indexOf(QLatin1String("-->"), i + 4);
            close = close < 0 ? -1 : close + 3;
        } else if (next == u'?' || next == u'!') {
            close = html.indexOf(u'>', i + 2);
            close = close < 0 ? -1 : close + 1;
        } else {
            break;
        }
        // An unclosed comment or declaration: the head text goes in front of it.
        if (close < 0)
            break;
        i = close;
    }
    QString head = QLatin1String(kScriptPolicy);
    // The base address is escaped the same way as in withBaseElement.
    if (!baseUrl.isEmpty()) {
        QString href = baseUrl.toString(QUrl::FullyEncoded);
        href.replace(u'"', QLatin1String("%22"));
        head += QStringLiteral("<base href=\"%1\">").arg(href);
    }
    QString out = html;
    out.insert(i, head);
    return out;
}

bool WebView::pageScriptsEnabled() const {
    return m_page->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled);
}

void WebView::setTouchBridgeEnabled(bool enabled) {
    // Ignored while measuring mode is on. Otherwise each change rebuilds the scripts.
    if (m_bridgeEnabled == enabled || (enabled && m_measuringMode))
        return;
    m_bridgeEnabled = enabled;
    installScripts();
}

// Always removes the relay first, and adds the scroll-bar script only if it is not already there.
// Then, only if the bridge is enabled, adds a relay made of the web channel library from the
// program's resources followed by kRelayScript. Calling it twice does not duplicate either script.
void WebView::installScripts() {
    QWebEngineScriptCollection &scripts = m_page->scripts();
    for (const QWebEngineScript &s : scripts.find(QStringLiteral("zvr-touch-relay")))
        scripts.remove(s);
    if (!m_scriptsInstalled) {
        QWebEngineScript noBars;
        noBars.setName(QStringLiteral("zvr-no-scrollbars"));
        noBars.setSourceCode(QString::fromUtf8(kNoScrollBarsScript));
        noBars.setWorldId(QWebEngineScript::ApplicationWorld);
        noBars.setInjectionPoint(QWebEngineScript::DocumentReady);
        noBars.setRunsOnSubFrames(false);
        scripts.insert(noBars);
        m_scriptsInstalled = true;
    }
    if (!m_bridgeEnabled)
        return;
    QFile channelJs(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    // Without the library no relay is installed, and the bridge never hears from the page.
    if (!channelJs.open(QIODevice::ReadOnly)) {
        ZVRLOG(QStringLiteral("the web channel script is missing; no touch bridge"));
        return;
    }
    QWebEngineScript relay;
    relay.setName(QStringLiteral("zvr-touch-relay"));
    relay.setSourceCode(QString::fromUtf8(channelJs.readAll()) + u'\n' +
                        QString::fromUtf8(kRelayScript));
    relay.setWorldId(QWebEngineScript::ApplicationWorld);
    // The relay is injected as the document is created, so presses are relayed from the page's
    // start. The scroll-bar style waits until the document is ready.
    relay.setInjectionPoint(QWebEngineScript::DocumentCreation);
    relay.setRunsOnSubFrames(false);
    scripts.insert(relay);
}

QUrl WebView::markedUrl(const QUrl &url) const {
    // A marker unique to this load lets the view tell its own load's signals from any other's.
    QUrl marked = url;
    QUrlQuery query(url);
    query.removeAllQueryItems(kMarker);
    query.addQueryItem(kMarker, QString::number(m_serial));
    marked.setQuery(query);
    return marked;
}

// Makes a new load current. The serial goes up, so anything tagged with an older id is ignored,
// and the bridge forgets any press in progress. The interceptor is told this load's own file. With
// no fixed folders, the allowed folder is the folder of a local base, or the base itself if it is
// a folder; a non-file base gives an empty list. pageLoadStarted is emitted synchronously.
quint64 WebView::beginLoad(const QUrl &baseUrl, const QString &ownFile) {
    ++m_serial;
    m_loadId = m_serial;
    m_loading = true;
    m_baseUrl = baseUrl;
    m_bridge->reset();
    m_interceptor->setOwnFile(ownFile);
    if (m_folders.isEmpty()) {
        QStringList folders;
        if (baseUrl.isLocalFile()) {
            const QFileInfo fi(baseUrl.toLocalFile());
            folders << (fi.isDir() ? fi.absoluteFilePath() : fi.absolutePath());
        }
        m_interceptor->setAllowedFolders(folders);
    }
    Q_EMIT pageLoadStarted(m_loadId);
    return m_loadId;
}

quint64 WebView::loadHtml(const QString &text, const QUrl &baseUrl) {
    removeTemporaryFile();
    // Measuring mode always loads from a file, with the policy written into the text.
    if (m_measuringMode)
        return loadMeasuredPage(withScriptPolicy(text, baseUrl), baseUrl);
    const QString &html = text;
    // The estimated data URL length plus the base address. Pages within 1024 of kDataUrlLimit
    // already go to a file.
    const qsizetype encoded = encodedDataUrlLength(html) + baseUrl.toString().size();
    if (encoded < kDataUrlLimit - 1024) {
        const quint64 id = beginLoad(baseUrl, QString());
        // A base is marked so that its load can be recognised. With no base, the expected address
        // stays empty, and decide and onLoadingChanged match the engine's data address by its
        // scheme.
        const QUrl base = baseUrl.isEmpty() ? QUrl() : markedUrl(baseUrl);
        m_expectedUrl = base;
        // html is captured by value, so a navigation that has to wait still has its text.
        navigate([this, html, base] { m_page->setHtml(html, base); });
        return id;
    }
    // Too large for a data URL: show it from a temporary file of this view.
    const QString path = temporaryPagePath();
    // On a write failure, the new load is begun and then reported failed from the event loop.
    if (!Folders::writeFileAtomically(path, withBaseElement(html, baseUrl).toUtf8(), true))
        return failedLoad(baseUrl, path);
    m_tempFile = path;
    const quint64 id = beginLoad(baseUrl, path);
    // The engine loads the file, not the base; the <base> element written into the text resolves
    // its links.
    m_expectedUrl = markedUrl(QUrl::fromLocalFile(path));
    navigate([this, url = m_expectedUrl] { m_page->load(url); });
    return id;
}

QString WebView::temporaryPagePath() const {
    const QString dir = Folders::caches() + QStringLiteral("/webpages");
    Folders::ensure(dir);
    // A counter shared by every view, never reset. Together with the view's address in hex it
    // names files such as "page-7f3a10-4.html".
    static quint64 fileCounter = 0;
    return QStringLiteral("%1/page-%2-%3.html")
        .arg(dir)
        .arg(quintptr(this), 0, 16)
        .arg(++fileCounter);
}

// Begins a load so the id is new and pageLoadStarted is sent, then ends it at once and drops any
// waiting navigation. The failure is reported on the next turn of the event loop, and only if no
// newer load has begun by then.
quint64 WebView::failedLoad(const QUrl &baseUrl, const QString &path) {
    ZVRLOG(QStringLiteral("could not write a page to %1").arg(path));
    const quint64 id = beginLoad(baseUrl, QString());
    m_loading = false;
    m_waitingNavigation = {};
    QTimer::singleShot(0, this, [this, id, alive = m_alive] {
        if (*alive && id == m_loadId)
            Q_EMIT pageLoadFinished(id, false);
    });
    return id;
}

void WebView::navigate(std::function<void()> start) {
    // The engine is given one navigation at a time: one handed to it while another is under way
    // can be dropped without a word, and its page would never finish loading. A load asked for
    // meanwhile waits for the one under way to end; only the latest waits.
    if (m_navigating) {
        // The waiting call captures the current load's id and address now, so it starts the load
        // it was made for even if those members change meanwhile.
        m_waitingNavigation = [this, id = m_loadId, url = m_expectedUrl, start = std::move(start)] {
            beginNavigation(id, url, start);
        };
        return;
    }
    beginNavigation(m_loadId, m_expectedUrl, std::move(start));
}

void WebView::beginNavigation(quint64 loadId, const QUrl &expectedUrl,
                              std::function<void()> start) {
    m_navigating = true;
    m_navigationLoadId = loadId;
    m_navigationUrl = expectedUrl;
    // Lets decide accept exactly one matching request of this navigation without the policy. start
    // is kept so endNavigationWait can run it once more.
    m_ownNavigationsPending = 1;
    m_navigationStart = start;
    m_navigationBound->start(kNavigationBoundMs);
    // Called last: the engine may ask decide about the request at once, and the members above must
    // be set by then.
    start();
}

// Ends the wait for the engine and returns a text for the log. A waiting load is started first.
// Otherwise, a current load is given one more try when again is set and it has not been retried
// yet. Failing both, it is marked failed and reported on the next turn of the event loop.
QString WebView::endNavigationWait(bool again) {
    m_navigationBound->stop();
    m_navigating = false;
    m_ownNavigationsPending = 0;
    if (std::function<void()> waiting = std::exchange(m_waitingNavigation, {})) {
        waiting();
        return QStringLiteral("the next load goes on");
    }
    if (!m_loading || m_navigationLoadId != m_loadId)
        return QStringLiteral("no load was under way");
    if (again && m_loadStartedAgain != m_loadId && m_navigationStart) {
        // Holds the id last retried, so each load is retried at most once.
        m_loadStartedAgain = m_loadId;
        beginNavigation(m_loadId, m_navigationUrl, m_navigationStart);
        return QStringLiteral("loading the page again");
    }
    m_loading = false;
    const quint64 id = m_loadId;
    QTimer::singleShot(0, this, [this, id, alive = m_alive] {
        if (*alive && id == m_loadId)
            Q_EMIT pageLoadFinished(id, false);
    });
    return QStringLiteral("the load failed");
}

void WebView::navigationOverdue() {
    if (!m_navigating)
        return;
    const QUrl url = m_navigationUrl;
    // What the stop reports is no longer waited for.
    m_navigating = false;
    m_page->triggerAction(QWebEnginePage::Stop);
    m_navigating = true;
    // again is false: a navigation that ran out of time is not retried.
    const QString outcome = endNavigationWait(false);
    ZVRLOG(QStringLiteral("the web engine did not end a navigation within %1 ms (%2): %3")
               .arg(kNavigationBoundMs)
               .arg(url.toString(QUrl::RemoveQuery), outcome));
}

void WebView::onProcessEnded(int status, int exitCode) {
    // A process that ends normally goes with its pages (the program closing): nothing is lost.
    if (status == QWebEnginePage::NormalTerminationStatus || QCoreApplication::closingDown())
        return;
    // With no load or navigation under way, the page being shown is lost and pageProcessEnded
    // tells the owner. Otherwise the load in progress is retried once or failed.
    const bool pageShown = !m_loading && !m_navigating;
    const QString outcome =
        pageShown ? QStringLiteral("its page is gone") : endNavigationWait(true);
    ZVRLOG(QStringLiteral("the web engine's page process ended (status %1, exit code %2) for "
                          "%3: %4")
               .arg(status)
               .arg(exitCode)
               .arg(m_baseUrl.toString(QUrl::RemoveQuery), outcome));
    if (pageShown)
        Q_EMIT pageProcessEnded();
}

quint64 WebView::loadMeasuredPage(const QString &page, const QUrl &baseUrl) {
    // Always from a file of this view (a page the view did not start, a refresh say, that cuts
    // in on the load is then told apart by the file's address, and there is no size limit).
    // The file is only a copy for the engine to read: a plain write is enough.
    const QString path = temporaryPagePath();
    QFile f(path);
    // The file gets owner-only read and write permissions. A failed open, write or flush fails the
    // load.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate,
                QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        f.write(page.toUtf8()) < 0 || !f.flush())
        return failedLoad(baseUrl, path);
    f.close();
    m_tempFile = path;
    const quint64 id = beginLoad(baseUrl, path);
    m_expectedUrl = markedUrl(QUrl::fromLocalFile(path));
    navigate([this, url = m_expectedUrl] { m_page->load(url); });
    return id;
}

quint64 WebView::loadFile(const QString &path) {
    // The file is read and loaded again as text through loadHtml. Data starting with a UTF-16
    // byte-order mark, in either byte order, is decoded as UTF-16, anything else as UTF-8. An
    // unreadable file becomes an empty page.
    if (m_measuringMode) {
        // The policy goes into the page's text, its own file is the base of its links.
        QFile f(path);
        QByteArray data;
        if (f.open(QIODevice::ReadOnly))
            data = f.readAll();
        const QString text = data.startsWith("\xFE\xFF") || data.startsWith("\xFF\xFE")
                                 ? QStringDecoder(QStringConverter::Utf16)(data)
                                 : QString::fromUtf8(data);
        return loadHtml(text, QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    }
    removeTemporaryFile();
    const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    // The path is given to the interceptor as this load's own file.
    const quint64 id = beginLoad(url, path);
    m_expectedUrl = markedUrl(url);
    navigate([this, marked = m_expectedUrl] { m_page->load(marked); });
    return id;
}

void WebView::removeTemporaryFile() {
    if (!m_tempFile.isEmpty()) {
        QFile::remove(m_tempFile);
        m_tempFile.clear();
    }
}

bool WebView::decide(const QUrl &url, int type, bool isMainFrame) {
    const QString scheme = url.scheme().toLower();
    if (!isMainFrame && m_measuringMode) {
        // A framed page would not carry the policy.
        QTimer::singleShot(0, this, [this, url, alive = m_alive] {
            if (*alive)
                Q_EMIT navigationRefused(url);
        });
        return false;
    }
    if (!isMainFrame) {
        // Frames inside the page: local files (confined by the interceptor) and inline content.
        const bool ok = scheme == QLatin1String("file") || scheme == QLatin1String("data") ||
                        scheme == QLatin1String("about");
        if (!ok)
            QTimer::singleShot(0, this, [this, url, alive = m_alive] {
                if (*alive)
                    Q_EMIT navigationRefused(url);
            });
        return ok;
    }
    // The view's own navigation is accepted once without the policy. For a setHtml load, any data
    // address counts.
    if (m_ownNavigationsPending > 0 &&
        (scheme == QLatin1String("data") || normalised(url) == normalised(m_navigationUrl))) {
        m_ownNavigationsPending = 0;
        return true;
    }
    NavigationRequest request;
    request.url = url;
    request.isMainFrame = true;
    // The engine's types map onto the view's own enum; unknown ones become Other.
    switch (QWebEnginePage::NavigationType(type)) {
    case QWebEnginePage::NavigationTypeLinkClicked:
        request.type = NavigationType::LinkClicked;
        break;
    case QWebEnginePage::NavigationTypeTyped:
        request.type = NavigationType::Typed;
        break;
    case QWebEnginePage::NavigationTypeFormSubmitted:
        request.type = NavigationType::FormSubmitted;
        break;
    case QWebEnginePage::NavigationTypeBackForward:
        request.type = NavigationType::BackForward;
        break;
    case QWebEnginePage::NavigationTypeReload:
        request.type = NavigationType::Reload;
        break;
    case QWebEnginePage::NavigationTypeRedirect:
        request.type = NavigationType::Redirect;
        break;
    default:
        request.type = NavigationType::Other;
    }
    bool accept = false;
    // Without a policy, only local files inside the interceptor's allowed folders may be opened.
    if (m_policy)
        accept = m_policy(request);
    else
        accept = url.isLocalFile() && m_interceptor->isAllowedPath(url.toLocalFile());
    if (!accept) {
        QTimer::singleShot(0, this, [this, url, alive = m_alive] {
            if (*alive)
                Q_EMIT navigationRefused(url);
        });
        return false;
    }
    // An accepted navigation the view did not start becomes the current load.
    ++m_serial;
    m_loadId = m_serial;
    m_loading = true;
    m_expectedUrl = url;
    m_baseUrl = url;
    m_bridge->reset();
    // It is the engine's navigation under way now; a load waiting for the one it replaces
    // is dropped, as a newer load drops it.
    m_waitingNavigation = {};
    m_navigating = true;
    m_navigationLoadId = m_loadId;
    m_navigationUrl = url;
    // If this navigation has to be retried, the engine is asked to load the same address again.
    m_navigationStart = [this, url] { m_page->load(url); };
    m_navigationBound->start(kNavigationBoundMs);
    const quint64 id = m_loadId;
    // Queued, unlike beginLoad's signal, because this runs inside the engine's call. It is dropped
    // if a newer load begins first.
    QTimer::singleShot(0, this, [this, id, alive = m_alive] {
        if (*alive && id == m_loadId)
            Q_EMIT pageLoadStarted(id);
    });
    return true;
}

void WebView::onLoadingChanged(int status, const QUrl &url) {
    // Only the end of the navigation being waited for counts. Start reports and reports for other
    // addresses are ignored, and so is every report while no navigation is under way.
    if (!m_navigating)
        return;
    const auto s = QWebEngineLoadingInfo::LoadStatus(status);
    if (s == QWebEngineLoadingInfo::LoadStartedStatus)
        return;
    // Example: the expected address carries "?zvrload=N", so the end of a different load, with
    // another serial or none, does not match.
    const bool matches = m_navigationUrl.isEmpty() ? (url.scheme() == QLatin1String("data") ||
                                                      url.scheme() == QLatin1String("about"))
                                                   : normalised(url) == normalised(m_navigationUrl);
    if (!matches)
        return;
    m_navigating = false;
    m_navigationBound->stop();
    // A newer load waited for this navigation's end: it goes to the engine now.
    if (std::function<void()> waiting = std::exchange(m_waitingNavigation, {})) {
        waiting();
        return;
    }
    if (!m_loading || m_navigationLoadId != m_loadId)
        return; // a load given up for one that needed no navigation
    m_loading = false;
    // Stopped and failed loads both count as failures.
    const bool ok = s == QWebEngineLoadingInfo::LoadSucceededStatus;
    if (!ok)
        ZVRLOG(QStringLiteral("page load failed: %1").arg(url.toString()));
    Q_EMIT pageLoadFinished(m_loadId, ok);
}

void WebView::evaluateScript(const QString &script, ScriptCallback callback) {
    // The view itself is the context, so only the view's destruction drops the callback.
    evaluateScript(script, this, std::move(callback));
}

void WebView::evaluateScript(const QString &script, QObject *context, ScriptCallback callback) {
    // Measuring mode has no application-world scripts, so scripts run in the page's own world
    // there.
    const quint32 world =
        m_measuringMode ? QWebEngineScript::MainWorld : QWebEngineScript::ApplicationWorld;
    if (!callback) {
        m_page->runJavaScript(script, world);
        return;
    }
    // The callback is skipped once the view is destroyed, or when a given context has been
    // destroyed; with a null context, only the view must still exist.
    QPointer<QObject> guard(context);
    const bool hasContext = context != nullptr;
    m_page->runJavaScript(
        script, world,
        [alive = m_alive, guard, hasContext, cb = std::move(callback)](const QVariant &result) {
            if (!*alive || (hasContext && !guard))
                return;
            cb(result);
        });
}

// Wraps the body in a function. Its return value comes back as JSON under "v", or a thrown error
// under "e". Example: "return 1+1;" gives {"v":2} and the callback gets true and 2. A body that
// returns nothing gives {} and so true with an undefined value. An error, or a result that is not
// a JSON object, gives false.
void WebView::evaluateJson(const QString &functionBody, QObject *context, JsonCallback callback) {
    const QString script =
        QStringLiteral("(function(){try{return JSON.stringify({v:(function(){%1\n})()});}"
                       "catch(e){return JSON.stringify({e:String(e)});}})()")
            .arg(functionBody);
    evaluateScript(script, context, [cb = std::move(callback)](const QVariant &result) {
        if (!cb)
            return;
        const QJsonDocument doc = QJsonDocument::fromJson(result.toString().toUtf8());
        if (!doc.isObject() || doc.object().contains(QStringLiteral("e"))) {
            if (doc.isObject())
                ZVRLOG(QStringLiteral("script failed: %1")
                           .arg(doc.object().value(QStringLiteral("e")).toString()));
            cb(false, QJsonValue());
            return;
        }
        cb(true, doc.object().value(QStringLiteral("v")));
    });
}

int WebView::blockedRequestCount() const {
    return m_interceptor->blockedCount();
}

// The same folder check the interceptor applies to the page's requests.
bool WebView::isAllowedPath(const QString &path) const {
    return m_interceptor->isAllowedPath(path);
}

} // namespace platform
