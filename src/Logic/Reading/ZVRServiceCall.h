#pragma once

#include "Models/Requests/ZVRRequest.h"
#include "Platform/net/HttpCall.h"
#include "Services/ZVRServiceDelegate.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

// One call to the web service with an owner of its own, so that calls of the same kind that
// overlap (two span uploads, a note upload while another runs) each hear their own reply.
// `onSuccess` gets a reply of the class the call answers with, `onFailure` a lapsed login or a
// failed call (any record), and `onEnd` runs once when the call is over: after its reply was
// handled, or when no reply reaches an owner (a code the call does not pass on). The call
// object then goes (deleteLater). Destroying it (or its parent) cancels the call silently.
//
// Use: auto *call = new ZVRServiceCall<ZVRNoteService, ZVRGetNoteResp>(this); set the handlers;
// start the service's operation on call->service(); then call->watchEnd().
template <class Service, class Reply> class ZVRServiceCall : public QObject, public ZVRServiceDelegate {
public:
    explicit ZVRServiceCall(QObject *parent) : QObject(parent), m_service(new Service(this)) {
        m_service->setDelegate(this);
    }

    Service *service() const { return m_service; }

    std::function<void(const std::shared_ptr<Reply> &)> onSuccess;
    std::function<void(const ZVRRequest &)> onFailure;
    std::function<void()> onEnd;

    // Watches the started request; call once after the service's start operation.
    void watchEnd() {
        platform::HttpCall *request = m_service->request();
        if (!request || !request->isRunning()) {
            end();
            return;
        }
        // Connected after the service's own handler: runs once the reply was dispatched.
        QObject::connect(request, &platform::HttpCall::finished, this, [this] { end(); });
    }

    void requestDidSuccess(const std::shared_ptr<ZVRRequest> &reply) override {
        if (auto typed = std::dynamic_pointer_cast<Reply>(reply)) {
            if (onSuccess)
                onSuccess(typed);
        } else if (onFailure) {
            onFailure(*reply);
        }
    }
    void requestDidFailed(const std::shared_ptr<ZVRRequest> &reply) override {
        if (onFailure)
            onFailure(*reply);
    }

private:
    void end() {
        if (m_ended)
            return;
        m_ended = true;
        if (onEnd)
            onEnd();
        deleteLater();
    }

    Service *m_service;
    bool m_ended = false;
};

// Whether a reply says that the session has expired (code 3, "登录已过期，请重新登录").
inline bool zvrLoginExpired(const ZVRRequest &reply) {
    return static_cast<int>(reply.errorCode) == 3;
}
// The session id a call carries now (the stored "sessionID").
QString zvrCurrentSession();

inline bool zvrSucceeded(const ZVRRequest &reply) {
    return static_cast<int>(reply.errorCode) == 0;
}
