#pragma once

#include "Platform/WeakDelegate.h"

#include <memory>

// The owner of a service call, typed by the reply record it asked for: a screen that calls the
// single-book query is a ZVRServiceDelegate<ZVRBookByIdRequest> and hears a ZVRBookByIdRequest,
// never a base-class record. One owner may be the delegate of several calls (one base per reply
// type; the overloads tell them apart).
//
// Both operations are optional: the defaults do nothing and tell the service that the owner does
// not answer that operation (calls that pass on only a lapsed login then fall back to
// requestDidFailed). A service holds its delegate without owning it and never calls one that is
// gone (platform::WeakDelegate: a QObject owner is watched, any other through its
// platform::Watchable token).
template <class Reply> class ZVRServiceDelegate : public virtual platform::Watchable {
public:
    using ReplyType = Reply;
    ZVRServiceDelegate() = default;
    ~ZVRServiceDelegate() override = default;
    ZVRServiceDelegate(const ZVRServiceDelegate &) = delete;
    ZVRServiceDelegate &operator=(const ZVRServiceDelegate &) = delete;

    virtual void requestDidSuccess(const std::shared_ptr<Reply> &reply) {
        Q_UNUSED(reply);
        noteUnanswered();
    }
    virtual void requestDidFailed(const std::shared_ptr<Reply> &reply) {
        Q_UNUSED(reply);
        noteUnanswered();
    }

private:
    static void noteUnanswered();
};

// Marks the delegate call running now as not answered (see ZVRService::callAnswers).
void zvrNoteUnansweredDelegateCall();

template <class Reply> void ZVRServiceDelegate<Reply>::noteUnanswered() {
    zvrNoteUnansweredDelegateCall();
}
