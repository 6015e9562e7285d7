#include "Services/ZVRExperienceService.h"

#include "Models/Requests/ZVRExperienceReq.h"
#include "Utils/ZVRURLUtil.h"

void ZVRExperienceService::SendExperience(const std::shared_ptr<ZVRExperienceReq> &record) {
    post(ZVRURLUtil::SendExperienceDataUrl(), *record, Cookie::Session);
}

void ZVRExperienceService::GetExperience(const std::shared_ptr<ZVRExperienceReq> &record) {
    post(ZVRURLUtil::getExperienceInfoUrl(), *record, Cookie::Session);
}
