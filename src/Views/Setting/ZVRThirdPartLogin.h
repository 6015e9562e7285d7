#pragma once

#include "Logic/Setting/ZVRThirdPartLoginSession.h"
#include "Platform/WeakDelegate.h"
#include "Views/Setting/ZVRThirdPartLoginDelegate.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

// The login screen's social-network logins: Sina Weibo, RenRen (through the sharing kit) and
// Douban (its page over the login screen's view, with the close button "关闭"). The rules are
// ZVRThirdPartLoginSession's; its overlays and sign-in pages cover `view`.
//
// The login screen makes one when it loads:
//   m_thirdPartLogin = new ZVRThirdPartLogin(this, view(), this);
//   sinaBtn → loginToSina(), renrenBtn → loginToRenRen(), doubanBtn → loginToDouban();
//   isConfigured(Network::Sina) says whether a button can work (a press explains it if not).
class ZVRThirdPartLogin : public QObject {
    Q_OBJECT
public:
    using Network = ZVRThirdPartLoginSession::Network;

    ZVRThirdPartLogin(ZVRThirdPartLoginDelegate *user, QWidget *view, QObject *parent = nullptr);
    ~ZVRThirdPartLogin() override;

    void setUser(ZVRThirdPartLoginDelegate *user) { m_user = user; }
    ZVRThirdPartLoginDelegate *user() const { return m_user.get(); }
    ZVRThirdPartLoginSession *session() const { return m_session; }

    static bool isConfigured(Network network) {
        return ZVRThirdPartLoginSession::isConfigured(network);
    }

    void loginToSina() { m_session->loginToSina(); }
    void loginToRenRen() { m_session->loginToRenRen(); }
    void loginToDouban() { m_session->loginToDouban(); }
    void closeDBWebView() { m_session->closeDBWebView(); }
    // The Douban page while it is open.
    QWidget *DBWebView() const;
    QString DBCode() const { return m_session->DBCode(); }

    static QString getParamValueFromUrl(const QString &url, const QString &paramName) {
        return ZVRThirdPartLoginSession::getParamValueFromUrl(url, paramName);
    }

private:
    platform::WeakDelegate<ZVRThirdPartLoginDelegate> m_user;
    QPointer<QWidget> m_view;
    ZVRThirdPartLoginSession *m_session;
};
