#include "Services/ZVRExperienceService.h"

#include "Utils/ZVRURLUtil.h"

#include "Models/Requests/ZVRExperienceReq.h"
#include "Models/Requests/ZVRExperienceResp.h"

void ZVRExperienceService::SendExperience(const std::shared_ptr<ZVRExperienceReq> &record) {
    m_passesEveryCode = false;
    fillDeviceFields(*record);
    initRequest(QUrl(ZVRURLUtil::SendExperienceDataUrl()), record->getJSONString());
    addSessionCookie();
    startAsynRequest();
}

void ZVRExperienceService::GetExperience(const std::shared_ptr<ZVRExperienceReq> &record) {
    m_passesEveryCode = true;
    fillDeviceFields(*record);
    initRequest(QUrl(ZVRURLUtil::getExperienceInfoUrl()), record->getJSONString());
    addSessionCookie();
    startAsynRequest();
}

void ZVRExperienceService::requestFinished(const QJsonObject &json) {
    auto reply = std::make_shared<ZVRExperienceResp>();
    reply->initWithJSONDictionary(json);
    if (m_passesEveryCode)
        dispatchReply(reply);
    else
        dispatchReplyPassingOnlyLoginExpiry(reply);
}

void ZVRExperienceService::requestFailed(const platform::HttpResponse &) {
    dispatchTransportFailure(std::make_shared<ZVRExperienceReq>());
}
