#pragma once

#include <QString>

class QObject;

// The network probe: whether the internet is reachable now and by which path (0 not reachable,
// 1 mobile data, 2 Wi-Fi or any other path). It neither reads nor changes the shared
// `currentNetworkStatus` (ZVRSharedValues), which keeps the last reported state.
class ZVRCheckNetwork {
public:
    // The reachability at this moment (see platform::Reachability::liveStatus), watched through
    // the configured host. Never runs an event loop; 0 when it cannot be told.
    static unsigned int curNetworkStatus();
    // Whether the web service's host ("ServerHost") accepts a connection now. Blocks for at
    // most a short time-out.
    static bool isServiceAvailable();

    // Shows `text` in a text-only progress overlay over `view` and hides it after 3 s when the
    // first preferred language ("AppleLanguages") is "zh-Hans", else after 5 s.
    static void showNetworkStatusMessage(const QString &text, QObject *view);
    static int networkStatusMessageSeconds();

    // The host the reachability watches use, as "host:port": the configuration key
    // "ReachabilityHost" when it is set, else the host and port of "ServerHost".
    static QString reachabilityHost();
};
