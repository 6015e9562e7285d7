#pragma once

#include "Platform/ui/LayerGuard.h"

#include <QJsonValue>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QWebEngineView>

#include <functional>
#include <memory>

namespace platform {

class FileRequestInterceptor;
class Timer;
class TouchBridge;
class WebPage;

// The program's one web view (QtWebEngine).
//
// Loading. `loadHtml()` shows HTML text with a base URL (large texts go through a temporary file,
// so there is no size limit); `loadFile()` shows a local page file. Each call starts a load with
// its own id, reported by `pageLoadStarted` and `pageLoadFinished`; signals of any other load
// (superseded loads, refused navigations) are never reported. The engine is given one
// navigation at a time: a load started while the engine still navigates to an earlier one
// waits for that one's end (only the latest load waits). Scripts evaluated before
// `pageLoadFinished` run against the previous document.
//
// Recovery. A navigation is waited for `kNavigationBoundMs` at most (on platform::Clock): then the
// engine is told to stop it and a load waiting goes to the engine, or the load is reported as
// failed. When the engine's process that draws the page ends (a crash, a kill), a load under way
// is handed to the engine again (once; a second end reports it as failed) and a load waiting
// goes; the page of a load that had finished is gone, which `pageProcessEnded` tells its owner.
// Each of these writes one log line.
//
// Scripts. `evaluateScript()` runs in the application world of its own, never in the page's
// world; results arrive asynchronously, in the order the scripts were issued, on the main
// thread; a callback never runs after the view (or its context object) is gone. Functions a
// script defines stay defined for later scripts until the next load. The book's own scripts
// never run unless `setPageScriptsEnabled(true)`.
//
// Confinement. File requests of the page (the page, style sheets, images, frames) are allowed
// only inside `allowedFolders()` (when none are set: the folder of the current load's base URL)
// and for the file the view loads itself. Main-frame navigations the view did not start go to
// the navigation policy; the default refuses everything but existing allowed files. An accepted
// navigation becomes the current load (with a new id).
//
// Touch bridge. With `setTouchBridgeEnabled(true)`, pointer events of the page reach the
// program as the URL texts of `TouchBridge` through `bridgeMessage`.
//
// Layout works hidden: a hidden view resized to the page size lays out at that size. Scroll bars
// are off (setting and style sheet).
class WebView : public QWebEngineView {
    Q_OBJECT
public:
    enum class NavigationType {
        LinkClicked,
        Typed,
        FormSubmitted,
        BackForward,
        Reload,
        Redirect,
        Other
    };
    struct NavigationRequest {
        QUrl url;
        NavigationType type = NavigationType::Other;
        bool isMainFrame = true;
    };
    using NavigationPolicy = std::function<bool(const NavigationRequest &)>;
    using ScriptCallback = std::function<void(const QVariant &)>;
    using JsonCallback = std::function<void(bool ok, const QJsonValue &value)>;

    // setHtml() fails silently above this many characters of its encoded data URL.
    static constexpr qsizetype kDataUrlLimit = 2097152;
    // How long the view waits for the end of a navigation it handed to the engine.
    static constexpr int kNavigationBoundMs = 15000;

    explicit WebView(QWidget *parent = nullptr);
    ~WebView() override;

    void setAllowedFolders(const QStringList &folders);
    QStringList allowedFolders() const;
    void setPageScriptsEnabled(bool enabled);
    bool pageScriptsEnabled() const;
    // Measuring mode, for an off-screen view whose pages are only laid out and measured, never
    // shown or touched. Every page loads with a content security policy that forbids all of its
    // own scripts and plugins ("script-src 'none'; object-src 'none'"), written in front of the
    // page's first element so that it holds from the start, and with scroll bars hidden; a frame
    // that would load another page is refused (that page would not carry the policy; an inline
    // frame's content inherits it); scripts of evaluateScript() run in the page's world, which
    // with that policy holds nothing but ours.
    // A page's own scripts never run either way; measuring mode spares the application world's
    // script context that every page otherwise costs to create. Pages load from a temporary
    // file of the view, whatever their size. Set before the first load; the touch bridge is not
    // available in this mode.
    void setMeasuringMode(bool on);
    bool measuringMode() const { return m_measuringMode; }
    // The page text with the policy, the scroll bar rule and, when given, a base element for
    // `baseUrl` put in front of its first element (after a byte order mark, an XML declaration,
    // a document type and comments).
    static QString withScriptPolicy(const QString &html, const QUrl &baseUrl = QUrl());
    // Takes effect with the next load.
    void setTouchBridgeEnabled(bool enabled);
    bool touchBridgeEnabled() const { return m_bridgeEnabled; }
    TouchBridge *touchBridge() const { return m_bridge; }
    // Decides main-frame navigations the view did not start itself (link clicks and the like).
    // Runs inside the engine's decision: it must return at once (no waiting, no script results).
    void setNavigationPolicy(NavigationPolicy policy) { m_policy = std::move(policy); }

    quint64 loadHtml(const QString &html, const QUrl &baseUrl);
    quint64 loadFile(const QString &path);
    quint64 currentLoadId() const { return m_loadId; }
    bool isLoading() const { return m_loading; }
    // The base URL (loadHtml) or file URL (loadFile) of the current load, without the view's own
    // load marker.
    QUrl currentBaseUrl() const { return m_baseUrl; }

    void evaluateScript(const QString &script, ScriptCallback callback = {});
    void evaluateScript(const QString &script, QObject *context, ScriptCallback callback);
    // Runs `functionBody` (statements ending in a `return`) inside try/catch and hands back the
    // returned value through JSON. ok is false when the script threw.
    void evaluateJson(const QString &functionBody, QObject *context, JsonCallback callback);

    int blockedRequestCount() const;
    // Whether a local path may be read by the page (see Confinement).
    bool isAllowedPath(const QString &path) const;

Q_SIGNALS:
    void pageLoadStarted(quint64 loadId);
    void pageLoadFinished(quint64 loadId, bool ok);
    void bridgeMessage(const QString &urlText);
    void navigationRefused(const QUrl &url);
    void requestBlocked(const QUrl &url);
    // The engine's process that drew the page ended after the page had loaded: the page shown
    // is gone (blank, its scripts' state lost) until it is loaded again.
    void pageProcessEnded();

protected:
    // Whether the page shown can hear a press now and tell about it through the touch bridge:
    // by default once its load has finished. A press made before is the program's to tell.
    virtual bool pageHearsPresses() const { return !m_loading; }
    // The mouse button as the view's input widget sees it, told to the touch bridge.
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    quint64 beginLoad(const QUrl &baseUrl, const QString &ownFile);
    // Hands the engine the current load's navigation (`start`), at once or once the navigation
    // under way has ended.
    void navigate(std::function<void()> start);
    void beginNavigation(quint64 loadId, const QUrl &expectedUrl, std::function<void()> start);
    QUrl markedUrl(const QUrl &url) const;
    bool decide(const QUrl &url, int type, bool isMainFrame);
    void onLoadingChanged(int status, const QUrl &url);
    void onProcessEnded(int status, int exitCode);
    void navigationOverdue();
    // Ends the wait for the navigation under way: a waiting load goes to the engine, or the load
    // under way is handed to it again (`again`, once per load) or reported as failed. Says which,
    // for the log.
    QString endNavigationWait(bool again);
    void installScripts();
    void removeTemporaryFile();
    QString temporaryPagePath() const;
    quint64 failedLoad(const QUrl &baseUrl, const QString &path);
    quint64 loadMeasuredPage(const QString &page, const QUrl &baseUrl);

    WebPage *m_page = nullptr;
    FileRequestInterceptor *m_interceptor = nullptr;
    TouchBridge *m_bridge = nullptr;
    NavigationPolicy m_policy;
    std::shared_ptr<bool> m_alive;
    QStringList m_folders;
    bool m_bridgeEnabled = false;
    bool m_measuringMode = false;
    bool m_scriptsInstalled = false;
    quint64 m_loadId = 0;
    quint64 m_serial = 0;
    bool m_loading = false;
    int m_ownNavigationsPending = 0;
    // The engine's navigation under way (its load and address) and the latest load waiting
    // for its end.
    bool m_navigating = false;
    quint64 m_navigationLoadId = 0;
    QUrl m_navigationUrl;
    std::function<void()> m_waitingNavigation;
    // How the navigation under way was started (for handing it to the engine again), and the
    // load already handed again after the engine's process ended.
    std::function<void()> m_navigationStart;
    quint64 m_loadStartedAgain = 0;
    Timer *m_navigationBound = nullptr;
    QUrl m_expectedUrl;
    QUrl m_baseUrl;
    QString m_tempFile;
};

} // namespace platform
