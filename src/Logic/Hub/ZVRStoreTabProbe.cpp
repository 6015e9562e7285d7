#include "Logic/Hub/ZVRStoreTabProbe.h"

#include "Platform/Reachability.h"
#include "Utils/ZVRCheckNetwork.h"
#include "Utils/ZVRPlistUtil.h"

#include <QTimer>
#include <QUrl>

ZVRStoreTabProbe::ZVRStoreTabProbe(QObject *parent) : QObject(parent) {}

ZVRStoreTabProbe::~ZVRStoreTabProbe() {
    if (m_probe)
        m_screen.hideProgress();
}

void ZVRStoreTabProbe::touchUnavailableTab(int index) {
    m_pending = index;
    if (m_probe)
        return;
    m_probe = platform::Reachability::reachabilityWithHostName(ZVRCheckNetwork::reachabilityHost());
    if (!m_probe) {
        ZVRCheckNetwork::showNetworkStatusMessage(Message, m_host);
        return;
    }
    m_probe->setPostsNotifications(false);
    connect(m_probe.get(), &platform::Reachability::reachabilityChanged, this,
            &ZVRStoreTabProbe::finish);
    m_screen.showProgress();
    // Its first report always comes, later than this call.
    m_probe->startNotifier();
}

void ZVRStoreTabProbe::finish(int status) {
    if (!m_probe)
        return;
    // The probe is in the middle of its report: it goes once the report is done.
    platform::Reachability *probe = m_probe.release();
    probe->stopNotifier();
    probe->disconnect(this);
    probe->deleteLater();
    m_screen.hideProgress();
    if (status == platform::Reachability::NotReachable) {
        ZVRCheckNetwork::showNetworkStatusMessage(Message, m_host);
        return;
    }
    // The host answered, as a request that reached it would show: every watch hears it (queued),
    // and the tab opens after them.
    platform::Reachability::noteRequestOutcome(QUrl(ZVRPlistUtil::getWebServiceHost()), true);
    const int tab = m_pending;
    QTimer::singleShot(0, this, [this, tab] { emit openTab(tab); });
}
