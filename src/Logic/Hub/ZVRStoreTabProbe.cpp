#include "Logic/Hub/ZVRStoreTabProbe.h"

#include "Platform/Clock.h"
#include "Platform/Reachability.h"
#include "Utils/ZVRCheckNetwork.h"
#include "Utils/ZVRPlistUtil.h"

#include <QTimer>
#include <QUrl>

ZVRStoreTabProbe::ZVRStoreTabProbe(QObject *parent)
    : QObject(parent), m_spinner(new platform::Timer(this)) {
    m_spinner->setSingleShot(true);
    connect(m_spinner, &platform::Timer::timeout, this, [this] { m_screen.showProgress(); });
}

ZVRStoreTabProbe::~ZVRStoreTabProbe() {
    if (m_probe && !m_spinner->isActive())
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
    // The overlay only for a probe that takes its time (a host far away); one that answers at
    // once leaves nothing behind its message.
    m_spinner->start(kOverlayDelayMs);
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
    if (m_spinner->isActive())
        m_spinner->stop();
    else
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
