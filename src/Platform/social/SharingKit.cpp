/*
 * Holds one OAuth client per connected network and runs two flows on top of them: fetching the
 * signed-in user, and sharing through a sheet. Both flows go through ensureAuthorized, which waits
 * for the client's stored authorisation to be read back and then continues, fails, or starts a
 * sign-in. Clients live in m_clients, keyed by ShareType, and are replaced whenever a network is
 * connected again. Errors the kit raises itself go out through runLater, guarded by the caller's
 * context; the sheet flow also guards against the kit itself being gone.
 */
#include "Platform/social/SharingKit.h"

#include "Platform/Log.h"
#include "Platform/social/OAuthSignIn.h"
#include "Platform/social/RenRen.h"
#include "Platform/social/RunLater.h"
#include "Platform/social/SinaWeibo.h"

#include <QPointer>

namespace platform {

namespace {
// Function-local owner of the singleton, so reset can destroy the kit and the next shared call
// builds a fresh one.
std::unique_ptr<SharingKit> &kitInstance() {
    static std::unique_ptr<SharingKit> kit;
    return kit;
}

// One keychain entry per network, from its ShareType number: RenRen (7) gives SharingKitAuth7, and
// Sina Weibo (1) gives SharingKitAuth1.
QString keychainKeyOf(ShareType type) {
    return QStringLiteral("SharingKitAuth%1").arg(int(type));
}

SocialError notConfigured(ShareType type) {
    return {SocialError::Kind::NotConfigured, 0,
            QStringLiteral("%1未配置。").arg(SharingKit::nameOf(type))};
}
} // namespace

SharingKit &SharingKit::shared() {
    if (!kitInstance())
        kitInstance().reset(new SharingKit());
    return *kitInstance();
}

void SharingKit::reset() {
    kitInstance().reset();
}

QString SharingKit::nameOf(ShareType type) {
    switch (type) {
    case ShareType::SinaWeibo:
        return QStringLiteral("新浪微博");
    case ShareType::TencentWeibo:
        return QStringLiteral("腾讯微博");
    case ShareType::RenRen:
        return QStringLiteral("人人网");
    }
    // Reached only for a value outside the enum; callers then get an empty name.
    return QString();
}

void SharingKit::registerApp(const QString &appKey) {
    m_appKey = appKey;
}

void SharingKit::connectSinaWeibo(const OAuthConfig &config) {
    // Erasing first destroys any earlier client, so connecting again with an incomplete
    // configuration leaves the network disconnected rather than keeping the old client.
    m_clients.erase(ShareType::SinaWeibo);
    if (!config.isComplete()) {
        ZVRLOG(QStringLiteral("sharing kit: Sina Weibo is not configured"));
        return;
    }
    // No delegate is passed because the kit reads results through callbacks; the kit is also the
    // client's QObject parent.
    auto client = std::make_unique<SinaWeibo>(config, nullptr, this);
    client->setKeychainKey(keychainKeyOf(ShareType::SinaWeibo));
    m_clients[ShareType::SinaWeibo] = std::move(client);
}

void SharingKit::connectRenRen(const QString &appId, const OAuthConfig &config) {
    m_clients.erase(ShareType::RenRen);
    if (!config.isComplete()) {
        ZVRLOG(QStringLiteral("sharing kit: RenRen is not configured"));
        return;
    }
    auto client = std::make_unique<RenRen>(appId, config, this);
    client->setKeychainKey(keychainKeyOf(ShareType::RenRen));
    m_clients[ShareType::RenRen] = std::move(client);
}

OAuthClient *SharingKit::client(ShareType type) const {
    const auto it = m_clients.find(type);
    return it == m_clients.end() ? nullptr : it->second.get();
}

SinaWeibo *SharingKit::sinaWeibo() const {
    // The cast holds because only connectSinaWeibo stores under this key; the result is null when
    // the network is not connected.
    return static_cast<SinaWeibo *>(client(ShareType::SinaWeibo));
}

RenRen *SharingKit::renRen() const {
    return static_cast<RenRen *>(client(ShareType::RenRen));
}

bool SharingKit::isConnected(ShareType type) const {
    return client(type) != nullptr;
}

bool SharingKit::hasAuthorized(ShareType type) const {
    const OAuthClient *c = client(type);
    return c && c->isAuthValid();
}

void SharingKit::setSheetPresenter(std::shared_ptr<ShareSheetPresenter> presenter) {
    m_presenter = std::move(presenter);
}

void SharingKit::cancelAuthWithType(ShareType type) {
    if (OAuthClient *c = client(type))
        c->forgetAuthorization();
}

// If the client has not finished restoring, this waits for its first authorizationChanged signal.
// The connection is shared with its own lambda, so the lambda can disconnect itself, and then runs
// at most once.
void SharingKit::whenRestored(OAuthClient *c, std::function<void()> then) {
    if (c->isRestored()) {
        then();
        return;
    }
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(c, &OAuthClient::authorizationChanged, this, [connection, then] {
        QObject::disconnect(*connection);
        then();
    });
}

void SharingKit::ensureAuthorized(ShareType type, bool autoAuth, QObject *context,
                                  std::function<void()> done,
                                  std::function<void(const SocialError &)> failure) {
    OAuthClient *c = client(type);
    if (!c) {
        const SocialError error = notConfigured(type);
        runLater(this, context, [failure, error] { failure(error); });
        return;
    }
    // The client can be destroyed before restoring ends, for instance when its network is
    // connected again; the guard turns that case into silence instead of a dangling call.
    QPointer<OAuthClient> guard(c);
    whenRestored(c, [=, this] {
        if (!guard)
            return;
        if (guard->isAuthValid()) {
            runLater(this, context, done);
            return;
        }
        if (!autoAuth) {
            const SocialError error{SocialError::Kind::NotAuthorized, 0,
                                    QStringLiteral("尚未授权%1。").arg(nameOf(type))};
            runLater(this, context, [failure, error] { failure(error); });
            return;
        }
        // Starts a sign-in with no host view; done and failure are handed over unchanged.
        guard->authorize(nullptr, context, done, failure);
    });
}

void SharingKit::getUserInfo(ShareType type, const AuthOptions &options, QObject *context,
                             UserInfoCallback callback) {
    auto fail = [callback, type](const SocialError &error) {
        ShareUserInfo none;
        none.type = type;
        if (callback)
            callback(false, none, error);
    };
    // done arrives either through runLater or from authorize. Checking the context again stops a
    // caller that is already gone from starting the user request.
    QPointer<QObject> guard(context);
    const bool hadContext = context != nullptr;
    ensureAuthorized(
        type, options.autoAuth, context,
        [=, this] {
            if (hadContext && !guard)
                return;
            auto succeed = [callback, type](const QString &uid, const QString &nickname,
                                            const QJsonObject &source) {
                ShareUserInfo user;
                user.type = type;
                user.uid = uid;
                user.nickname = nickname;
                user.sourceData = source;
                if (callback)
                    callback(true, user, SocialError());
            };
            // RenRen nests the user under response, and that whole object becomes sourceData.
            if (type == ShareType::RenRen) {
                renRen()->getLoggedInUser(
                    context,
                    [succeed](const QJsonObject &answer) {
                        const QJsonObject user =
                            answer.value(QStringLiteral("response")).toObject();
                        succeed(OAuthSignIn::idText(user.value(QStringLiteral("id"))),
                                user.value(QStringLiteral("name")).toString(), user);
                    },
                    fail);
            } else {
                // Any type other than RenRen that got past ensureAuthorized is Sina Weibo, because
                // only these two are ever stored. The user is looked up by the uid saved with the
                // token.
                SinaWeibo *sina = sinaWeibo();
                sina->call(
                    QStringLiteral("users/show.json"), QByteArrayLiteral("GET"),
                    {{QStringLiteral("uid"), sina->userID()}}, std::nullopt, context,
                    [succeed](const QJsonObject &answer) {
                        // Prefers the string idstr and falls back to the numeric id turned into
                        // text.
                        QString uid = answer.value(QStringLiteral("idstr")).toString();
                        if (uid.isEmpty())
                            uid = OAuthSignIn::idText(answer.value(QStringLiteral("id")));
                        succeed(uid, answer.value(QStringLiteral("screen_name")).toString(),
                                answer);
                    },
                    fail);
            }
        },
        fail);
}

void SharingKit::showShareActionSheet(const ShareContent &content, const ShareOptions &options,
                                      QObject *context, ShareCallback callback) {
    QList<ShareType> types;
    QStringList titles;
    // The order is fixed, and titles stays parallel to types: with only RenRen connected, index 0
    // picks RenRen.
    for (ShareType t : {ShareType::SinaWeibo, ShareType::RenRen}) {
        if (isConnected(t)) {
            types.append(t);
            titles.append(nameOf(t));
        }
    }
    // With nothing to show there is no chosen network, so the failure reports Sina Weibo as its
    // type.
    if (!m_presenter || types.isEmpty()) {
        const SocialError error{SocialError::Kind::NotConfigured, 0,
                                QStringLiteral("没有可以分享的社交网络。")};
        runLater(this, context, [callback, error] {
            if (callback)
                callback(ShareType::SinaWeibo, ShareState::Fail, error);
        });
        return;
    }
    QPointer<QObject> guard(context);
    const bool hadContext = context != nullptr;
    QPointer<SharingKit> self(this);
    // A local copy keeps the presenter alive for the status tip, even if setSheetPresenter
    // replaces it while the sheet is open.
    std::shared_ptr<ShareSheetPresenter> presenter = m_presenter;
    presenter->presentShareSheet(titles, [=](int index) {
        // self covers reset destroying the kit while the sheet is still up.
        if (!self || (hadContext && !guard) || !callback)
            return;
        // -1, or any index out of range, counts as a cancel and is reported against the first
        // listed network.
        if (index < 0 || index >= types.size()) {
            callback(types.value(0), ShareState::Cancel, SocialError());
            return;
        }
        const ShareType type = types.at(index);
        // The sheet always signs in on demand, whereas in getUserInfo the options decide.
        self->ensureAuthorized(
            type, true, context,
            [=] {
                if (!self)
                    return;
                if (options.statusBarTips)
                    presenter->showStatusTip(QStringLiteral("正在分享到%1…").arg(nameOf(type)));
                callback(type, ShareState::Begin, SocialError());
                self->publish(type, content, context, callback);
            },
            [=](const SocialError &error) {
                // A cancelled sign-in becomes Cancel and any other authorisation failure becomes
                // Fail; Begin is never sent on this path.
                callback(type,
                         error.kind == SocialError::Kind::Cancelled ? ShareState::Cancel
                                                                    : ShareState::Fail,
                         error);
            });
    });
}

void SharingKit::publish(ShareType type, const ShareContent &content, QObject *context,
                         ShareCallback callback) {
    auto ok = [callback, type](const QJsonObject &) {
        callback(type, ShareState::Success, SocialError());
    };
    auto fail = [callback, type](const SocialError &error) {
        callback(type, ShareState::Fail, error);
    };
    const QString text = content.text();
    // With a picture, RenRen posts a photo whose description is the text; without one, it posts a
    // status.
    if (type == ShareType::RenRen) {
        if (content.imageJpeg.isEmpty())
            renRen()->putStatus(text, context, ok, fail);
        else
            renRen()->uploadPhoto(text, content.imageJpeg, context, ok, fail);
        return;
    }
    SinaWeibo *sina = sinaWeibo();
    const QVariantMap params{{QStringLiteral("status"), text}};
    // Sina Weibo picks its endpoint by whether a picture is present, and the picture goes as the
    // part named pic.
    if (content.imageJpeg.isEmpty())
        sina->call(QStringLiteral("statuses/update.json"), QByteArrayLiteral("POST"), params,
                   std::nullopt, context, ok, fail);
    else
        sina->call(QStringLiteral("statuses/upload.json"), QByteArrayLiteral("POST"), params,
                   SocialApi::Upload{QStringLiteral("pic"), QStringLiteral("share.jpg"),
                                     QByteArrayLiteral("image/jpeg"), content.imageJpeg},
                   context, ok, fail);
}

} // namespace platform
