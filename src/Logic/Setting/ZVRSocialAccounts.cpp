/*
 * Holds the Sina Weibo and Tencent Weibo accounts of one screen, and does the login, lookup and
 * post for each. load() makes both clients once; the stored Sina Weibo authorisation is restored
 * from the keychain, and Tencent's authorizationChanged is passed on as changed. Sina Weibo
 * answers arrive through the delegate overrides below, told apart by the request path: a
 * users/show.json lookup or a statuses/update.json post. Tencent Weibo answers come back in
 * callbacks. The role decides whether the progress overlay, the login failure alerts and the
 * ready-to-post signals happen. Before load() every test is false, so a login or post call only
 * explains that the network is not configured.
 */
#include "Logic/Setting/ZVRSocialAccounts.h"

#include "Logic/Setting/ZVRSinaWeiboAuthData.h"
#include "Logic/Setting/ZVRSocialConfig.h"
#include "Logic/Setting/ZVRSocialHost.h"
#include "Platform/UserDefaults.h"
#include "Platform/social/SinaWeibo.h"
#include "Platform/social/SinaWeiboRequest.h"
#include "Platform/social/TencentWeibo.h"

namespace {
const QString kSina = QStringLiteral("新浪微博");
const QString kTencent = QStringLiteral("腾讯微博");
} // namespace

ZVRSocialAccounts::ZVRSocialAccounts(Role role, QObject *host, QObject *parent)
    : QObject(parent), m_role(role) {
    m_screen.setHost(host);
}

ZVRSocialAccounts::~ZVRSocialAccounts() = default;

void ZVRSocialAccounts::load() {
    // m_sina guards against a second load(), which would make second clients, a second connection
    // and a second keychain read.
    if (m_sina)
        return;
    m_sina = new platform::SinaWeibo(ZVRSocialConfig::sinaWeibo(), this, this);
    m_tencent = new platform::TencentWeibo(ZVRSocialConfig::tencentWeibo(), m_screen.host(), this);
    connect(m_tencent, &platform::OAuthClient::authorizationChanged, this,
            &ZVRSocialAccounts::changed);
    // Runs with this object as context, so the flag is set and changed is emitted only while it
    // still exists. isReady() also waits for Tencent's own restore.
    ZVRSinaWeiboAuthData::restore(m_sina, this, [this] {
        m_sinaRestored = true;
        emit changed();
    });
}

bool ZVRSocialAccounts::isReady() const {
    // False before load(), because m_tencent is still null then.
    return m_sinaRestored && m_tencent && m_tencent->isRestored();
}

bool ZVRSocialAccounts::isSinaConfigured() const {
    return m_sina && m_sina->isConfigured();
}

bool ZVRSocialAccounts::isTencentConfigured() const {
    return m_tencent && m_tencent->isConfigured();
}

bool ZVRSocialAccounts::isSinaBound() const {
    return m_sina && m_sina->isAuthValid();
}

bool ZVRSocialAccounts::isTencentBound() const {
    // A Tencent login whose authorisation has expired counts as unbound, and its button then shows
    // the "(未关联)" form.
    return m_tencent && m_tencent->isLoggedIn() && !m_tencent->isAuthorizeExpired();
}

QString ZVRSocialAccounts::sinaButtonTitle() const {
    // Not configured is tested before bound. For example, before load() the title is "新浪微博 (未配置)"
    // even if a record is stored.
    if (!isSinaConfigured())
        return kSina + QStringLiteral(" (未配置)");
    return isSinaBound() ? kSina : kSina + QStringLiteral(" (未关联)");
}

QString ZVRSocialAccounts::tencentButtonTitle() const {
    if (!isTencentConfigured())
        return kTencent + QStringLiteral(" (未配置)");
    return isTencentBound() ? kTencent : kTencent + QStringLiteral(" (未关联)");
}

QString ZVRSocialAccounts::notConfiguredMessage(const QString &network) {
    return QStringLiteral("%1尚未配置，暂时无法使用。").arg(network);
}

void ZVRSocialAccounts::explainNotConfigured(const QString &network) {
    m_screen.showAlert(QStringLiteral("提示"), notConfiguredMessage(network),
                       QStringLiteral("确定"));
}

void ZVRSocialAccounts::loginToSina() {
    if (!isSinaConfigured()) {
        explainNotConfigured(kSina);
        return;
    }
    // Drops the last lookup, so userInfo() never shows the previous account's record while the new
    // login is under way.
    m_userInfo = QJsonObject();
    m_sina->logIn(m_screen.host());
}

void ZVRSocialAccounts::loginToTencent() {
    if (!isTencentConfigured()) {
        explainNotConfigured(kTencent);
        return;
    }
    // On success the button redraws at once. The user-info lookup then stores data.name under
    // weiboUserName, redraws again, and on a posting screen emits tencentReadyToPost. A failed
    // lookup only takes the overlay down.
    m_tencent->logIn(
        this,
        [this] {
            if (isPosting())
                m_screen.showProgress();
            emit changed(); // the button reads "腾讯微博"
            m_tencent->getUserInfo(
                QStringLiteral("json"), this,
                [this](const QJsonObject &answer) {
                    // If "data" or "name" is missing, the result is an empty string, and that
                    // empty name is what gets stored.
                    const QString name = answer.value(QStringLiteral("data"))
                                             .toObject()
                                             .value(QStringLiteral("name"))
                                             .toString();
                    platform::UserDefaults::standard().setObject(WeiboUserNameKey, name);
                    emit changed();
                    if (isPosting())
                        emit tencentReadyToPost();
                },
                [this](const platform::SocialError &) {
                    if (isPosting())
                        m_screen.hideProgress();
                });
        },
        [this](const platform::SocialError &error) {
            // A binding screen drops login failures without an alert.
            if (!isPosting())
                return;
            m_screen.hideProgress();
            m_screen.showAlert(QStringLiteral("分享失败"), error.description,
                               QStringLiteral("确定"));
        },
        m_screen.host());
}

void ZVRSocialAccounts::postToSina(const QString &text) {
    if (!isSinaConfigured()) {
        explainNotConfigured(kSina);
        return;
    }
    m_screen.showProgress();
    // The answer comes back in requestDidFinishLoadingWithResult or requestDidFailWithError, which
    // match it by the UpdatePath suffix. The overlay is taken down there.
    m_sina->requestWithURL(UpdatePath, {{QStringLiteral("status"), text}},
                           QByteArrayLiteral("POST"), this);
}

void ZVRSocialAccounts::postToTencent(const QString &text) {
    if (!isTencentConfigured()) {
        explainNotConfigured(kTencent);
        return;
    }
    m_screen.showProgress();
    m_tencent->postTextTweet(
        QStringLiteral("json"), text, ZVRSocialConfig::tencentClientIP(), this,
        [this](const QJsonObject &) {
            m_screen.hideProgress();
            m_screen.showAlert(QStringLiteral("分享成功"), QStringLiteral("成功分享至腾讯微博"),
                               QStringLiteral("确定"));
            emit tencentPosted();
        },
        [this](const platform::SocialError &error) {
            m_screen.hideProgress();
            showPostFailure(error);
            emit changed(); // a refused token leaves the account unbound
        });
}

void ZVRSocialAccounts::releaseSina() {
    // changed is emitted even when the client was never made.
    if (m_sina)
        m_sina->logOut(); // the stored record goes in sinaweiboDidLogOut
    emit changed();
}

void ZVRSocialAccounts::releaseTencent() {
    if (m_tencent)
        m_tencent->deleteAuthorizeDataInKeychain();
    emit changed();
}

// ---- Sina Weibo reports

void ZVRSocialAccounts::sinaweiboDidLogIn(platform::SinaWeibo *sinaweibo) {
    if (isPosting())
        m_screen.showProgress();
    // The record is written before the lookup, so the account stays bound even if the lookup
    // fails.
    ZVRSinaWeiboAuthData::write(ZVRSinaWeiboAuthData::of(*sinaweibo));
    emit changed(); // the button reads "新浪微博"
    // The answer comes back in requestDidFinishLoadingWithResult under the UserShowPath branch.
    sinaweibo->requestWithURL(UserShowPath, {{QStringLiteral("uid"), sinaweibo->userID()}},
                              QByteArrayLiteral("GET"), this);
}

void ZVRSocialAccounts::sinaweiboDidLogOut(platform::SinaWeibo *) {
    // Both a logout and a refused token delete the record, so the next load() restores nothing.
    ZVRSinaWeiboAuthData::remove();
    emit changed();
}

void ZVRSocialAccounts::sinaweiboAccessTokenInvalidOrExpired(platform::SinaWeibo *,
                                                             const platform::SocialError &) {
    ZVRSinaWeiboAuthData::remove();
    emit changed();
}

void ZVRSocialAccounts::requestDidFinishLoadingWithResult(platform::SinaWeiboRequest *request,
                                                          const QJsonObject &result) {
    // Matching is by suffix. A path ending in ".../users/show.json" takes the lookup branch, and
    // any other path is ignored.
    const QString path = request->url().path();
    if (path.endsWith(UserShowPath)) {
        m_userInfo = result;
        platform::UserDefaults::standard().setObject(
            SinaUserNameKey, result.value(QStringLiteral("screen_name")).toString());
        emit changed();
        if (isPosting())
            emit sinaReadyToPost();
    } else if (path.endsWith(UpdatePath)) {
        m_screen.showAlert(QStringLiteral("分享成功"), QStringLiteral("成功分享至新浪微博"),
                           QStringLiteral("OK"));
        m_screen.hideProgress();
        emit sinaPosted();
    }
}

void ZVRSocialAccounts::requestDidFailWithError(platform::SinaWeiboRequest *request,
                                                const platform::SocialError &error) {
    const QString path = request->url().path();
    // A failed lookup clears the user record and never emits sinaReadyToPost. The overlay is taken
    // down only on posting screens, and only a failed post shows an alert.
    if (path.endsWith(UserShowPath))
        m_userInfo = QJsonObject();
    if (isPosting())
        m_screen.hideProgress();
    if (path.endsWith(UpdatePath))
        showPostFailure(error);
}

QString ZVRSocialAccounts::postFailureMessage(const platform::SocialError &error) {
    // The network's own words when it gave any; a post that never arrived says so.
    if (!error.description.isEmpty())
        return error.description;
    // Used when the error carries no description of its own.
    return QStringLiteral("请检查网络后再试。");
}

void ZVRSocialAccounts::showPostFailure(const platform::SocialError &error) {
    // A post that did not go out is never passed over in silence.
    m_screen.showAlert(QStringLiteral("分享失败"), postFailureMessage(error),
                       QStringLiteral("确定"));
}
