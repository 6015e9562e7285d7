#pragma once

#include <memory>

class ZVRRequest;

// The owner of a service call. Both operations are optional: the defaults do nothing and
// tell the service that the owner does not answer that operation (some services then fall
// back to requestDidFailed). Replies are told apart by their record class.
//
// A service holds its delegate without owning it and never calls a delegate that is gone: a
// QObject delegate is watched with a QPointer, any other through a token that dies with it.
class ZVRServiceDelegate {
public:
    ZVRServiceDelegate();
    virtual ~ZVRServiceDelegate();
    ZVRServiceDelegate(const ZVRServiceDelegate &) = delete;
    ZVRServiceDelegate &operator=(const ZVRServiceDelegate &) = delete;

    virtual void requestDidSuccess(const std::shared_ptr<ZVRRequest> &reply);
    virtual void requestDidFailed(const std::shared_ptr<ZVRRequest> &reply);

    // The token services watch; it dies with the delegate.
    std::weak_ptr<int> livenessToken() const { return m_alive; }

private:
    std::shared_ptr<int> m_alive;
};
