#pragma once

#include "Logic/Common/ZVRScreenHost.h"

#include <QObject>
#include <QString>

#include <memory>

namespace platform {
class Reachability;
class Timer;
} // namespace platform

// A touch on a store tab that the network keeps closed (while the web service cannot be
// reached, every tab but the first is disabled) is answered, never dropped: the service's host
// is probed at once (under the progress overlay when it takes more than a moment). When it answers,
// every reachability watch learns it (so the bar opens again and the screens that wait on the
// service load) and the tab is opened (`openTab`); when it does not, the network message says so. A
// touch while a probe runs only changes the tab to open. Main thread only.
class ZVRStoreTabProbe : public QObject {
    Q_OBJECT
public:
    static inline const QString Message = QStringLiteral("当前网络连接失败！请检查你的网络状态");
    static constexpr int kOverlayDelayMs = 400;

    explicit ZVRStoreTabProbe(QObject *parent = nullptr);
    ~ZVRStoreTabProbe() override;

    // The view the overlay and the message show over.
    void setHost(QObject *host) {
        m_host = host;
        m_screen.setHost(host);
    }

    void touchUnavailableTab(int index);
    bool isProbing() const { return m_probe != nullptr; }

signals:
    // The service answered: the tab can be opened (after the watches have heard of it).
    void openTab(int index);

private:
    void finish(int status);

    ZVRScreenHost m_screen;
    QPointer<QObject> m_host;
    platform::Timer *m_spinner = nullptr;
    std::unique_ptr<platform::Reachability> m_probe;
    int m_pending = -1;
};
