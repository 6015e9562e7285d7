#include "Utils/ZVRNetworkMessages.h"

#include "Platform/Clock.h"
#include "Platform/Presentation.h"
#include "Platform/Reachability.h"
#include "Utils/ZVRCheckNetwork.h"
#include "Utils/ZVRSharedValues.h"

#include <QCoreApplication>
#include <QPointer>

#include <vector>

namespace {

struct NetworkMessageState {
    std::function<bool()> screenNotice;
    // When the offline message shown last goes by itself (on the timer clock).
    qint64 offlineShownUntilMs = -1;
    // The question to the service's host that failed calls wait on, and their alerts.
    QPointer<platform::Reachability> probe;
    std::vector<std::function<void()>> waitingAlerts;
};

NetworkMessageState &networkMessageState() {
    static NetworkMessageState s;
    return s;
}

// The network's answer for the calls that failed: their alerts when it is there, else the
// offline state as the one message.
void settleFailedCalls(int status) {
    auto alerts = std::move(networkMessageState().waitingAlerts);
    networkMessageState().waitingAlerts.clear();
    if (status != platform::Reachability::NotReachable) {
        for (const auto &alert : alerts)
            alert();
        return;
    }
    // While the last report said reachable, the report of the change is on its way and says
    // it; otherwise none is coming.
    if (ZVRSharedValues::shared().currentNetworkStatus == 0)
        ZVRNetworkMessages::sayOffline();
}

} // namespace

void ZVRNetworkMessages::setScreenNoticeCheck(std::function<bool()> shown) {
    networkMessageState().screenNotice = std::move(shown);
}

bool ZVRNetworkMessages::sayOffline() {
    NetworkMessageState &s = networkMessageState();
    if (platform::Presentation::alerts().anyShown())
        return false;
    if (s.screenNotice && s.screenNotice())
        return false;
    const qint64 now = platform::Clock::current().nowMs();
    if (s.offlineShownUntilMs >= 0 && now < s.offlineShownUntilMs)
        return false;
    const int seconds = ZVRCheckNetwork::networkStatusMessageSeconds();
    platform::Presentation::overlays().showText(nullptr, OfflineMessage, seconds);
    s.offlineShownUntilMs = now + seconds * 1000;
    return true;
}

void ZVRNetworkMessages::transportFailed(std::function<void()> alert) {
    NetworkMessageState &s = networkMessageState();
    s.waitingAlerts.push_back(std::move(alert));
    if (const auto fake = platform::Reachability::fakeStatus()) {
        settleFailedCalls(*fake);
        return;
    }
    if (s.probe)
        return; // the question already asked answers for this call too
    auto probe =
        platform::Reachability::reachabilityWithHostName(ZVRCheckNetwork::reachabilityHost());
    if (!probe) {
        // No host to ask: the call's own message.
        settleFailedCalls(platform::Reachability::ReachableViaWiFi);
        return;
    }
    platform::Reachability *asked = probe.release();
    asked->setParent(QCoreApplication::instance());
    asked->setPostsNotifications(false);
    asked->setTimeout(platform::Reachability::kLiveTimeoutMs);
    s.probe = asked;
    QObject::connect(asked, &platform::Reachability::reachabilityChanged, asked,
                     [asked](int status) {
                         NetworkMessageState &st = networkMessageState();
                         if (st.probe != asked)
                             return;
                         st.probe = nullptr;
                         // It is in the middle of its report: it goes once that is done.
                         asked->stopNotifier();
                         asked->disconnect();
                         asked->deleteLater();
                         settleFailedCalls(status);
                     });
    // Its first report always comes, later than this call.
    asked->startNotifier();
}

bool ZVRNetworkMessages::isAsking() {
    return !networkMessageState().probe.isNull();
}

void ZVRNetworkMessages::reset() {
    NetworkMessageState &s = networkMessageState();
    s.offlineShownUntilMs = -1;
    s.waitingAlerts.clear();
    if (s.probe)
        s.probe->deleteLater();
    s.probe = nullptr;
}
