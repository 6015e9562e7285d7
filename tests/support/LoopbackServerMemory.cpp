// The loopback web service's memory across starts (zvr-testserver --state-dir): what its calls
// changed, kept in one file of a private folder and read back at the next start.

#include "support/LoopbackServer.h"
#include "support/LoopbackServerState.h"

#include "Platform/Folders.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zvrtest {

namespace {

// Written into each state file. restoreMemory refuses a file with any other version, and a missing
// version reads as 0, so a change to the layout below needs this raised.
constexpr int kStateVersion = 1;
const QString kStateFile = QStringLiteral("state.json");
const QString kLockFile = QStringLiteral("lock");

// A map keyed by numbers as a JSON object keyed by their decimal texts, and back.
template <typename V, typename F> QJsonObject byNumber(const QMap<qint64, V> &map, F valueOf) {
    QJsonObject o;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        o.insert(QString::number(it.key()), valueOf(it.value()));
    return o;
}

// Fails when the value is not an object or when any key is not a whole number: "12" passes, but
// "x" and "1.5" do not. Entries read before a bad key are already in out, so the caller has to
// throw the result away on false.
template <typename V, typename F>
bool fromNumberKeys(const QJsonValue &value, QMap<qint64, V> &out, F read) {
    if (!value.isObject())
        return false;
    const QJsonObject o = value.toObject();
    for (auto it = o.begin(); it != o.end(); ++it) {
        bool ok = false;
        const qint64 key = it.key().toLongLong(&ok);
        if (!ok)
            return false;
        out.insert(key, read(it.value()));
    }
    return true;
}

QJsonArray objectList(const QList<QJsonObject> &list) {
    QJsonArray a;
    for (const QJsonObject &o : list)
        a.append(o);
    return a;
}

// A value that is not an array gives an empty list, and elements that are not objects become empty
// objects.
QList<QJsonObject> objectsOf(const QJsonValue &value) {
    QList<QJsonObject> out;
    for (const QJsonValue &v : value.toArray())
        out.append(v.toObject());
    return out;
}

QJsonObject textMap(const QMap<QString, QString> &map) {
    QJsonObject o;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// Values that are not strings become empty strings.
QMap<QString, QString> textMapOf(const QJsonValue &value) {
    QMap<QString, QString> out;
    const QJsonObject o = value.toObject();
    for (auto it = o.begin(); it != o.end(); ++it)
        out.insert(it.key(), it.value().toString());
    return out;
}

} // namespace

// Writes only what the service's calls change: accounts, sessions, ownership, records, orders and
// id counters. Books, catalogues, archives and the other test setup are left out and come from the
// test again at each start. The text is deterministic for a given state, which lets
// saveStateLocked skip a write when nothing has changed. Ids are written as JSON doubles, which
// hold whole numbers exactly up to 2^53.
QByteArray LoopbackServer::State::memoryText() const {
    QJsonArray accountList;
    for (const Account &a : accounts)
        accountList.append(QJsonObject{{"id", a.id},
                                       {"email", a.email},
                                       {"passwordMd5", a.passwordMd5},
                                       {"nickname", a.nickname},
                                       {"source", a.source},
                                       {"userId", a.userId}});
    QJsonObject ownedBooks, states, noteLists, experienceLists, infos;
    for (auto it = owned.cbegin(); it != owned.cend(); ++it) {
        // Set iteration order is arbitrary; sorting keeps the same ownership producing the same
        // text.
        QList<qint64> ids = it.value().values();
        std::sort(ids.begin(), ids.end());
        QJsonArray list;
        for (qint64 id : ids)
            list.append(double(id));
        ownedBooks.insert(it.key(), list);
    }
    auto same = [](const QJsonObject &o) { return o; };
    for (auto it = readingStates.cbegin(); it != readingStates.cend(); ++it)
        states.insert(it.key(), byNumber(it.value(), same));
    for (auto it = notes.cbegin(); it != notes.cend(); ++it)
        noteLists.insert(it.key(), byNumber(it.value(), same));
    for (auto it = experiences.cbegin(); it != experiences.cend(); ++it)
        experienceLists.insert(it.key(), objectList(it.value()));
    for (auto it = experienceInfo.cbegin(); it != experienceInfo.cend(); ++it)
        infos.insert(it.key(), it.value());
    QJsonObject orderMap;
    for (auto it = orders.cbegin(); it != orders.cend(); ++it)
        orderMap.insert(it.key(), it.value());
    const QJsonObject root{{"version", kStateVersion},
                           {"next", QJsonObject{{"account", double(nextAccountId)},
                                                {"note", double(nextNoteId)},
                                                {"order", double(nextOrderId)},
                                                {"review", double(nextReviewId)},
                                                {"session", double(nextSession)}}},
                           {"accounts", accountList},
                           {"sessions", textMap(sessions)},
                           {"owned", ownedBooks},
                           {"readingStates", states},
                           {"notes", noteLists},
                           {"experiences", experienceLists},
                           {"experienceInfo", infos},
                           {"reviews", byNumber(reviews, objectList)},
                           {"reviewUploads", objectList(reviewUploads)},
                           {"orders", orderMap},
                           {"orderIds", QJsonArray::fromStringList(orderIds)},
                           {"usedTransactions", textMap(usedTransactions)},
                           {"originalOwners", textMap(originalOwners)}};
    // Indented so a person can read the file; saving compares the whole text, so the layout has to
    // stay stable.
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// Everything is parsed into locals first and members are assigned only at the end, so a refused
// file leaves the current state as it was. Fields missing from a readable file empty the matching
// members rather than keeping them.
bool LoopbackServer::State::restoreMemory(const QByteArray &text, QString *error) {
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &parse);
    const QJsonObject root = doc.object();
    if (parse.error != QJsonParseError::NoError || !doc.isObject() ||
        root.value("version").toInt() != kStateVersion) {
        if (error)
            *error = QStringLiteral("the state is not a state of this service");
        return false;
    }
    const QJsonObject next = root.value("next").toObject();
    QMap<QString, Account> readAccounts;
    for (const QJsonObject &o : objectsOf(root.value("accounts"))) {
        Account a;
        a.id = o.value("id").toString();
        a.email = o.value("email").toString();
        a.passwordMd5 = o.value("passwordMd5").toString();
        a.nickname = o.value("nickname").toString();
        a.source = o.value("source").toString();
        a.userId = o.value("userId").toString();
        // Accounts without an id are dropped, since the id is their key.
        if (a.id.isEmpty())
            continue;
        readAccounts.insert(a.id, a);
    }
    QMap<QString, QSet<qint64>> readOwned;
    const QJsonObject ownedObject = root.value("owned").toObject();
    for (auto it = ownedObject.begin(); it != ownedObject.end(); ++it)
        for (const QJsonValue &v : it.value().toArray())
            readOwned[it.key()].insert(qint64(v.toDouble()));
    auto object = [](const QJsonValue &v) { return v.toObject(); };
    QMap<QString, QMap<qint64, QJsonObject>> readStates, readNotes;
    const QJsonObject statesObject = root.value("readingStates").toObject();
    const QJsonObject notesObject = root.value("notes").toObject();
    // ok is kept on the right of each && so every map is still read after a failure; the failure
    // is reported once for all of them.
    bool ok = true;
    for (auto it = statesObject.begin(); it != statesObject.end(); ++it)
        ok = fromNumberKeys(it.value(), readStates[it.key()], object) && ok;
    for (auto it = notesObject.begin(); it != notesObject.end(); ++it)
        ok = fromNumberKeys(it.value(), readNotes[it.key()], object) && ok;
    QMap<qint64, QList<QJsonObject>> readReviews;
    // A missing or non-object "reviews" fails fromNumberKeys, so a file without it is refused with
    // the keys error.
    ok = fromNumberKeys(root.value("reviews"), readReviews, objectsOf) && ok;
    if (!ok) {
        if (error)
            *error = QStringLiteral("the state has keys that are not ids");
        return false;
    }
    QMap<QString, QList<QJsonObject>> readExperiences;
    const QJsonObject experienceObject = root.value("experiences").toObject();
    for (auto it = experienceObject.begin(); it != experienceObject.end(); ++it)
        readExperiences.insert(it.key(), objectsOf(it.value()));
    QMap<QString, QJsonObject> readInfos;
    const QJsonObject infoObject = root.value("experienceInfo").toObject();
    for (auto it = infoObject.begin(); it != infoObject.end(); ++it)
        readInfos.insert(it.key(), it.value().toObject());
    QMap<QString, QJsonObject> readOrders;
    const QJsonObject orderObject = root.value("orders").toObject();
    for (auto it = orderObject.begin(); it != orderObject.end(); ++it)
        readOrders.insert(it.key(), it.value().toObject());

    // Counters never go back: an id handed out before is never handed out again.
    nextAccountId = std::max(nextAccountId, qint64(next.value("account").toDouble()));
    nextNoteId = std::max(nextNoteId, qint64(next.value("note").toDouble()));
    nextOrderId = std::max(nextOrderId, qint64(next.value("order").toDouble()));
    nextReviewId = std::max(nextReviewId, qint64(next.value("review").toDouble()));
    nextSession = std::max(nextSession, qint64(next.value("session").toDouble()));
    // Members are replaced whole, not merged with what was set up before the call.
    accounts = readAccounts;
    sessions = textMapOf(root.value("sessions"));
    owned = readOwned;
    readingStates = readStates;
    notes = readNotes;
    experiences = readExperiences;
    experienceInfo = readInfos;
    reviews = readReviews;
    reviewUploads = objectsOf(root.value("reviewUploads"));
    orders = readOrders;
    orderIds.clear();
    for (const QJsonValue &v : root.value("orderIds").toArray())
        orderIds.append(v.toString());
    usedTransactions = textMapOf(root.value("usedTransactions"));
    originalOwners = textMapOf(root.value("originalOwners"));
    return true;
}

// Steps run in order: make the folder owner-only, take the lock, read the state, then write it
// back. Merging into memory before saving means the file afterwards holds the restored state. The
// lock is retried every 50 ms until lockWaitMs runs out; with 0 there is a single try. On success
// the folder stays locked until another folder replaces it.
bool LoopbackServer::setStateFolder(const QString &folder, QString *error, int lockWaitMs) {
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QString path = QDir(folder).absolutePath();
    if (!platform::Folders::ensure(path) ||
        !QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ExeOwner))
        return fail(QStringLiteral("the state folder %1 cannot be made").arg(path));
    // One service per folder: two would hand out the same ids and overwrite each other.
    const QByteArray lockPath = QDir(path).filePath(kLockFile).toLocal8Bit();
    // O_CLOEXEC keeps child processes from inheriting the descriptor and, with it, the flock held
    // through it.
    const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail(QStringLiteral("the state folder %1 cannot be locked").arg(path));
    // A service ending (its program gone) may still hold it for a moment.
    QDeadlineTimer lockWait(lockWaitMs);
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (lockWait.hasExpired()) {
            ::close(fd);
            return fail(QStringLiteral("another service uses the state folder %1").arg(path));
        }
        QThread::msleep(50);
    }
    const QString stateFile = QDir(path).filePath(kStateFile);
    // Closing the descriptor releases the flock, so a failed read frees the folder for another
    // service.
    auto unlockAndFail = [&](const QString &why) {
        ::close(fd);
        return fail(why);
    };
    // m_mutex is taken only after the folder lock, so waiting for another service does not block
    // this server's other calls.
    std::lock_guard lock(m_mutex);
    QFile file(stateFile);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            return unlockAndFail(QStringLiteral("the state %1 cannot be read").arg(stateFile));
        // A state that does not read is left as it is for a person to look at: nothing is
        // written over it.
        QString why;
        if (!m_state->restoreMemory(file.readAll(), &why))
            return unlockAndFail(QStringLiteral("%1: %2").arg(stateFile, why));
    }
    // Switching folders releases the lock on the previous one.
    if (m_stateLock >= 0)
        ::close(m_stateLock);
    m_stateLock = fd;
    m_stateFile = stateFile;
    // Clearing the remembered text forces the next save to write, even when the text matches what
    // was last written elsewhere.
    m_savedState.clear();
    // When no state file existed yet, this creates it from the current state.
    if (!saveStateLocked())
        return fail(QStringLiteral("the state %1 cannot be written").arg(stateFile));
    return true;
}

QString LoopbackServer::stateFolder() const {
    std::lock_guard lock(m_mutex);
    return m_stateFile.isEmpty() ? QString() : QFileInfo(m_stateFile).absolutePath();
}

// Public entry point; saveStateLocked expects the caller to hold m_mutex already.
bool LoopbackServer::saveState() {
    std::lock_guard lock(m_mutex);
    return saveStateLocked();
}

// Returns true without writing when no folder has been set or when the text equals the last text
// written.
bool LoopbackServer::saveStateLocked() {
    if (m_stateFile.isEmpty())
        return true;
    const QByteArray text = m_state->memoryText();
    if (text == m_savedState)
        return true;
    // A new file beside the old one, renamed over it: a service killed meanwhile leaves the
    // previous state whole.
    if (!platform::Folders::writeFileAtomically(m_stateFile, text, true))
        return false;
    // The text is remembered only after a successful write, so a failed write is tried again at
    // the next save.
    m_savedState = text;
    return true;
}

} // namespace zvrtest
