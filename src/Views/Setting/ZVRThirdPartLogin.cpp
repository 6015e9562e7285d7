#include "Views/Setting/ZVRThirdPartLogin.h"

#include "Platform/ui/ProgressHUD.h"
#include "Platform/web/SignInWebView.h"
#include "Utils/ZVRAlertUtil.h"

ZVRThirdPartLogin::ZVRThirdPartLogin(ZVRThirdPartLoginDelegate *user, QWidget *view,
                                     QObject *parent)
    : QObject(parent), m_user(user), m_view(view),
      m_session(new ZVRThirdPartLoginSession(this, this)) {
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
    if (!m_session->isDoubanPageOpen() || !m_view)
        return nullptr;
    const auto pages = m_view->findChildren<platform::SignInWebView *>(Qt::FindDirectChildrenOnly);
    for (auto it = pages.rbegin(); it != pages.rend(); ++it)
        if ((*it)->isVisible())
            return *it;
    return nullptr;
}

void ZVRThirdPartLogin::showAlert(const QString &title, const QString &message,
                                  const QString &button) {
    ZVRAlertUtil::showAlertView(title, message, nullptr, button, QString());
}

void ZVRThirdPartLogin::showProgress() {
    if (m_view)
        platform::ui::ProgressHUD::showHUDAddedTo(m_view, true);
}

void ZVRThirdPartLogin::hideProgress() {
    if (m_view)
        platform::ui::ProgressHUD::hideAllHUDsForView(m_view, true);
}
