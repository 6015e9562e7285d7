#pragma once

#include <QString>

#include <functional>

// What a person hears when the web service cannot be reached: one failure, one message, shown
// whole and never over an alert. Main thread only.
//
// - The offline message ("服务器连接不稳定，目前程序运行在离线状态。") is the network message, a
//   text in an overlay over the window wrapped to as many lines as it needs (13-point, at most
//   200 points wide). It is not shown while an alert is on screen (the alert speaks for the
//   moment), while the screen in front shows its own no-network notice (the page says it), or
//   while it is on screen already.
// - A call that did not reach the service (`transportFailed`: error code 10 with a web service
//   configured) asks the network first: when the service's host does not answer either, the
//   offline state is the one message (said by the reachability report that follows, or here
//   when no report is coming), and the call's alert is not shown; when the host answers, the
//   call's alert is.
class ZVRNetworkMessages {
public:
    static inline const QString OfflineMessage =
        QStringLiteral("服务器连接不稳定，目前程序运行在离线状态。");

    // Installed by the user interface: whether the screen in front shows its own notice that
    // the service cannot be reached. None: no screen does.
    static void setScreenNoticeCheck(std::function<bool()> shown);

    // Shows the offline message unless an alert, the screen's own notice or the message itself
    // is on screen already. True when it was shown.
    static bool sayOffline();

    // A call failed without an answer of the service (error code 10); `alert` shows its alert
    // and runs only when the network is there after all (at once while tests fake the network,
    // else once the service's host has been asked).
    static void transportFailed(std::function<void()> alert);
    // Whether failed calls wait on the question to the service's host.
    static bool isAsking();

    // Test hook: forgets the message on screen and any question still open.
    static void reset();
};
