#pragma once

#include <QString>
#include <QUrl>

namespace platform {

// Where and as whom a client signs in to one social network by OAuth 2 (authorisation code).
// Every value comes from the program's configuration; none is built in.
struct OAuthConfig {
    QString clientId;     // the application key at the network
    QString clientSecret; // the application secret (never logged)
    QUrl authorizeUrl;    // the network's authorisation page
    QUrl tokenUrl;        // where a code is exchanged for a token
    QUrl redirectUri;     // the registered redirect address (never loaded)
    QUrl apiBase;         // the network's API; request paths are relative to it

    // True when every value is set and usable: the pages and the API are https (plain http
    // only to loopback) and the redirect address has a scheme and a host.
    bool isComplete() const;
    // The API address of a relative path ("users/show.json").
    QUrl apiUrl(const QString &path) const;
};

} // namespace platform
