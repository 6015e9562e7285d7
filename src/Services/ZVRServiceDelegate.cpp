/*
 * Default bodies of the two delegate operations: neither does anything except mark the delegate
 * call running now as unanswered, which callAnswers then reports.
 */
#include "Services/ZVRServiceDelegate.h"

#include "Services/ZVRService.h"

ZVRServiceDelegate::ZVRServiceDelegate() : m_alive(std::make_shared<int>(0)) {}

ZVRServiceDelegate::~ZVRServiceDelegate() = default;

void ZVRServiceDelegate::requestDidSuccess(const std::shared_ptr<ZVRRequest> &) {
    ZVRService::noteUnansweredDelegateCall();
}

void ZVRServiceDelegate::requestDidFailed(const std::shared_ptr<ZVRRequest> &) {
    ZVRService::noteUnansweredDelegateCall();
}
