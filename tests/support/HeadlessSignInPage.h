#pragma once

#include "Platform/social/SignInPage.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QUrl>

namespace zvrtest {

// A sign-in page without a web engine, for tests of the clients and the screens' logic: it
// walks the sign-in over real HTTP as a browser would. It asks the sign-in about every address
// (`shouldLoad`) before it requests it, follows redirects the same way, and on the network's
// authorisation page presses "授权" or "拒绝" (decision=approve / deny), or closes itself.
class HeadlessSignInPage : public QObject, public platform::SignInPage {
    Q_OBJECT
public:
    enum class Action { Approve, Deny, Close, Stay };

    // Makes this the sign-in page of every client, answering with `action`.
    static void install(Action action = Action::Approve);
    static void setAction(Action action);
    // Pages made since install, and those not yet closed.
    static int openedCount();
    static int openCount();
    static QList<QUrl> openedUrls();
    // Addresses the page would have loaded after asking (never the redirect).
    static QList<QUrl> loadedUrls();
    static bool lastBusy();

    HeadlessSignInPage(const QUrl &url, platform::SignInPageClient *client);
    ~HeadlessSignInPage() override;
    void setBusy(bool busy) override;
    void detachClient() override { m_client = nullptr; }

private:
    void navigate(const QUrl &url, bool first);

    platform::SignInPageClient *m_client;
    QNetworkAccessManager m_network;
};

} // namespace zvrtest
