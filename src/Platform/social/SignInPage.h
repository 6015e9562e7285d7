#pragma once

#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>

namespace platform {

// What a sign-in page asks of the sign-in it shows: whether to load an address, and that the
// user closed it. Both run on the main thread; `shouldLoad` runs inside the page's navigation
// decision and must answer at once.
class SignInPageClient {
public:
    virtual ~SignInPageClient() = default;
    // Every request of the page, the first page included, is asked here before it goes out;
    // false means it is never requested.
    virtual bool shouldLoad(const QUrl &url, bool isMainFrame) = 0;
    // The user closed the page (its close button).
    virtual void pageClosedByUser() = 0;
};

// The page of a network's authorisation: an embedded web view that the user signs in on. The
// user-interface layer makes it (see `setFactory`); the sign-in owns it, and destroying it takes
// the page off the screen.
class SignInPage {
public:
    virtual ~SignInPage() = default;
    // An overlay over the page while the program works for it (a token exchange, a login).
    virtual void setBusy(bool busy) = 0;
    // The sign-in is over: from now on the page asks its client nothing (it may still be on
    // screen until it is destroyed).
    virtual void detachClient() = 0;

    // Makes a page that shows `url` over `host` (a view of the screen that asks; null: over the
    // program's window) and reports to `client`. Set by the user-interface layer at start and by
    // tests.
    using Factory = std::function<std::unique_ptr<SignInPage>(
        const QUrl &url, SignInPageClient *client, QObject *host)>;
    static void setFactory(Factory factory);
    static bool hasFactory();
    // Null when no factory is set.
    static std::unique_ptr<SignInPage> open(const QUrl &url, SignInPageClient *client,
                                            QObject *host);
};

} // namespace platform
