/*
 * Keeps one process-wide instance registered as the service layer's session renewal.
 * `sessionRefused` does one of three things: it answers at once when the refused session is no
 * longer the stored one, it queues the call while a re-login runs, or it starts a re-login. A
 * re-login reads the credentials, sends a login call, and from its end calls `end(true)`,
 * `end(false)` or `lapse`. `end` answers every waiter refused with the same session and passes the
 * others through `sessionRefused` again. Answers always arrive on a later turn of the event loop.
 */
#include "Logic/Setting/ZVRSilentLogin.h"

#include "Logic/Reading/ZVRServiceCall.h"
#include "Logic/Setting/ZVRAccountKeeper.h"
#include "Models/Requests/ZVRUserInfo.h"
#include "Platform/Log.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Services/ZVRLoginService.h"
#include "Utils/ZVRAlertUtil.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <memory>
#include <utility>

namespace {
// A `QPointer` reads null after the instance is deleted, so `shared` then installs a new one.
QPointer<ZVRSilentLogin> &silentLoginInstance() {
    static QPointer<ZVRSilentLogin> road;
    return road;
}

QString storedSession() {
    return platform::UserDefaults::standard().stringForKey(ZVRAccountKeeper::SessionIDKey);
}

// Answers a waiting call on a later turn of the event loop, when its context is still there.
void answerLater(QObject *context, std::function<void(bool)> done, bool renewed) {
    // A call whose context is gone is never answered.
    if (!context)
        return;
    QMetaObject::invokeMethod(
        context, [done = std::move(done), renewed] { done(renewed); }, Qt::QueuedConnection);
}
} // namespace

ZVRSilentLogin::ZVRSilentLogin(QObject *parent) : QObject(parent) {}

ZVRSilentLogin &ZVRSilentLogin::shared() {
    if (!silentLoginInstance())
        install();
    return *silentLoginInstance();
}

void ZVRSilentLogin::install() {
    // The old road is unregistered before it is deleted, so the service layer never holds a
    // deleted pointer.
    ZVRService::setSessionRenewal(nullptr);
    delete silentLoginInstance().data();
    silentLoginInstance() = new ZVRSilentLogin(QCoreApplication::instance());
    ZVRService::setSessionRenewal(silentLoginInstance().data());
}

void ZVRSilentLogin::sessionRefused(const QString &refused, QObject *context,
                                    std::function<void(bool renewed)> done) {
    if (m_running) {
        // One re-login at a time; a call refused with another session is looked at again when
        // it has ended.
        m_waiting.append({refused, context, std::move(done)});
        return;
    }
    const QString stored = storedSession();
    if (stored.isEmpty() || stored != refused) {
        // Nobody is signed in, or the session was renewed meanwhile: the call goes again with it.
        answerLater(context, std::move(done), !stored.isEmpty());
        return;
    }
    m_running = true;
    m_refused = refused;
    // The first caller waits in the list too, so `end` answers it with the others.
    m_waiting.append({refused, context, std::move(done)});
    ZVRAccountKeeper::readReloginCredentials(
        this, [this](std::optional<QPair<QString, QString>> credentials) {
            if (!credentials) {
                lapse();
                return;
            }
            send(credentials->first, credentials->second);
        });
}

void ZVRSilentLogin::send(const QString &email, const QString &password) {
    auto *call = new ZVRServiceCall<ZVRLoginService, ZVRUserInfo>(this);
    // The outcome starts as `RequestFailed`, so if neither callback runs before `onEnd`, the
    // attempt counts as not having reached the service.
    auto outcome = std::make_shared<ZVRErrorCode>(ZVRErrorCode::RequestFailed);
    auto session = std::make_shared<QString>();
    call->onSuccess = [outcome, session](const std::shared_ptr<ZVRUserInfo> &reply) {
        *outcome = reply->errorCode;
        *session = reply->sessionId;
    };
    call->onFailure = [outcome](const std::shared_ptr<ZVRUserInfo> &reply) {
        *outcome = reply->errorCode;
    };
    call->onEnd = [this, outcome, session] {
        // A success reply with an empty session id falls through to `lapse`, not to `end(false)`.
        if (*outcome == ZVRErrorCode::Success && !session->isEmpty()) {
            // Only over the refused session: a sign-in made meanwhile stays.
            if (storedSession() == m_refused) {
                auto &defaults = platform::UserDefaults::standard();
                defaults.setObject(ZVRAccountKeeper::SessionIDKey, *session);
                defaults.synchronize();
            }
            end(true);
        } else if (*outcome == ZVRErrorCode::RequestFailed) {
            // The web service was not reached: the account stays signed in for a later try.
            ZVRLOG(QStringLiteral("the re-login did not reach the web service"));
            end(false);
        } else {
            lapse();
        }
    };
    call->service()->getLoginByEmail(email, password);
    call->watchEnd();
}

void ZVRSilentLogin::lapse() {
    // This check also covers the path where credentials were missing: a session stored in the
    // meantime is not signed out.
    if (storedSession() != m_refused) {
        // Signed in anew (or out) meanwhile: nothing lapsed.
        end(!storedSession().isEmpty());
        return;
    }
    ZVRLOG(QStringLiteral("the sign-in lapsed and cannot be renewed: signed out"));
    ZVRAccountKeeper::signOut();
    ZVRAlertUtil::showAlertView(
        QStringLiteral("提示"), LapsedMessage, this,
        [](int index) {
            if (index == 1)
                platform::NotificationCenter::defaultCenter().post(
                    QStringLiteral("ShowLoginViewEvent"));
        },
        QStringLiteral("取消"), QStringLiteral("登录"));
    emit lapsed();
    end(false);
}

void ZVRSilentLogin::end(bool renewed) {
    // State is cleared before the loop. A waiter with another session then finds the road idle and
    // can start a new re-login; any later waiters in this loop queue behind that one.
    const QString refused = std::exchange(m_refused, {});
    m_running = false;
    const QList<Waiter> waiting = std::exchange(m_waiting, {});
    for (const Waiter &w : waiting) {
        if (w.refused == refused)
            answerLater(w.context, w.done, renewed);
        else if (w.context)
            sessionRefused(w.refused, w.context, w.done);
    }
    // `finished` is emitted only after every waiter has been answered or passed on.
    emit finished(renewed);
}
