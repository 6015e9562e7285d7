#include "Logic/Reading/ZVRReadingTime.h"

#include "Logic/Reading/ZVRNoteRules.h"
#include "Logic/Reading/ZVRServiceCall.h"
#include "Models/Requests/ZVRExperienceReq.h"
#include "Models/Requests/ZVRExperienceResp.h"
#include "Platform/UserDefaults.h"
#include "Services/ZVRExperienceService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The identity of a span: its JSON text (keys sorted, numbers written alike however they were
// kept).
QString spanKey(const QVariant &span) {
    return QString::fromUtf8(
        QJsonDocument(QJsonObject::fromVariantMap(span.toMap())).toJson(QJsonDocument::Compact));
}

bool isSpan(const QVariant &v) {
    return v.canConvert<QVariantMap>() && !v.toMap().isEmpty();
}

void storeSpans(const QVariantList &spans) {
    auto &defaults = platform::UserDefaults::standard();
    if (spans.isEmpty())
        defaults.removeObjectForKey(ZVRReadingTime::ExperiencesKey);
    else
        defaults.setObject(ZVRReadingTime::ExperiencesKey, spans);
    defaults.synchronize();
}

} // namespace

ZVRReadingTime::ZVRReadingTime(QObject *parent)
    : QObject(parent), m_now([] { return QDateTime::currentDateTime(); }) {
    m_refresh.setInterval(kOpenSpanRefreshMs);
    connect(&m_refresh, &platform::Timer::timeout, this,
            [this] { keepOpenSpan(m_openLanguage, m_openBook); });
}

ZVRReadingTime::~ZVRReadingTime() = default;

void ZVRReadingTime::setClock(std::function<QDateTime()> now) {
    m_now = std::move(now);
}

QString ZVRReadingTime::now() const {
    return ZVRNoteRules::timeText(m_now());
}

QVariantList ZVRReadingTime::storedSpans() {
    return platform::UserDefaults::standard().arrayForKey(ExperiencesKey);
}

void ZVRReadingTime::recoverOpenSpan() {
    auto &defaults = platform::UserDefaults::standard();
    const QVariant open = defaults.objectForKey(OpenExperienceKey);
    if (!open.isValid())
        return;
    QVariantList stored = storedSpans();
    if (isSpan(open))
        stored.append(open.toMap());
    defaults.removeObjectForKey(OpenExperienceKey);
    storeSpans(stored);
}

void ZVRReadingTime::StartTime() {
    recoverOpenSpan();
    m_startTime = now();
    m_open = true;
    m_refresh.stop();
}

void ZVRReadingTime::measureToNow() {
    m_endTime = now();
    const auto start = ZVRNoteRules::parseTime(m_startTime);
    const auto end = ZVRNoteRules::parseTime(m_endTime);
    // A clock set back gives no negative reading time.
    m_readingLong = start && end ? int(std::max<qint64>(0, start->secsTo(*end))) : 0;
}

QVariantMap ZVRReadingTime::spanRecord(int language, qint64 bookServerId) const {
    QVariantMap span;
    span.insert(QStringLiteral("startTime"), m_startTime);
    span.insert(QStringLiteral("endTime"), m_endTime);
    span.insert(QStringLiteral("readingLong"), m_readingLong);
    span.insert(QStringLiteral("language"), language);
    span.insert(QStringLiteral("bookId"), bookServerId);
    return span;
}

void ZVRReadingTime::keepOpenSpan(int language, qint64 bookServerId) {
    if (!m_open)
        return;
    m_openLanguage = language;
    m_openBook = bookServerId;
    measureToNow();
    auto &defaults = platform::UserDefaults::standard();
    defaults.setObject(OpenExperienceKey, spanRecord(language, bookServerId));
    defaults.synchronize();
    m_refresh.start();
}

bool ZVRReadingTime::closeSpan() {
    if (!m_open)
        return false;
    m_open = false;
    m_refresh.stop();
    measureToNow();
    // The span is no longer open: it is written with the finished ones, in one write.
    platform::UserDefaults::standard().removeObjectForKey(OpenExperienceKey);
    return true;
}

void ZVRReadingTime::StopTime(int language, qint64 bookServerId) {
    if (closeSpan())
        UploadExperience(language, bookServerId);
}

void ZVRReadingTime::recordSpan(int language, qint64 bookServerId) {
    if (!closeSpan())
        return;
    QVariantList stored = storedSpans();
    stored.append(spanRecord(language, bookServerId));
    storeSpans(stored);
}

void ZVRReadingTime::UploadExperience(int language, qint64 bookServerId) {
    m_experiences.clear();
    QVariantList stored = storedSpans();
    if (!m_startTime.isEmpty()) {
        stored.append(spanRecord(language, bookServerId));
        // On disk before anything is sent: a program killed now loses no span.
        storeSpans(stored);
    }
    QStringList onTheWay = m_onTheWay;
    for (const QVariant &v : std::as_const(stored)) {
        if (!isSpan(v))
            continue;
        if (onTheWay.removeOne(spanKey(v)))
            continue; // carried by an upload that has not ended
        m_experiences.append(v);
    }
    if (!m_experiences.isEmpty())
        send(m_experiences);
}

void ZVRReadingTime::send(const QVariantList &spans) {
    QJsonArray list;
    QStringList keys;
    for (const QVariant &v : spans) {
        list.append(QJsonObject::fromVariantMap(v.toMap()));
        keys.append(spanKey(v));
    }
    m_onTheWay += keys;
    ++m_running;

    auto record = std::make_shared<ZVRExperienceReq>();
    record->acountId = platform::UserDefaults::standard().stringForKey(QStringLiteral("accountID"));
    record->experiences = list;

    auto *call = new ZVRServiceCall<ZVRExperienceService, ZVRExperienceResp>(this);
    auto confirmed = std::make_shared<bool>(false);
    call->onSuccess = [this, keys, confirmed](const std::shared_ptr<ZVRExperienceResp> &) {
        *confirmed = true;
        confirm(keys);
    };
    call->onEnd = [this, keys, confirmed] {
        for (const QString &k : keys)
            m_onTheWay.removeOne(k);
        --m_running;
        emit uploadEnded(*confirmed);
    };
    call->service()->SendExperience(record);
    call->watchEnd();
}

void ZVRReadingTime::confirm(const QStringList &keys) {
    QStringList accepted = keys;
    QVariantList kept;
    for (const QVariant &v : storedSpans()) {
        if (isSpan(v) && accepted.removeOne(spanKey(v)))
            continue;
        kept.append(v);
    }
    storeSpans(kept);
}
