/*
 * Keeps one lazily made PushNotifications instance and this installation's device token.
 * deviceToken() serves the token from memory; failing that, from the hex file in the documents
 * folder when it decodes to exactly 32 bytes; failing that, it draws 32 new random bytes and
 * writes them there. registerForRemoteNotifications queues the token lookup, so its signal always
 * comes after the call returns. receiveRemoteNotification logs the payload and re-emits it
 * unchanged.
 */
#include "Platform/PushNotifications.h"

#include "Platform/Folders.h"
#include "Platform/Log.h"

#include <QFile>
#include <QMetaObject>
#include <QRandomGenerator>

namespace platform {

namespace {
// Owned here so reset() can destroy the instance; the next shared() builds a fresh one, which
// reads the token file again.
std::unique_ptr<PushNotifications> &pushInstance() {
    static std::unique_ptr<PushNotifications> s;
    return s;
}
// Token length in bytes; the file holds it as 64 hex characters.
constexpr int kTokenBytes = 32;
} // namespace

PushNotifications &PushNotifications::shared() {
    auto &s = pushInstance();
    if (!s)
        s.reset(new PushNotifications());
    return *s;
}

void PushNotifications::reset() {
    pushInstance().reset();
}

PushNotifications::PushNotifications() = default;
PushNotifications::~PushNotifications() = default;

QString PushNotifications::tokenPath() {
    return Folders::documents() + QStringLiteral("/push-token");
}

QByteArray PushNotifications::deviceToken() {
    if (!m_token.isEmpty())
        return m_token;
    QFile file(tokenPath());
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray stored = QByteArray::fromHex(file.readAll().trimmed());
        // A stored token of any other length is ignored, and a new one replaces it in the file.
        if (stored.size() == kTokenBytes) {
            m_token = stored;
            return m_token;
        }
    }
    QByteArray token(kTokenBytes, Qt::Uninitialized);
    for (int i = 0; i < kTokenBytes; ++i)
        token[i] = char(QRandomGenerator::system()->bounded(256));
    // When the folder or file cannot be written, the new token is not kept in memory either: the
    // call returns empty, and the next call draws and tries again.
    if (!Folders::ensure(Folders::documents()) ||
        !Folders::writeFileAtomically(tokenPath(), token.toHex(), true))
        return QByteArray();
    m_token = token;
    return m_token;
}

QString PushNotifications::tokenText(const QByteArray &token) {
    // Each byte becomes two lower-case hex characters.
    return QString::fromLatin1(token.toHex());
}

void PushNotifications::registerForRemoteNotifications(int types) {
    // Stored before the lookup, so registeredTypes reflects the last request even when
    // registration fails.
    m_types = types;
    // Queued with this object as context, so the lookup is dropped if reset() destroys the
    // instance before it runs.
    QMetaObject::invokeMethod(
        this,
        [this] {
            const QByteArray token = deviceToken();
            if (token.isEmpty())
                emit didFailToRegisterForRemoteNotifications(
                    QStringLiteral("the installation's token cannot be kept"));
            else
                emit didRegisterForRemoteNotifications(token);
        },
        Qt::QueuedConnection);
}

void PushNotifications::receiveRemoteNotification(const QVariantMap &payload) {
    ZVRLOG(QStringLiteral("remote notification received"));
    emit didReceiveRemoteNotification(payload);
}

} // namespace platform
