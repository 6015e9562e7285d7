/*
 * Checks that a sign-in configuration is usable, and joins API paths onto its base address.
 */
#include "Platform/social/OAuthConfig.h"

#include "Platform/net/HttpClient.h"

namespace platform {

bool OAuthConfig::isComplete() const {
    return !clientId.isEmpty() && !clientSecret.isEmpty() &&
           HttpClient::isAllowedUrl(authorizeUrl) && HttpClient::isAllowedUrl(tokenUrl) &&
           HttpClient::isAllowedUrl(apiBase) && redirectUri.isValid() &&
           !redirectUri.scheme().isEmpty() && !redirectUri.host().isEmpty();
}

QUrl OAuthConfig::apiUrl(const QString &path) const {
    QString base = apiBase.toString(QUrl::FullyEncoded);
    if (!base.endsWith(u'/'))
        base += u'/';
    QString relative = path;
    // With leading slashes stripped and one slash ensured after the base, a base path /2 with the
    // path //a.json gives /2/a.json instead of replacing the base path.
    while (relative.startsWith(u'/'))
        relative.remove(0, 1);
    return QUrl(base + relative);
}

} // namespace platform
