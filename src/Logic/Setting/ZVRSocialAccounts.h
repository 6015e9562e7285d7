#pragma once

#include "Logic/Setting/ZVRSocialHost.h"
#include "Platform/social/SinaWeibo.h"
#include "Platform/social/TencentWeibo.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>

// The social-network accounts of a screen that posts (the sharing screen, the review screen) or
// binds (the binding screen): both clients, the stored Sina Weibo authorisation
// ("SinaWeiboAuthData" in the keychain), the bound tests, the logins with their user-name
// lookups ("sinaUserName", "weiboUserName" in the user defaults), the two posts and their
// messages.
//
// Posting screens get the progress overlay over their view and the messages; once a login
// and its lookup are done they hear `sinaReadyToPost` / `tencentReadyToPost` and post. The
// binding screen only redraws (`changed`). A network whose settings are missing is not
// configured: its button says so and pressing it explains that, nothing goes out.
class ZVRSocialAccounts : public QObject,
                          public platform::SinaWeiboDelegate,
                          public platform::SinaWeiboRequestDelegate {
    Q_OBJECT
public:
    enum class Role { Posting, Binding };

    static inline const QString SinaUserNameKey = QStringLiteral("sinaUserName");
    static inline const QString WeiboUserNameKey = QStringLiteral("weiboUserName");
    static inline const QString UserShowPath = QStringLiteral("users/show.json");
    static inline const QString UpdatePath = QStringLiteral("statuses/update.json");

    // `host`: the screen's view (the overlay and the sign-in pages go over it).
    ZVRSocialAccounts(Role role, QObject *host, QObject *parent = nullptr);
    void setHost(QObject *host) { m_screen.setHost(host); }
    ~ZVRSocialAccounts() override;

    // Makes both clients from the configuration and gives the Sina Weibo client the stored
    // authorisation when it is complete. `changed` follows once the keychain has answered.
    void load();
    // Both stored authorisations have been read.
    bool isReady() const;

    bool isSinaConfigured() const;
    bool isTencentConfigured() const;
    // Sina Weibo: the client's validity test. Tencent Weibo: logged in and not expired.
    bool isSinaBound() const;
    bool isTencentBound() const;
    // "新浪微博" / "新浪微博 (未关联)" / "新浪微博 (未配置)"; the same for "腾讯微博".
    QString sinaButtonTitle() const;
    QString tencentButtonTitle() const;
    // The message of a network that is not configured.
    static QString notConfiguredMessage(const QString &network);
    // The message of a post that did not go out ("分享失败" is its title).
    static QString postFailureMessage(const platform::SocialError &error);

    // The Sina Weibo user record of the last lookup (empty when dropped).
    QJsonObject userInfo() const { return m_userInfo; }

    // Starts the Sina Weibo login (user information dropped first).
    void loginToSina();
    // Starts the Tencent Weibo login in the screen's view.
    void loginToTencent();
    // Sends a post under the progress overlay (the account must be bound).
    void postToSina(const QString &text);
    void postToTencent(const QString &text);
    // Releases an account: Sina Weibo logs out (the stored record goes), Tencent Weibo forgets
    // its authorisation.
    void releaseSina();
    void releaseTencent();

    platform::SinaWeibo *sinaWeibo() const { return m_sina; }
    platform::TencentWeibo *tencentWeibo() const { return m_tencent; }

    // ---- client reports ----
    void sinaweiboDidLogIn(platform::SinaWeibo *sinaweibo) override;
    void sinaweiboDidLogOut(platform::SinaWeibo *sinaweibo) override;
    void sinaweiboAccessTokenInvalidOrExpired(platform::SinaWeibo *sinaweibo,
                                              const platform::SocialError &error) override;
    void requestDidFinishLoadingWithResult(platform::SinaWeiboRequest *request,
                                           const QJsonObject &result) override;
    void requestDidFailWithError(platform::SinaWeiboRequest *request,
                                 const platform::SocialError &error) override;

signals:
    // The bound state or the display names changed: titles and rows redraw.
    void changed();
    // A posting screen's login and lookup are done: the post follows.
    void sinaReadyToPost();
    void tencentReadyToPost();
    // A post went out well (the screen disables that network's button).
    void sinaPosted();
    void tencentPosted();

private:
    bool isPosting() const { return m_role == Role::Posting; }
    void explainNotConfigured(const QString &network);
    void showPostFailure(const platform::SocialError &error);

    Role m_role;
    ZVRSocialHost m_screen;
    QPointer<platform::SinaWeibo> m_sina;
    QPointer<platform::TencentWeibo> m_tencent;
    bool m_sinaRestored = false;
    QJsonObject m_userInfo;
};
