#pragma once

#include "Platform/social/SocialError.h"

#include <QJsonObject>

namespace platform {

class SinaWeibo;
class SinaWeiboRequest;

// What the Sina Weibo client reports about its authorisation. Every operation is optional.
class SinaWeiboDelegate {
public:
    virtual ~SinaWeiboDelegate() = default;
    // The sign-in ended well: the client's token, expiry date, user id and refresh token are
    // set.
    virtual void sinaweiboDidLogIn(SinaWeibo *sinaweibo) { Q_UNUSED(sinaweibo); }
    // The client forgot its authorisation (logOut).
    virtual void sinaweiboDidLogOut(SinaWeibo *sinaweibo) { Q_UNUSED(sinaweibo); }
    // The user denied access or closed the sign-in page.
    virtual void sinaweiboLogInDidCancel(SinaWeibo *sinaweibo) { Q_UNUSED(sinaweibo); }
    virtual void sinaweiboLogInDidFailWithError(SinaWeibo *sinaweibo, const SocialError &error) {
        Q_UNUSED(sinaweibo);
        Q_UNUSED(error);
    }
    // The network refused the token (invalid or expired); the client has forgotten it.
    virtual void sinaweiboAccessTokenInvalidOrExpired(SinaWeibo *sinaweibo,
                                                      const SocialError &error) {
        Q_UNUSED(sinaweibo);
        Q_UNUSED(error);
    }
};

// What a request of the Sina Weibo client reports. Every operation is optional.
class SinaWeiboRequestDelegate {
public:
    virtual ~SinaWeiboRequestDelegate() = default;
    virtual void requestDidFinishLoadingWithResult(SinaWeiboRequest *request,
                                                   const QJsonObject &result) {
        Q_UNUSED(request);
        Q_UNUSED(result);
    }
    virtual void requestDidFailWithError(SinaWeiboRequest *request, const SocialError &error) {
        Q_UNUSED(request);
        Q_UNUSED(error);
    }
};

} // namespace platform
