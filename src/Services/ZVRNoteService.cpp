#include "Services/ZVRNoteService.h"

#include "Utils/ZVRURLUtil.h"

#include "Models/Requests/ZVRDeleteNoteReq.h"
#include "Models/Requests/ZVRDeleteNoteResp.h"
#include "Models/Requests/ZVRGetNoteReq.h"
#include "Models/Requests/ZVRGetNoteResp.h"
#include "Models/Requests/ZVRSaveNoteReq.h"
#include "Models/Requests/ZVRSaveNoteResp.h"

void ZVRNoteService::sendNote(const std::shared_ptr<ZVRSaveNoteReq> &record) {
    fillDeviceFields(*record);
    initRequest(QUrl(ZVRURLUtil::saveNoteUrl()), record->getJSONString());
    addSessionCookie();
    startAsynRequest();
}

void ZVRNoteService::deleteNote(const std::shared_ptr<ZVRDeleteNoteReq> &record) {
    fillDeviceFields(*record);
    initRequest(QUrl(ZVRURLUtil::saveNoteUrl()), record->getJSONString());
    addSessionCookie();
    startAsynRequest();
}

void ZVRNoteService::getNote(const std::shared_ptr<ZVRGetNoteReq> &record) {
    fillDeviceFields(*record);
    initRequest(QUrl(ZVRURLUtil::getNoteUrl()), record->getJSONString());
    addSessionCookie();
    startAsynRequest();
}

void ZVRNoteService::requestFinished(const QJsonObject &json) {
    std::shared_ptr<ZVRRequest> reply;
    switch (m_type) {
    case Get:
        reply = std::make_shared<ZVRGetNoteResp>();
        break;
    case Delete:
        reply = std::make_shared<ZVRDeleteNoteResp>();
        break;
    default:
        reply = std::make_shared<ZVRSaveNoteResp>();
        break;
    }
    reply->initWithJSONDictionary(json);
    dispatchReplyPassingOnlyLoginExpiry(reply);
}

void ZVRNoteService::requestFailed(const platform::HttpResponse &) {
    dispatchTransportFailure(std::make_shared<ZVRSaveNoteResp>());
}
