#include "Services/ZVRReadingStateUpload.h"

#include "Models/Requests/ZVRUpdateBook.h"
#include "Platform/UserDefaults.h"
#include "Services/ZVRServiceDelegate.h"
#include "Services/ZVRSynchroService.h"
#include "Utils/ZVRCommon.h"
#include "Utils/ZVRDBAction.h"

// One upload in flight: the service and the delegate that hears its answer. Each upload
// answers for itself, so a second upload started before the first answers is not cut off.
class ZVRReadingStateUpload::UploadWaiter : public ZVRServiceDelegate<ZVRUpdateUserInfo> {
public:
    explicit UploadWaiter(ZVRReadingStateUpload *owner)
        : m_owner(owner), m_service(new ZVRSynchroService()) {
        m_service->setDelegate(this);
    }
    ~UploadWaiter() override {
        if (m_service) {
            m_service->setDelegate(nullptr);
            m_service->deleteLater(); // may be inside its own answer
        }
    }
    ZVRSynchroService *service() const { return m_service; }
    void requestDidSuccess(const std::shared_ptr<ZVRUpdateUserInfo> &) override {
        m_owner->finishUpload(this);
    }
    void requestDidFailed(const std::shared_ptr<ZVRUpdateUserInfo> &) override {
        m_owner->finishUpload(this);
    }

private:
    ZVRReadingStateUpload *m_owner;
    ZVRSynchroService *m_service;
};

namespace {
std::unique_ptr<ZVRReadingStateUpload> &uploadInstance() {
    static std::unique_ptr<ZVRReadingStateUpload> s;
    return s;
}

QString accountId() {
    return platform::UserDefaults::standard().stringForKey(QStringLiteral("accountID"));
}
} // namespace

ZVRReadingStateUpload::ZVRReadingStateUpload() = default;
ZVRReadingStateUpload::~ZVRReadingStateUpload() = default;

ZVRReadingStateUpload &ZVRReadingStateUpload::shared() {
    auto &s = uploadInstance();
    if (!s)
        s.reset(new ZVRReadingStateUpload());
    return *s;
}

void ZVRReadingStateUpload::reset() {
    uploadInstance().reset();
}

void ZVRReadingStateUpload::updateUserInfoFromServer() {
    if (!ZVRCommon::isAccountLogin())
        return;
    const QString account = accountId();
    upload(account, ZVRDBAction::sharedDBAction().queryBookByAccountId(account));
}

void ZVRReadingStateUpload::updateUserInfoFromServerByOne(
    const std::shared_ptr<ZVRUpdateBook> &position) {
    if (!ZVRCommon::isAccountLogin() || !position || position->bookId <= 0)
        return;
    upload(accountId(), {position});
}

void ZVRReadingStateUpload::upload(const QString &accountId,
                                   QList<std::shared_ptr<ZVRUpdateBook>> list) {
    // A book without a server id (the sample book) is the device's own: the web service cannot
    // know it, and would refuse the whole list for it.
    list.removeIf([](const std::shared_ptr<ZVRUpdateBook> &position) {
        return !position || position->bookId <= 0;
    });
    auto waiter = std::make_unique<UploadWaiter>(this);
    ZVRSynchroService *service = waiter->service();
    m_uploads.push_back(std::move(waiter));
    service->uploadToServer(accountId, list);
}

void ZVRReadingStateUpload::finishUpload(UploadWaiter *waiter) {
    for (auto it = m_uploads.begin(); it != m_uploads.end(); ++it) {
        if (it->get() == waiter) {
            m_uploads.erase(it); // releases that upload's service only
            return;
        }
    }
}
