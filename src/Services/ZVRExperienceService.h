#pragma once

#include "Models/Requests/ZVRExperienceResp.h"
#include "Services/ZVRService.h"

#include <memory>

class ZVRExperienceReq;

// The reading record: upload of reading sessions ("/ExperienceService.svc/SendExperienceList")
// and the account's statistics ("/ExperienceService.svc/GetExperienceInfo"). Replies and
// failures: ZVRExperienceResp. The upload passes on only success and a lapsed login (code 3),
// so sessions answered otherwise stay queued; the statistics query passes on every code, so its
// screen always learns how the query ended.
class ZVRExperienceService : public ZVRTypedService<ZVRExperienceResp> {
    Q_OBJECT
public:
    using ZVRTypedService::ZVRTypedService;
    void SendExperience(const std::shared_ptr<ZVRExperienceReq> &record);
    void GetExperience(const std::shared_ptr<ZVRExperienceReq> &record);

protected:
    // The upload's answer decides whether the sessions stay queued: read the one way
    // (ZVRAnswerReading).
    bool answerDecidesWhatIsKept() const override { return !m_passesEveryCode; }
    ZVRDispatchRule dispatchRule() const override {
        return m_passesEveryCode ? ZVRDispatchRule::EveryCode
                                 : ZVRDispatchRule::OnlySuccessAndLoginExpiry;
    }

private:
    bool m_passesEveryCode = false;
};
