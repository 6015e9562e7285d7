#pragma once

#include "Platform/social/SignInPage.h"
#include "Platform/ui/View.h"

#include <QPointer>
#include <QUrl>

class QWebEngineProfile;
class QWebEngineView;

namespace platform {

namespace ui {
class Button;
}

class SignInWebPage;
class SignInRequestFilter;

// The page of a social network's sign-in: a web view over the whole host view with a close
// button "关闭" at its top right, and a progress overlay until the first page has loaded (and
// while the program works for it, `setBusy`).
//
// Its web profile keeps nothing on disk (no cookies, cache or history outlive it). Every
// navigation asks the sign-in (`SignInPageClient::shouldLoad`) before it goes out; any request
// to the redirect address's host, a sub-resource included, is blocked here too, so that host
// is never requested. Page scripts run (sign-in pages need them); certificate errors are never
// accepted.
class SignInWebView : public ui::View {
    Q_OBJECT
public:
    SignInWebView(const QUrl &url, SignInPageClient *client, const QUrl &redirectUri,
                  QWidget *host);
    ~SignInWebView() override;

    QWebEngineView *webView() const { return m_web; }
    ui::Button *closeButton() const { return m_close; }
    void setBusy(bool busy);
    // The sign-in is over: the page asks it nothing more.
    void detachClient();
    // Requests of the page that were blocked (the redirect's host, disallowed addresses).
    int blockedRequestCount() const;

    // Makes the clients' sign-in pages of this kind (SignInPage::setFactory).
    static void install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void layoutSubviews() override;

private:
    QPointer<QWidget> m_host;
    SignInPageClient *m_client = nullptr;
    QWebEngineProfile *m_profile = nullptr;
    SignInWebPage *m_page = nullptr;
    SignInRequestFilter *m_filter = nullptr;
    QWebEngineView *m_web = nullptr;
    ui::Button *m_close = nullptr;
    bool m_firstLoadDone = false;
    bool m_busy = false;
};

} // namespace platform
