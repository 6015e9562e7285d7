#pragma once

#include "Logic/Setting/ZVRSocialHost.h"
#include "Models/Requests/ZVRThirdPartLoginReq.h"
#include "Platform/social/OAuthSignIn.h"
#include "Platform/social/SinaWeibo.h"
#include "Services/ZVRServiceDelegate.h"

#include <QObject>
#include <QPointer>

#include <memory>

class ZVRThirdPartLoginSrv;

// Signing in to Zevrin with a Sina Weibo, RenRen or Douban account: the network says who the
// user is, then the web service's social-network login ("sina", "RenRen", "douban") gives an
// account and its session, stored like any other sign-in ("accountID", "accountName",
// "sessionID"; "email" and the re-login password removed).
//
// Douban signs in by OAuth 2 in an embedded page that stays open (busy) until the service login
// has answered; its token answer must be a 2xx JSON object with a non-empty "douban_user_id".
// A network whose settings are missing is not configured: its login explains that.
class ZVRThirdPartLoginSession : public QObject,
                                 public platform::SinaWeiboDelegate,
                                 public platform::SinaWeiboRequestDelegate,
                                 public ZVRServiceDelegate<ZVRThirdPartLoginReq> {
    Q_OBJECT
public:
    enum class Network { Sina, RenRen, Douban };

    static inline const QString FailureTitle = QStringLiteral("登录失败");
    static inline const QString FailureMessage = QStringLiteral("请您检查网络状态或稍后重试。");
    static inline const QString FailureButton = QStringLiteral("好的");

    // `host`: the login screen's view (the overlay and the sign-in pages go over it).
    explicit ZVRThirdPartLoginSession(QObject *host = nullptr, QObject *parent = nullptr);
    void setHost(QObject *host) { m_screen.setHost(host); }
    ~ZVRThirdPartLoginSession() override;

    static bool isConfigured(Network network);
    static QString networkName(Network network); // "新浪微博", "人人网", "豆瓣"

    void loginToSina();
    void loginToRenRen();
    void loginToDouban();
    // Removes the Douban page.
    void closeDBWebView();
    bool isDoubanPageOpen() const;
    // The last Douban authorisation code.
    QString DBCode() const { return m_dbCode; }

    // The value of a parameter of a URL (see platform::OAuthSignIn::parameterValue); null
    // when there is none.
    static QString getParamValueFromUrl(const QString &url, const QString &paramName);

    // ---- reports ----
    void sinaweiboDidLogIn(platform::SinaWeibo *sinaweibo) override;
    void requestDidFinishLoadingWithResult(platform::SinaWeiboRequest *request,
                                           const QJsonObject &result) override;
    void requestDidSuccess(const std::shared_ptr<ZVRThirdPartLoginReq> &answer) override;
    void requestDidFailed(const std::shared_ptr<ZVRThirdPartLoginReq> &answer) override;

signals:
    // Signed in: the login screen closes.
    void loginSucceeded();
    // The service login failed (the alert is shown).
    void loginFailed();

private:
    void serviceLogin(const QString &userId, const QString &userName, const QString &source);
    void fail();
    // Says why a login cannot start (the network is not configured, or no web service is) and
    // answers whether it did.
    bool explainIfNotConfigured(Network network);
    void doubanSignedIn(const platform::OAuthToken &token);

    ZVRSocialHost m_screen;
    std::unique_ptr<ZVRThirdPartLoginSrv> m_loginSrv;
    QPointer<platform::SinaWeibo> m_sina;
    std::unique_ptr<platform::OAuthSignIn> m_douban;
    QString m_dbCode;
};
