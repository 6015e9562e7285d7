#pragma once

#include "Platform/social/OAuthConfig.h"
#include "Platform/social/ShareSheetPresenter.h"
#include "Platform/social/ShareTypes.h"
#include "Platform/social/SocialError.h"

#include <QObject>

#include <functional>
#include <map>
#include <memory>

namespace platform {

class OAuthClient;
class RenRen;
class SinaWeibo;

// The social-sharing kit: the networks the program connects at launch (Sina Weibo, RenRen),
// each with an authorisation of the kit's own, kept in the platform keychain; who is signed in
// at a network; dropping an authorisation; and the share sheet that posts a content to the
// network the user picks (signing in first when needed).
//
// Main thread only. Callbacks run later than the call and not at all once `context` is gone.
class SharingKit : public QObject {
    Q_OBJECT
public:
    static SharingKit &shared();
    // Test hook: a fresh kit with nothing connected and no presenter.
    static void reset();

    // The application's key at the kit (kept; nothing is sent anywhere).
    void registerApp(const QString &appKey);
    QString appKey() const { return m_appKey; }
    // Connects a network. A configuration with a missing value connects nothing: the network
    // then is not offered, and asking for it fails as not configured.
    void connectSinaWeibo(const OAuthConfig &config);
    void connectRenRen(const QString &appId, const OAuthConfig &config);
    bool isConnected(ShareType type) const;
    // Whether the kit holds an unexpired authorisation for the network.
    bool hasAuthorized(ShareType type) const;

    // The sheet of networks (the user-interface layer sets it at start; tests set their own).
    void setSheetPresenter(std::shared_ptr<ShareSheetPresenter> presenter);

    // The signed-in user of a network (signing in first when `options.autoAuth` and none is
    // held). `result` false with the error otherwise.
    using UserInfoCallback =
        std::function<void(bool result, const ShareUserInfo &user, const SocialError &error)>;
    void getUserInfo(ShareType type, const AuthOptions &options, QObject *context,
                     UserInfoCallback callback);

    // Drops the kit's authorisation of the network (its stored copy too).
    void cancelAuthWithType(ShareType type);

    // Shows the sheet of connected networks; the one picked gets the content. The callback hears
    // Begin when the post goes out, then Success or Fail (with the error); Cancel when the
    // user closes the sheet or the sign-in.
    using ShareCallback =
        std::function<void(ShareType type, ShareState state, const SocialError &error)>;
    void showShareActionSheet(const ShareContent &content, const ShareOptions &options,
                              QObject *context, ShareCallback callback);

    // "新浪微博", "腾讯微博", "人人网".
    static QString nameOf(ShareType type);

    SinaWeibo *sinaWeibo() const;
    RenRen *renRen() const;

private:
    OAuthClient *client(ShareType type) const;
    // Runs `then` once the network's stored authorisation has been read back.
    void whenRestored(OAuthClient *client, std::function<void()> then);
    void ensureAuthorized(ShareType type, bool autoAuth, QObject *context,
                          std::function<void()> done,
                          std::function<void(const SocialError &)> failure);
    void publish(ShareType type, const ShareContent &content, QObject *context,
                 ShareCallback callback);

    QString m_appKey;
    std::map<ShareType, std::unique_ptr<OAuthClient>> m_clients;
    std::shared_ptr<ShareSheetPresenter> m_presenter;
};

} // namespace platform
