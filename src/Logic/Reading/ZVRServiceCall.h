#pragma once

#include "Models/Requests/ZVRRequest.h"
#include "Platform/net/HttpCall.h"
#include "Services/ZVRService.h"
#include "Services/ZVRServiceDelegate.h"

#include <QObject>

#include <functional>
#include <memory>

// One call to the web service with an owner of its own, so that calls of the same kind that
// overlap (two span uploads, a note upload while another runs) each hear their own reply. The
// call is the typed owner of its reply class: `onSuccess` gets a reply that passed (code 0),
// `onFailure` one that was passed on as a failure (a lapsed login, or a transport failure with
// code 10), and `onEnd` runs once when the call is over: after its reply was handled, or when no
// reply reaches an owner (a code the call does not pass on). The call object then goes
// (deleteLater). Destroying it (or its parent) cancels the call silently.
//
// Use: auto *call = new ZVRServiceCall<ZVRExperienceService, ZVRExperienceResp>(this); set the
// handlers; start the service's operation on call->service() (a service typed per call takes
// `call` as the owner of that call); then call->watchEnd().
template <class Service, class Reply>
class ZVRServiceCall : public QObject, public ZVRServiceDelegate<Reply> {
public:
    explicit ZVRServiceCall(QObject *parent) : QObject(parent), m_service(new Service(this)) {
        if constexpr (requires(Service * s, ZVRServiceDelegate<Reply> * d) { s->setDelegate(d); })
            m_service->setDelegate(this);
    }

    Service *service() const { return m_service; }

    std::function<void(const std::shared_ptr<Reply> &)> onSuccess;
    std::function<void(const std::shared_ptr<Reply> &)> onFailure;
    std::function<void()> onEnd;

    // Watches the started request; call once after the service's start operation.
    void watchEnd() {
        platform::HttpCall *request = m_service->request();
        if (!request || !request->isRunning()) {
            end();
            return;
        }
        // Once the reply was dispatched (a call sent again after a renewed session included).
        QObject::connect(m_service, &ZVRService::callEnded, this, [this] { end(); });
    }

    void requestDidSuccess(const std::shared_ptr<Reply> &reply) override {
        if (onSuccess)
            onSuccess(reply);
    }
    void requestDidFailed(const std::shared_ptr<Reply> &reply) override {
        if (onFailure)
            onFailure(reply);
    }

private:
    void end() {
        if (m_ended)
            return;
        m_ended = true;
        if (onEnd)
            onEnd();
        QObject::deleteLater();
    }

    Service *m_service;
    bool m_ended = false;
};
