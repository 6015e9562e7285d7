/*
 * Works out reachability and service availability from configured hosts through
 * platform::Reachability.
 */
#include "Utils/ZVRCheckNetwork.h"

#include "Platform/Device.h"
#include "Platform/Presentation.h"
#include "Platform/Reachability.h"
#include "Utils/ZVRPlistUtil.h"

#include <QUrl>

namespace {

// "host:port" of a URL, with the scheme's port when none is written.
QString hostAndPortOf(const QString &urlText) {
    const QUrl url(urlText.trimmed());
    if (!url.isValid() || url.host().isEmpty())
        return QString();
    // A URL that is invalid or has no host gives a null text.
    const int port = url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
    const QString host =
        url.host().contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(url.host()) : url.host();
    return QStringLiteral("%1:%2").arg(host).arg(port);
}

} // namespace

QString ZVRCheckNetwork::reachabilityHost() {
    const QVariantMap info = ZVRPlistUtil::getInfoPlistData();
    const QString configured = info.value(QStringLiteral("ReachabilityHost")).toString().trimmed();
    if (!configured.isEmpty())
        return configured;
    return hostAndPortOf(info.value(QStringLiteral("ServerHost")).toString());
}

unsigned int ZVRCheckNetwork::curNetworkStatus() {
    // A fake status, when one is set, is returned before any host is used.
    if (platform::Reachability::fakeStatus())
        return static_cast<unsigned int>(*platform::Reachability::fakeStatus());
    // The general host is set on the first call that parses successfully and is reused after that.
    // A parse failure returns 0 and leaves the host unset, so the next call tries again.
    if (!platform::Reachability::hasGeneralHost()) {
        QString host;
        quint16 port = 0;
        if (!platform::Reachability::parseHostAndPort(reachabilityHost(), &host, &port))
            return 0;
        platform::Reachability::setGeneralHost(host, port);
    }
    return static_cast<unsigned int>(platform::Reachability::liveStatus());
}

bool ZVRCheckNetwork::isServiceAvailable() {
    QString host;
    quint16 port = 0;
    // The host is probed on every call; no result is kept.
    if (!platform::Reachability::parseHostAndPort(ZVRPlistUtil::getWebServiceHost(), &host, &port))
        return false;
    return platform::Reachability::probe(host, port, platform::Reachability::kLiveTimeoutMs) != 0;
}

int ZVRCheckNetwork::networkStatusMessageSeconds() {
    return platform::Device::preferredLanguage() == QLatin1String("zh-Hans") ? 3 : 5;
}

void ZVRCheckNetwork::showNetworkStatusMessage(const QString &text, QObject *view) {
    // A null view shows nothing, unlike ZVRAlertUtil::showMessage, which falls back to the main
    // window.
    if (!view)
        return;
    platform::Presentation::overlays().showText(view, text, networkStatusMessageSeconds());
}
