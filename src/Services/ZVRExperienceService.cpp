/*
 * Posts the reading-session upload or the statistics query, both with the session cookie.
 */
#include "Services/ZVRExperienceService.h"

#include "Models/Requests/ZVRExperienceReq.h"
#include "Utils/ZVRURLUtil.h"

void ZVRExperienceService::SendExperience(const std::shared_ptr<ZVRExperienceReq> &record) {
    // Set before posting: the answer's dispatch rule reads this flag.
    m_passesEveryCode = false;
    post(ZVRURLUtil::SendExperienceDataUrl(), *record, Cookie::Session);
}

void ZVRExperienceService::GetExperience(const std::shared_ptr<ZVRExperienceReq> &record) {
    m_passesEveryCode = true;
    post(ZVRURLUtil::getExperienceInfoUrl(), *record, Cookie::Session);
}
