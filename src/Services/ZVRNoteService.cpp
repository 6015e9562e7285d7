/*
 * Sends the three note calls and hands each answer back to one of three owners. Every call records
 * its kind in m_type and its owner, then posts with the session cookie. requestFinished and
 * requestFailed switch on m_type as it stands when the answer comes, so the answer goes to the
 * owner of the call started last.
 */
#include "Services/ZVRNoteService.h"

#include "Utils/ZVRURLUtil.h"

#include "Models/Requests/ZVRDeleteNoteReq.h"
#include "Models/Requests/ZVRDeleteNoteResp.h"
#include "Models/Requests/ZVRGetNoteReq.h"
#include "Models/Requests/ZVRGetNoteResp.h"
#include "Models/Requests/ZVRSaveNoteReq.h"
#include "Models/Requests/ZVRSaveNoteResp.h"

namespace {
// Every answer of this service, whatever its call, is passed on by this one rule.
constexpr ZVRDispatchRule kRule = ZVRDispatchRule::OnlySuccessAndLoginExpiry;
}

void ZVRNoteService::sendNote(const std::shared_ptr<ZVRSaveNoteReq> &record,
                              ZVRServiceDelegate<ZVRSaveNoteResp> *owner) {
    m_type = Save;
    m_saveOwner = owner;
    post(ZVRURLUtil::saveNoteUrl(), *record, Cookie::Session);
}

void ZVRNoteService::deleteNote(const std::shared_ptr<ZVRDeleteNoteReq> &record,
                                ZVRServiceDelegate<ZVRDeleteNoteResp> *owner) {
    m_type = Delete;
    m_deleteOwner = owner;
    // A deletion posts to the save URL too; only the request record it sends differs.
    post(ZVRURLUtil::saveNoteUrl(), *record, Cookie::Session);
}

void ZVRNoteService::getNote(const std::shared_ptr<ZVRGetNoteReq> &record,
                             ZVRServiceDelegate<ZVRGetNoteResp> *owner) {
    m_type = Get;
    m_getOwner = owner;
    post(ZVRURLUtil::getNoteUrl(), *record, Cookie::Session);
}

void ZVRNoteService::requestFinished(const QJsonObject &json) {
    switch (m_type) {
    case Get:
        answerTo(m_getOwner.get(), json, kRule);
        break;
    case Delete:
        answerTo(m_deleteOwner.get(), json, kRule);
        break;
    // Save and any other value of m_type land here, so the save owner is the fallback.
    default:
        answerTo(m_saveOwner.get(), json, kRule);
        break;
    }
}

void ZVRNoteService::requestFailed(const platform::HttpResponse &) {
    switch (m_type) {
    case Get:
        failTo(m_getOwner.get());
        break;
    case Delete:
        failTo(m_deleteOwner.get());
        break;
    // The response itself is not read: a failure only tells the owner of the current kind.
    default:
        failTo(m_saveOwner.get());
        break;
    }
}
