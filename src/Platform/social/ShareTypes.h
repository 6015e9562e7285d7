#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace platform {

// The networks of the sharing kit, by the numbers its callers pass.
enum class ShareType { SinaWeibo = 1, TencentWeibo = 2, RenRen = 7 };

// How a share went.
enum class ShareState { Begin = 0, Success = 1, Fail = 2, Cancel = 3 };

// Who is signed in at a network, as the kit reports it.
struct ShareUserInfo {
    ShareType type = ShareType::SinaWeibo;
    QString uid;
    QString nickname;
    QJsonObject sourceData; // the network's own answer
};

// What a share posts: the text (or, when it is empty, the default text) and, when given, a
// JPEG picture. Title, link, description and media type describe the content for networks that
// show such cards; the two weibos post the text and the picture.
struct ShareContent {
    QString content;
    QString defaultContent;
    QByteArray imageJpeg;
    QString title;
    QString url;
    QString description;
    int mediaType = 0;

    QString text() const { return content.isEmpty() ? defaultContent : content; }
};

// Authorisation options: sign in on demand when no authorisation is held.
struct AuthOptions {
    bool autoAuth = true;
};

// Share options: a short tip while the post goes out.
struct ShareOptions {
    bool statusBarTips = false;
};

} // namespace platform
