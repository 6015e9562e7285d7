/*
 * Signs a user in through Sina Weibo, RenRen or Douban, and all three paths end in serviceLogin.
 * Sina Weibo goes through its delegate reports: login, then the stored authorisation, then a user
 * lookup. RenRen uses a SharingKit user-info callback, and Douban uses the signals of an
 * OAuthSignIn page. serviceLogin makes a fresh ZVRThirdPartLoginSrv with this object as its
 * delegate. requestDidSuccess stores the account, closes the Douban page and emits loginSucceeded.
 * Every failure goes through fail(), which shows the alert and emits loginFailed.
 */
#include "Logic/Setting/ZVRThirdPartLoginSession.h"

#include "Logic/Setting/ZVRAccountKeeper.h"
#include "Logic/Setting/ZVRSinaWeiboAuthData.h"
#include "Logic/Setting/ZVRSocialAccounts.h"
#include "Logic/Setting/ZVRSocialConfig.h"
#include "Logic/Setting/ZVRSocialHost.h"
#include "Models/Requests/ZVRThirdPartLoginReq.h"
#include "Platform/Keychain.h"
#include "Platform/Log.h"
#include "Platform/UserDefaults.h"
#include "Platform/social/OAuthSignIn.h"
#include "Platform/social/SharingKit.h"
#include "Platform/social/SinaWeibo.h"
#include "Platform/social/SinaWeiboRequest.h"
#include "Services/ZVRThirdPartLoginSrv.h"
#include "Utils/ZVRCommon.h"

ZVRThirdPartLoginSession::ZVRThirdPartLoginSession(QObject *host, QObject *parent)
    : QObject(parent) {
    m_screen.setHost(host);
}

ZVRThirdPartLoginSession::~ZVRThirdPartLoginSession() = default;

// RenRen needs both its settings and the shared kit reporting it as connected, which
// connectSharingKit arranges.
bool ZVRThirdPartLoginSession::isConfigured(Network network) {
    switch (network) {
    case Network::Sina:
        return ZVRSocialConfig::sinaWeibo().isComplete();
    case Network::RenRen:
        return ZVRSocialConfig::renRen().isComplete() &&
               platform::SharingKit::shared().isConnected(platform::ShareType::RenRen);
    case Network::Douban:
        return ZVRSocialConfig::douban().isComplete();
    }
    // Reached only for a value outside the enum, which counts as not configured.
    return false;
}

QString ZVRThirdPartLoginSession::networkName(Network network) {
    switch (network) {
    case Network::Sina:
        return QStringLiteral("新浪微博");
    case Network::RenRen:
        return QStringLiteral("人人网");
    case Network::Douban:
        return QStringLiteral("豆瓣");
    }
    return QString();
}

bool ZVRThirdPartLoginSession::explainIfNotConfigured(Network network) {
    // The configuration is tested first, so an unconfigured network gets that message even when
    // the web service is also missing.
    if (!isConfigured(network)) {
        m_screen.showAlert(QStringLiteral("提示"),
                           ZVRSocialAccounts::notConfiguredMessage(networkName(network)),
                           QStringLiteral("确定"));
        return true;
    }
    // The network's sign-in would lead to the web service's login, which is not there: said
    // before the reader signs in anywhere, in the words the start said.
    if (!ZVRCommon::hasWebService()) {
        m_screen.showAlert(QStringLiteral("提示"), ZVRCommon::NoWebServiceMessage,
                           QStringLiteral("确定"));
        return true;
    }
    return false;
}

QString ZVRThirdPartLoginSession::getParamValueFromUrl(const QString &url,
                                                       const QString &paramName) {
    return platform::OAuthSignIn::parameterValue(url, paramName);
}

// ---- Sina Weibo

void ZVRThirdPartLoginSession::loginToSina() {
    if (explainIfNotConfigured(Network::Sina))
        return;
    // An earlier client is deleted on the next turn. m_sina is a QPointer, so it would go null if
    // a client were deleted elsewhere.
    if (m_sina)
        m_sina->deleteLater();
    m_sina = new platform::SinaWeibo(ZVRSocialConfig::sinaWeibo(), this, this);
    m_sina->logIn(m_screen.host());
}

void ZVRThirdPartLoginSession::sinaweiboDidLogIn(platform::SinaWeibo *sinaweibo) {
    // Writes the same keychain record that ZVRSocialAccounts restores, so the accounts screens
    // then see Sina Weibo as bound.
    ZVRSinaWeiboAuthData::write(ZVRSinaWeiboAuthData::of(*sinaweibo));
    sinaweibo->requestWithURL(ZVRSocialAccounts::UserShowPath,
                              {{QStringLiteral("uid"), sinaweibo->userID()}},
                              QByteArrayLiteral("GET"), this);
}

void ZVRThirdPartLoginSession::requestDidFinishLoadingWithResult(platform::SinaWeiboRequest *,
                                                                 const QJsonObject &result) {
    // Every finished request is taken as the user lookup sent in sinaweiboDidLogIn.
    platform::UserDefaults::standard().setObject(
        ZVRSocialAccounts::SinaUserNameKey, result.value(QStringLiteral("screen_name")).toString());
    // If "idstr" gives no text, serviceLogin fails at once.
    serviceLogin(platform::OAuthSignIn::idText(result.value(QStringLiteral("idstr"))),
                 result.value(QStringLiteral("name")).toString(), QStringLiteral("sina"));
}

// ---- RenRen

void ZVRThirdPartLoginSession::loginToRenRen() {
    if (explainIfNotConfigured(Network::RenRen))
        return;
    platform::SharingKit::shared().getUserInfo(
        platform::ShareType::RenRen, platform::AuthOptions{true}, this,
        [this](bool result, const platform::ShareUserInfo &user, const platform::SocialError &) {
            // A refused or failed RenRen lookup ends quietly: there is no alert and no
            // loginFailed.
            if (result)
                serviceLogin(user.uid, user.nickname, QStringLiteral("RenRen"));
        });
}

// ---- Douban

void ZVRThirdPartLoginSession::loginToDouban() {
    if (explainIfNotConfigured(Network::Douban))
        return;
    // Any earlier Douban page is cancelled and dropped before the new one is made.
    closeDBWebView();
    m_douban = std::make_unique<platform::OAuthSignIn>(ZVRSocialConfig::douban());
    // The page stays open after the code arrives, so it can show busy while the service login
    // runs.
    m_douban->setKeepsPageAfterCode(true);
    platform::OAuthSignIn *signIn = m_douban.get();
    connect(signIn, &platform::OAuthSignIn::codeReceived, this,
            [this](const QString &code) { m_dbCode = code; });
    connect(signIn, &platform::OAuthSignIn::succeeded, this,
            &ZVRThirdPartLoginSession::doubanSignedIn);
    // Denied, closed, or a foreign redirect: the page is gone and nothing is shown.
    connect(signIn, &platform::OAuthSignIn::cancelled, this, [] {});
    connect(signIn, &platform::OAuthSignIn::failed, this,
            [this](const platform::SocialError &error) {
                // A token answer that is no sign-in: the page stays and the failure is shown.
                if (error.kind != platform::SocialError::Kind::State &&
                    error.kind != platform::SocialError::Kind::NotConfigured && m_douban &&
                    m_douban->isPageOpen()) {
                    m_douban->setPageBusy(false);
                    fail();
                }
            });
    // If no page could be started, the object is dropped, so isDoubanPageOpen() stays false.
    if (!signIn->start(m_screen.host()))
        m_douban.reset();
}

void ZVRThirdPartLoginSession::doubanSignedIn(const platform::OAuthToken &token) {
    const QString userId =
        platform::OAuthSignIn::idText(token.answer.value(QStringLiteral("douban_user_id")));
    // A token answer without "douban_user_id" never reaches the service; the page leaves its busy
    // state and the failure alert is shown.
    if (userId.isEmpty()) {
        ZVRLOG(QStringLiteral("Douban sign-in: the token answer names no user"));
        if (m_douban)
            m_douban->setPageBusy(false);
        fail();
        return;
    }
    serviceLogin(userId, token.answer.value(QStringLiteral("douban_user_name")).toString(),
                 QStringLiteral("douban"));
}

void ZVRThirdPartLoginSession::closeDBWebView() {
    if (m_douban) {
        // Ownership passes to the event loop, and m_douban is null at once, so later tests see no
        // page.
        m_douban->cancel();
        // Not inside its own signal: it goes on the next turn.
        m_douban.release()->deleteLater();
    }
}

bool ZVRThirdPartLoginSession::isDoubanPageOpen() const {
    return m_douban && m_douban->isPageOpen();
}

// ---- the service login

void ZVRThirdPartLoginSession::serviceLogin(const QString &userId, const QString &userName,
                                            const QString &source) {
    // An empty id, such as a RenRen uid with no text, fails without asking the service.
    if (userId.isEmpty()) {
        fail();
        return;
    }
    if (m_douban && m_douban->isPageOpen())
        m_douban->setPageBusy(true);
    // Each call replaces and destroys the previous service object, so only the newest login
    // reports to this object.
    m_loginSrv = std::make_unique<ZVRThirdPartLoginSrv>();
    m_loginSrv->setDelegate(this);
    m_loginSrv->loginWithUserId(userId, userName, source);
}

void ZVRThirdPartLoginSession::requestDidSuccess(
    const std::shared_ptr<ZVRThirdPartLoginReq> &answer) {
    // Both answers take the overlay down and release the busy page first, so any alert that
    // follows is not left under them.
    m_screen.hideProgress();
    if (m_douban)
        m_douban->setPageBusy(false);
    // An answer without an account or a session is no sign-in.
    if (!answer || answer->accountId.isEmpty() || answer->sessionId.isEmpty()) {
        fail();
        return;
    }
    platform::UserDefaults &defaults = platform::UserDefaults::standard();
    // Stored under the same keys as any other sign-in.
    defaults.setObject(QStringLiteral("accountID"), answer->accountId);
    defaults.setObject(QStringLiteral("accountName"), answer->accountName);
    defaults.setObject(QStringLiteral("sessionID"), answer->sessionId);
    defaults.removeObjectForKey(QStringLiteral("email"));
    // The e-mail account's re-login password must not outlive it (a silent re-login would sign
    // in to the other account).
    platform::Keychain::shared().remove(ZVRAccountKeeper::ReloginPasswordKey);
    // Written out before the page closes and loginSucceeded is emitted, so listeners read the new
    // account and session.
    defaults.synchronize();
    closeDBWebView();
    emit loginSucceeded();
}

void ZVRThirdPartLoginSession::requestDidFailed(const std::shared_ptr<ZVRThirdPartLoginReq> &) {
    m_screen.hideProgress();
    if (m_douban)
        m_douban->setPageBusy(false);
    fail();
}

// Every failure path ends here: first the alert, then loginFailed.
void ZVRThirdPartLoginSession::fail() {
    m_screen.showAlert(FailureTitle, FailureMessage, FailureButton);
    emit loginFailed();
}
