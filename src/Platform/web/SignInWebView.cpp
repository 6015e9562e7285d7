/*
 * Puts a sign-in page on screen in a web view that covers a host widget. Requests pass through
 * SignInRequestFilter on the view's own memory-only profile, and navigations pass through
 * SignInWebPage, which asks the SignInPageClient. Main-frame loads the filter blocked are kept and
 * offered to the client after the next loadFinished. The factory set by install returns a
 * SignInPageHandle; destroying the handle detaches the client and removes the view, and after
 * detachClient nothing calls into the client again.
 */
#include "Platform/web/SignInWebView.h"

#include "Platform/Log.h"
#include "Platform/net/HttpClient.h"
#include "Platform/social/OAuthSignIn.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Font.h"
#include "Platform/ui/ProgressHUD.h"
#include "Platform/ui/Window.h"

#include <QApplication>
#include <QEvent>
#include <QMutex>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

namespace platform {

// Blocks every request to the redirect's host and every address the HTTP rules refuse. It may
// run off the main thread: it reads only what it was given when it was made.
class SignInRequestFilter : public QWebEngineUrlRequestInterceptor {
public:
    SignInRequestFilter(const QUrl &redirect, QObject *parent)
        : QWebEngineUrlRequestInterceptor(parent), m_redirect(redirect) {}

    // The redirect's origin is checked first, so it is blocked whatever its scheme. After that,
    // data, blob and about requests pass, and everything else is left to HttpClient::isAllowedUrl.
    void interceptRequest(QWebEngineUrlRequestInfo &info) override {
        const QUrl url = info.requestUrl();
        const QString scheme = url.scheme().toLower();
        bool block = false;
        if (OAuthSignIn::sameOrigin(url, m_redirect))
            block = true;
        else if (scheme == QLatin1String("data") || scheme == QLatin1String("blob") ||
                 scheme == QLatin1String("about"))
            block = false;
        else
            block = !HttpClient::isAllowedUrl(url);
        if (!block)
            return;
        info.block(true);
        QMutexLocker lock(&m_mutex);
        ++m_blocked;
        // Only main-frame requests are kept, for the loadFinished handler to offer to the client.
        if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame)
            m_blockedMainFrames.append(url);
    }

    int blockedCount() const {
        QMutexLocker lock(&m_mutex);
        return m_blocked;
    }
    // Empties the list as it returns it, so each blocked navigation is offered once.
    QList<QUrl> takeBlockedMainFrames() {
        QMutexLocker lock(&m_mutex);
        return std::exchange(m_blockedMainFrames, {});
    }

private:
    const QUrl m_redirect;
    mutable QMutex m_mutex;
    int m_blocked = 0;
    QList<QUrl> m_blockedMainFrames;
};

// Asks the sign-in about every navigation of the page.
class SignInWebPage : public QWebEnginePage {
public:
    SignInWebPage(QWebEngineProfile *profile, SignInPageClient *client, QObject *parent)
        : QWebEnginePage(profile, parent), m_client(client) {}

    // After this, acceptNavigationRequest refuses every navigation and offer does nothing.
    void detach() { m_client = nullptr; }
    // A navigation the filter stopped before the page was asked (it is handed on once).
    void offer(const QUrl &url) {
        if (m_client)
            m_client->shouldLoad(url, true);
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override {
        Q_UNUSED(type);
        // Answers at once: the engine waits for it.
        return m_client && m_client->shouldLoad(url, isMainFrame);
    }

private:
    SignInPageClient *m_client;
};

namespace {
// The SignInPage the sign-in owns: destroying it takes the view off the screen.
class SignInPageHandle : public SignInPage {
public:
    explicit SignInPageHandle(SignInWebView *view) : m_view(view) {}
    // Detaches before hiding so the client hears nothing more. The view is then deleted from the
    // event loop; if the QPointer has already gone null, all of this is skipped.
    ~SignInPageHandle() override {
        if (m_view) {
            m_view->detachClient();
            m_view->hide();
            m_view->deleteLater();
        }
    }
    void setBusy(bool busy) override {
        if (m_view)
            m_view->setBusy(busy);
    }
    void detachClient() override {
        if (m_view)
            m_view->detachClient();
    }

private:
    QPointer<SignInWebView> m_view;
};
} // namespace

// The profile, filter and page are children of this view. They are made in this order because the
// profile takes the filter and the page takes the profile.
SignInWebView::SignInWebView(const QUrl &url, SignInPageClient *client, const QUrl &redirectUri,
                             QWidget *host)
    : ui::View(host), m_host(host), m_client(client) {
    setBackgroundColor(Qt::white);
    // A profile of its own that keeps nothing on disk.
    m_profile = new QWebEngineProfile(this);
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    m_filter = new SignInRequestFilter(redirectUri, this);
    m_profile->setUrlRequestInterceptor(m_filter);
    m_page = new SignInWebPage(m_profile, client, this);
    QWebEngineSettings *s = m_page->settings();
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    m_web = new QWebEngineView(this);
    m_web->setPage(m_page);
    m_web->setContextMenuPolicy(Qt::NoContextMenu);
    m_web->show();

    m_close = new ui::Button(this);
    m_close->setTitle(QStringLiteral("关闭"));
    m_close->setTitleColor(Qt::black);
    m_close->setTitleFont(ui::Font::systemFont(14));
    m_close->show();
    // Stops the current load first, then tells the client if it is still attached.
    connect(m_close, &ui::Button::touchUpInside, this, [this] {
        m_page->triggerAction(QWebEnginePage::Stop);
        if (m_client)
            m_client->pageClosedByUser();
    });

    connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool) {
        // A navigation the filter stopped first still reaches the sign-in.
        for (const QUrl &u : m_filter->takeBlockedMainFrames())
            m_page->offer(u);
        // The first load's overlay is removed only when no setBusy(true) is in force; otherwise
        // setBusy(false) removes it later.
        if (!m_firstLoadDone) {
            m_firstLoadDone = true;
            if (!m_busy)
                ui::ProgressHUD::hideAllHUDsForView(this, false);
        }
    });
    connect(m_page, &QWebEnginePage::certificateError, this,
            [](const QWebEngineCertificateError &) {
                ZVRLOG(QStringLiteral("sign-in page: a certificate was refused"));
            });

    // Watches the host so that a resize of the host resizes this view (see eventFilter).
    if (host)
        host->installEventFilter(this);
    layoutSubviews();
    raise();
    show();
    // The overlay goes up before the load starts, and loadFinished or setBusy(false) takes it
    // down.
    ui::ProgressHUD::showHUDAddedTo(this, false);
    m_page->load(url);
}

void SignInWebView::detachClient() {
    m_client = nullptr;
    if (m_page)
        m_page->detach();
}

// Detaches first so that deleting the page asks the client nothing. The web view that shows the
// page goes before the page, and the profile is deleted afterwards along with the other children.
SignInWebView::~SignInWebView() {
    detachClient();
    // The page must go before its profile.
    delete m_web;
    m_web = nullptr;
    delete m_page;
    m_page = nullptr;
}

void SignInWebView::setBusy(bool busy) {
    m_busy = busy;
    // Adds an overlay only when none is up, so repeated busy calls never stack overlays. Going
    // idle before the first load ends leaves the loading overlay in place.
    if (busy) {
        if (ui::ProgressHUD::allHUDsForView(this).isEmpty())
            ui::ProgressHUD::showHUDAddedTo(this, false);
    } else if (m_firstLoadDone) {
        ui::ProgressHUD::hideAllHUDsForView(this, false);
    }
}

int SignInWebView::blockedRequestCount() const {
    return m_filter->blockedCount();
}

bool SignInWebView::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_host && event->type() == QEvent::Resize)
        layoutSubviews();
    return ui::View::eventFilter(watched, event);
}

// Fills the host and keeps the close button 40 by 40 points, 10 from the top and from the right
// edge. For example, a view 375 wide puts it at x 325.
void SignInWebView::layoutSubviews() {
    if (m_host)
        setFrame(QRectF(0, 0, m_host->width(), m_host->height()));
    if (m_web)
        m_web->setGeometry(0, 0, width(), height());
    if (m_close) {
        m_close->setFrame(QRectF(width() - 50, 10, 40, 40));
        m_close->raise();
    }
}

void SignInWebView::install() {
    // The host is used if it is a widget, else the overlay host; with neither, no page is made.
    // The redirect comes from the client's config only when the client is an OAuthSignIn.
    SignInPage::setFactory([](const QUrl &url, SignInPageClient *client,
                              QObject *host) -> std::unique_ptr<SignInPage> {
        QWidget *hostView = qobject_cast<QWidget *>(host);
        if (!hostView)
            hostView = ui::Window::overlayHost();
        if (!hostView)
            return nullptr;
        const auto *signIn = dynamic_cast<OAuthSignIn *>(client);
        const QUrl redirect = signIn ? signIn->config().redirectUri : QUrl();
        return std::make_unique<SignInPageHandle>(
            new SignInWebView(url, client, redirect, hostView));
    });
}

} // namespace platform
