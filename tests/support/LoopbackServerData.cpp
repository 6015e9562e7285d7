// The state a test sets up or reads back: accounts, books, catalogue, stored records.

#include "support/LoopbackServer.h"
#include "support/LoopbackServerState.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QJsonDocument>

namespace zvrtest {

// Ids come from the nextAccountId counter written as decimal text, so with the counter at 3 the
// account gets "3" and the counter moves to 4. The password is kept only as the lowercase hex MD5
// of its UTF-8 bytes. The source is left empty, which makes the account findable by
// accountIdForEmail. An email already in use is not checked: a second account with it is added
// beside the first.
QString LoopbackServer::addAccount(const QString &email, const QString &password,
                                   const QString &nickname) {
    std::lock_guard lock(m_mutex);
    State::Account a;
    a.id = QString::number(m_state->nextAccountId++);
    a.email = email;
    a.passwordMd5 = QString::fromLatin1(
        QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Md5).toHex());
    a.nickname = nickname;
    m_state->accounts.insert(a.id, a);
    return a.id;
}

// Accounts with a non-empty source are skipped. Among accounts sharing an email, the first match
// in the accounts map's text key order wins, so "10" is found before "9". Returns an empty string
// when nothing matches.
QString LoopbackServer::accountIdForEmail(const QString &email) const {
    std::lock_guard lock(m_mutex);
    for (const State::Account &a : std::as_const(m_state->accounts))
        if (a.source.isEmpty() && a.email.compare(email, Qt::CaseInsensitive) == 0)
            return a.id;
    return {};
}

QString LoopbackServer::createSession(const QString &accountId) {
    std::lock_guard lock(m_mutex);
    return m_state->newSession(accountId);
}

// Once removed, isSessionLive reports false for that id; an unknown id changes nothing.
void LoopbackServer::expireSession(const QString &sessionId) {
    std::lock_guard lock(m_mutex);
    m_state->sessions.remove(sessionId);
}

void LoopbackServer::expireAllSessions() {
    std::lock_guard lock(m_mutex);
    m_state->sessions.clear();
}

bool LoopbackServer::isSessionLive(const QString &sessionId) const {
    std::lock_guard lock(m_mutex);
    return m_state->sessions.contains(sessionId);
}

void LoopbackServer::addBook(const ServerBook &book) {
    std::lock_guard lock(m_mutex);
    m_state->books.insert(book.id, book);
}

// A missing id yields a default-constructed ServerBook, so callers that must tell the two apart
// ask hasBook first.
ServerBook LoopbackServer::book(qint64 id) const {
    std::lock_guard lock(m_mutex);
    return m_state->books.value(id);
}

bool LoopbackServer::hasBook(qint64 id) const {
    std::lock_guard lock(m_mutex);
    return m_state->books.contains(id);
}

QList<qint64> LoopbackServer::bookIds() const {
    std::lock_guard lock(m_mutex);
    return m_state->books.keys();
}

// Bytes are stored with an empty file path, so bookArchive answers these bytes rather than reading
// a file.
void LoopbackServer::setBookArchive(qint64 bookId, const QByteArray &archive, int type) {
    std::lock_guard lock(m_mutex);
    m_state->setArchive(bookId, type, archive, {});
}

void LoopbackServer::setBookArchiveFile(qint64 bookId, const QString &path, int type) {
    std::lock_guard lock(m_mutex);
    m_state->setArchive(bookId, type, {}, path);
}

// A stored file path takes precedence over stored bytes, and the file is read again on each call,
// so later edits to it show. An unreadable file, or a book and type never set, gives an empty
// array.
QByteArray LoopbackServer::bookArchive(qint64 bookId, int type) const {
    std::lock_guard lock(m_mutex);
    const State::Archive a = m_state->archives.value({bookId, type});
    if (a.file.isEmpty())
        return a.bytes;
    QFile f(a.file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One pending archive is kept per book and type; a second call before it is used replaces the
// first.
void LoopbackServer::changeBookArchiveAfterNextDownload(qint64 bookId, const QByteArray &archive,
                                                        int type) {
    std::lock_guard lock(m_mutex);
    m_state->pendingArchives.insert({bookId, type}, archive);
}

void LoopbackServer::setDownloadContentType(const QByteArray &contentType) {
    std::lock_guard lock(m_mutex);
    m_state->downloadContentType = contentType;
}

QByteArray LoopbackServer::downloadContentType() const {
    std::lock_guard lock(m_mutex);
    return m_state->downloadContentType;
}

// Ownership is a set per account, so granting the same book twice has no further effect.
void LoopbackServer::grantBook(const QString &accountId, qint64 bookId) {
    std::lock_guard lock(m_mutex);
    m_state->owned[accountId].insert(bookId);
}

bool LoopbackServer::ownsBook(const QString &accountId, qint64 bookId) const {
    std::lock_guard lock(m_mutex);
    return m_state->owned.value(accountId).contains(bookId);
}

// Static and lock-free. Book 42 gives "zevrin.book.42", the form the purchase paths compare
// receipts against and split apart again to find the book.
QString LoopbackServer::productIdForBook(qint64 bookId) {
    return QStringLiteral("zevrin.book.%1").arg(bookId);
}

// Entries come back ordered by book id, since each account's states are keyed by it.
QList<QJsonObject> LoopbackServer::readingStates(const QString &accountId) const {
    std::lock_guard lock(m_mutex);
    return m_state->readingStates.value(accountId).values();
}

// The book id may arrive as a number or as text: 42 and "42" both key 42, while non-numeric text
// or a missing field keys 0. A second entry for the same book replaces the first.
void LoopbackServer::setReadingState(const QString &accountId, const QJsonObject &entry) {
    std::lock_guard lock(m_mutex);
    const QJsonValue id = entry.value("bookId");
    const qint64 bookId =
        id.isString() ? id.toString().toLongLong() : static_cast<qint64>(id.toDouble());
    m_state->readingStates[accountId][bookId] = entry;
}

// A negative bookId returns all of the account's notes, ordered by note id. The note's own bookId
// is read only as a number, so a note that stores it as text counts as book 0.
QList<QJsonObject> LoopbackServer::notes(const QString &accountId, qint64 bookId) const {
    std::lock_guard lock(m_mutex);
    QList<QJsonObject> out;
    for (const QJsonObject &n : m_state->notes.value(accountId))
        if (bookId < 0 || static_cast<qint64>(n.value("bookId").toDouble()) == bookId)
            out.append(n);
    return out;
}

// Any "id" already in the note is overwritten by the counter's value. "status" defaults to 1 only
// when the caller gave none.
qint64 LoopbackServer::addNote(const QString &accountId, const QJsonObject &note) {
    std::lock_guard lock(m_mutex);
    const qint64 id = m_state->nextNoteId++;
    QJsonObject n = note;
    n["id"] = id;
    if (!n.contains("status"))
        n["status"] = 1;
    m_state->notes[accountId][id] = n;
    return id;
}

QList<QJsonObject> LoopbackServer::experiences(const QString &accountId) const {
    std::lock_guard lock(m_mutex);
    return m_state->experiences.value(accountId);
}

void LoopbackServer::setExperienceInfo(const QString &accountId, const QJsonObject &info) {
    std::lock_guard lock(m_mutex);
    m_state->experienceInfo[accountId] = info;
}

// Review ids are the counter written as text, whereas note ids are stored as numbers.
void LoopbackServer::addReview(qint64 bookId, const QString &reviewer, const QString &title,
                               const QString &comment, const QString &commentTime) {
    std::lock_guard lock(m_mutex);
    m_state->reviews[bookId].append(
        QJsonObject{{"bookReviewId", QString::number(m_state->nextReviewId++)},
                    {"reviewer", reviewer},
                    {"commentTime", commentTime},
                    {"title", title},
                    {"comment", comment}});
}

QList<QJsonObject> LoopbackServer::reviews(qint64 bookId) const {
    std::lock_guard lock(m_mutex);
    return m_state->reviews.value(bookId);
}

// Catalogues are appended without a check for duplicates. answerCatalog lists them in the order
// they were added, and a parent id of 0 places a catalogue at the top level.
void LoopbackServer::addCatalog(int id, const QString &name, int parentId) {
    std::lock_guard lock(m_mutex);
    m_state->catalogs.append({id, name, parentId});
}

void LoopbackServer::setNode(qint64 nodeId, const QList<qint64> &bookIds) {
    std::lock_guard lock(m_mutex);
    m_state->nodes[nodeId] = bookIds;
}

void LoopbackServer::setHomeSections(const QString &name0, qint64 node0, const QString &name2,
                                     qint64 node2) {
    std::lock_guard lock(m_mutex);
    m_state->homeName0 = name0;
    m_state->homeNode0 = node0;
    m_state->homeName2 = name2;
    m_state->homeNode2 = node2;
}

void LoopbackServer::addTopic(qint64 nodeId, const QString &name, const QString &describe,
                              const QString &url) {
    std::lock_guard lock(m_mutex);
    m_state->topics.append(
        QJsonObject{{"id", nodeId}, {"url", url}, {"describe", describe}, {"name", name}});
}

void LoopbackServer::addBanner(int bannerId, const QString &title, const QString &bannerUrl,
                               int targetType, const QString &targetSource) {
    std::lock_guard lock(m_mutex);
    m_state->banners.append(QJsonObject{{"bannerId", bannerId},
                                        {"title", title},
                                        {"bannerUrl", bannerUrl},
                                        {"targetType", targetType},
                                        {"targetSource", targetSource}});
}

void LoopbackServer::setKeywords(const QStringList &keywords) {
    std::lock_guard lock(m_mutex);
    m_state->keywords = keywords;
}

void LoopbackServer::setVersionInfo(const QString &lastVersion, const QString &minimumVersion,
                                    const QString &description, const QString &downloadUrl) {
    std::lock_guard lock(m_mutex);
    m_state->versionInfo = QJsonObject{{"theLastVersion", lastVersion},
                                       {"minimumVersion", minimumVersion},
                                       {"descriptionInfo", description},
                                       {"downloadUrl", downloadUrl}};
}

// A second image under the same name replaces the first, along with its content type.
void LoopbackServer::setImage(const QString &name, const QByteArray &bytes,
                              const QByteArray &contentType) {
    std::lock_guard lock(m_mutex);
    m_state->images[name] = {bytes, contentType};
}

// While the key is empty, checkReceipt turns down every receipt, so no purchase or restore can
// succeed.
void LoopbackServer::setReceiptKey(const QByteArray &key) {
    std::lock_guard lock(m_mutex);
    m_state->receiptKey = key;
}

// Orders are returned in creation order through orderIds, because the orders map is keyed by id
// text. An id with no order behind it contributes an empty object.
QList<QJsonObject> LoopbackServer::orders() const {
    std::lock_guard lock(m_mutex);
    QList<QJsonObject> out;
    for (const QString &id : std::as_const(m_state->orderIds))
        out.append(m_state->orders.value(id));
    return out;
}

} // namespace zvrtest
