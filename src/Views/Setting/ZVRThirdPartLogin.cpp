/*
 * Passes the session's two outcome signals on to the delegate, which is held weakly, so nothing is
 * called once the delegate is gone. It also finds the Douban sign-in page among the host view's
 * direct children.
 */
#include "Views/Setting/ZVRThirdPartLogin.h"

#include "Platform/web/SignInWebView.h"

ZVRThirdPartLogin::ZVRThirdPartLogin(ZVRThirdPartLoginDelegate *user, QWidget *view,
                                     QObject *parent)
    : QObject(parent), m_user(user), m_view(view),
      m_session(new ZVRThirdPartLoginSession(view, this)) {
    // The delegate is looked up at each signal, so a delegate replaced through setUser gets later
    // outcomes.
    connect(m_session, &ZVRThirdPartLoginSession::loginSucceeded, this, [this] {
        if (ZVRThirdPartLoginDelegate *u = m_user.get())
            u->thirdPartLoginDidSucess(this);
    });
    connect(m_session, &ZVRThirdPartLoginSession::loginFailed, this, [this] {
        if (ZVRThirdPartLoginDelegate *u = m_user.get())
            u->thirdPartLoginDidFailedWithError(this);
    });
}

ZVRThirdPartLogin::~ZVRThirdPartLogin() = default;

QWidget *ZVRThirdPartLogin::DBWebView() const {
    // Returns null when the session reports no Douban page, or when the host view has been
    // destroyed and the QPointer has turned null.
    if (!m_session->isDoubanPageOpen() || !m_view)
        return nullptr;
    const auto pages = m_view->findChildren<platform::SignInWebView *>(Qt::FindDirectChildrenOnly);
    // The children are searched from last to first, so the most recently added visible sign-in
    // page wins over older hidden ones.
    for (auto it = pages.rbegin(); it != pages.rend(); ++it)
        if ((*it)->isVisible())
            return *it;
    return nullptr;
}
