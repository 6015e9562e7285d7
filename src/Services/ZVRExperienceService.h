#pragma once

#include "Services/ZVRService.h"

#include <memory>

class ZVRExperienceReq;

// The reading record: upload of reading sessions ("/ExperienceService.svc/SendExperienceList")
// and the account's statistics ("/ExperienceService.svc/GetExperienceInfo"). Replies:
// ZVRExperienceResp; a failure gives a ZVRExperienceReq with code 10. The upload passes on
// only success and a lapsed login (code 3), so sessions answered otherwise stay queued; the
// statistics query passes on every code, so its screen always learns how the query ended.
class ZVRExperienceService : public ZVRService {
    Q_OBJECT
public:
    using ZVRService::ZVRService;
    void SendExperience(const std::shared_ptr<ZVRExperienceReq> &record);
    void GetExperience(const std::shared_ptr<ZVRExperienceReq> &record);

protected:
    void requestFinished(const QJsonObject &json) override;
    void requestFailed(const platform::HttpResponse &response) override;

private:
    bool m_passesEveryCode = false;
};
