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
#include <QSet>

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

// A span of a book the web service knows: one without a server id (the sample book) is neither
// kept nor sent.
bool isSpanOfServerBook(const QVariant &v) {
    return isSpan(v) && v.toMap().value(QStringLiteral("bookId")).toLongLong() > 0;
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
    if (isSpanOfServerBook(open))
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
    if (bookServerId <= 0)
        return;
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
    if (!closeSpan() || bookServerId <= 0)
        return;
    QVariantList stored = storedSpans();
    stored.append(spanRecord(language, bookServerId));
    storeSpans(stored);
}

// One upload: its batches, each a call of its own.
struct ZVRReadingTime::Upload {
    int calls = 0;
    bool confirmed = true;
};

void ZVRReadingTime::UploadExperience(int language, qint64 bookServerId) {
    m_experiences.clear();
    QVariantList stored = storedSpans();
    // Spans of a book without a server id, kept by an earlier version, can never be accepted.
    const qsizetype before = stored.size();
    stored.removeIf([](const QVariant &v) { return isSpan(v) && !isSpanOfServerBook(v); });
    const bool add = !m_startTime.isEmpty() && bookServerId > 0;
    if (add)
        stored.append(spanRecord(language, bookServerId));
    // On disk before anything is sent: a program killed now loses no span.
    if (add || stored.size() != before)
        storeSpans(stored);
    const QVariantMap refused = platform::UserDefaults::standard().dictionaryForKey(RefusalsKey);
    QStringList onTheWay = m_onTheWay;
    QVariantList fresh;
    QList<QVariantList> batches;
    for (const QVariant &v : std::as_const(stored)) {
        if (!isSpan(v))
            continue;
        const QString key = spanKey(v);
        if (onTheWay.removeOne(key))
            continue; // carried by an upload that has not ended
        const int refusals = refused.value(key).toInt();
        if (refusals >= kMaxRefusals)
            continue; // given up: kept on disk, no longer sent
        m_experiences.append(v);
        // A span refused before goes on its own, so it cannot hold back the others.
        if (refusals > 0)
            batches.append(QVariantList{v});
        else
            fresh.append(v);
    }
    if (!fresh.isEmpty())
        batches.prepend(fresh);
    if (batches.isEmpty())
        return;
    auto upload = std::make_shared<Upload>();
    upload->calls = int(batches.size());
    ++m_running;
    for (const QVariantList &batch : std::as_const(batches))
        send(batch, upload);
}

void ZVRReadingTime::send(const QVariantList &spans, const std::shared_ptr<Upload> &upload) {
    QJsonArray list;
    QStringList keys;
    for (const QVariant &v : spans) {
        list.append(QJsonObject::fromVariantMap(v.toMap()));
        keys.append(spanKey(v));
    }
    m_onTheWay += keys;

    auto record = std::make_shared<ZVRExperienceReq>();
    record->acountId = platform::UserDefaults::standard().stringForKey(QStringLiteral("accountID"));
    record->experiences = list;

    auto *call = new ZVRServiceCall<ZVRExperienceService, ZVRExperienceResp>(this);
    auto confirmed = std::make_shared<bool>(false);
    auto failed = std::make_shared<bool>(false);
    call->onSuccess = [this, keys, confirmed](const std::shared_ptr<ZVRExperienceResp> &) {
        *confirmed = true;
        confirm(keys);
    };
    // A transport failure, or a lapsed session that could not be renewed.
    call->onFailure = [failed](const std::shared_ptr<ZVRExperienceResp> &) { *failed = true; };
    call->onEnd = [this, keys, confirmed, failed, upload] {
        for (const QString &k : keys)
            m_onTheWay.removeOne(k);
        // Answered with another code: the reading record refused the batch.
        if (!*confirmed && !*failed)
            countRefusal(keys);
        upload->confirmed = upload->confirmed && *confirmed;
        if (--upload->calls > 0)
            return;
        --m_running;
        emit uploadEnded(upload->confirmed);
    };
    call->service()->SendExperience(record);
    call->watchEnd();
}

int ZVRReadingTime::refusalsOf(const QVariant &span) {
    return platform::UserDefaults::standard()
        .dictionaryForKey(RefusalsKey)
        .value(spanKey(span))
        .toInt();
}

QVariantList ZVRReadingTime::givenUpSpans() {
    QVariantList out;
    for (const QVariant &v : storedSpans())
        if (isSpan(v) && refusalsOf(v) >= kMaxRefusals)
            out.append(v);
    return out;
}

namespace {

// Keeps the refusal counts of the stored spans only (a confirmed span's count goes with it).
void storeSpanRefusals(QVariantMap counts) {
    QSet<QString> stored;
    for (const QVariant &v : ZVRReadingTime::storedSpans())
        if (isSpan(v))
            stored.insert(spanKey(v));
    for (auto it = counts.begin(); it != counts.end();)
        it = stored.contains(it.key()) ? std::next(it) : counts.erase(it);
    auto &defaults = platform::UserDefaults::standard();
    if (counts.isEmpty())
        defaults.removeObjectForKey(ZVRReadingTime::RefusalsKey);
    else
        defaults.setObject(ZVRReadingTime::RefusalsKey, counts);
    defaults.synchronize();
}

} // namespace

void ZVRReadingTime::countRefusal(const QStringList &keys) {
    QVariantMap counts = platform::UserDefaults::standard().dictionaryForKey(RefusalsKey);
    for (const QString &key : QSet<QString>(keys.cbegin(), keys.cend()))
        counts.insert(key, counts.value(key).toInt() + 1);
    storeSpanRefusals(counts);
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
    const auto &defaults = platform::UserDefaults::standard();
    if (defaults.hasKey(RefusalsKey))
        storeSpanRefusals(defaults.dictionaryForKey(RefusalsKey));
}
