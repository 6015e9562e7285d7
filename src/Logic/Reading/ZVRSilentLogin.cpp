/*
 * loginExpired checks the refused session against the stored one and the one last tried, then
 * reads the credentials asynchronously. send logs in through a self-deleting service call whose
 * success stores the new session id. end clears the running flag and reports whether one was
 * stored.
 */
#include "Logic/Reading/ZVRSilentLogin.h"

#include "Logic/Reading/ZVRServiceCall.h"
#include "Logic/Setting/ZVRAccountKeeper.h"
#include "Models/Requests/ZVRUserInfo.h"
#include "Platform/UserDefaults.h"
#include "Services/ZVRLoginService.h"

ZVRSilentLogin::ZVRSilentLogin(QObject *parent) : QObject(parent) {}

ZVRSilentLogin::~ZVRSilentLogin() = default;

void ZVRSilentLogin::loginExpired(const QString &refusedSession) {
    // One try per refused session: calls refused together (or after a failed try) with the
    // same session start no other.
    if (m_running || (m_tried && refusedSession == m_triedSession) ||
        refusedSession !=
            platform::UserDefaults::standard().stringForKey(QStringLiteral("sessionID")))
        return;
    // m_tried and m_triedSession stay set after the try ends, so the same refused session never
    // starts a second try.
    m_running = true;
    m_tried = true;
    m_triedSession = refusedSession;
    ZVRAccountKeeper::readReloginCredentials(
        this, [this](std::optional<QPair<QString, QString>> credentials) {
            if (!credentials) {
                end(false);
                return;
            }
            send(credentials->first, credentials->second);
        });
}

void ZVRSilentLogin::send(const QString &email, const QString &password) {
    auto *call = new ZVRServiceCall<ZVRLoginService, ZVRUserInfo>(this);
    // Shared by both handlers because onSuccess runs before onEnd; a reply with an empty session
    // id leaves it false.
    auto renewed = std::make_shared<bool>(false);
    call->onSuccess = [renewed](const std::shared_ptr<ZVRUserInfo> &reply) {
        if (reply->sessionId.isEmpty())
            return;
        auto &defaults = platform::UserDefaults::standard();
        defaults.setObject(QStringLiteral("sessionID"), reply->sessionId);
        defaults.synchronize();
        *renewed = true;
    };
    call->onEnd = [this, renewed] { end(*renewed); };
    call->service()->getLoginByEmail(email, password);
    call->watchEnd();
}

void ZVRSilentLogin::end(bool renewed) {
    m_running = false;
    emit finished(renewed);
}
