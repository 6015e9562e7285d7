/*
 * Holds the request logic of the loopback web service. answer() parses the body and refuses it
 * without a device token. It then maps the session id to an account and hands the path to
 * answerJson(). answerJson() runs one chain of path checks for accounts, reading states, notes,
 * reading records, books and listings, and passes categories, reviews and purchases to
 * answerCatalog, answerReviews and answerPurchase. Every handler reads and changes the same State
 * maps (accounts, sessions, books, owned, notes and others) and replies with objects started from
 * code(). decideDownload() and setArchive() serve archive downloads: the first decides whether a
 * download is allowed, and the second stores the bytes with the etag and Last-Modified value a
 * download reports.
 */
#include "support/LoopbackServerState.h"
#include "support/LoopbackJson.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace zvrtest {

namespace {

// The pattern used to parse each reading record's startTime. The review upload path uses the same
// layout for its default commentTime.
const QString TimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// Lets string and numeric ids compare as text: " 42 " gives "42", and 42.9 is truncated to "42".
// Any other JSON type gives an empty string, which callers treat as no id.
QString idText(const QJsonValue &v) {
    if (v.isString())
        return v.toString().trimmed();
    if (v.isDouble())
        return QString::number(static_cast<qint64>(v.toDouble()));
    return {};
}

// Registration accepts only a password already hashed by the client: exactly 32 lowercase hex
// digits. An uppercase digest is refused.
bool isLowerHexMd5(const QString &s) {
    static const QRegularExpression re(QStringLiteral("^[0-9a-f]{32}$"));
    return re.match(s).hasMatch();
}

// A 1-based page of a list; maximumSize <= 0 means to the end.
template <typename T> QList<T> page(const QList<T> &all, qint64 start, qint64 maximumSize) {
    // Worked example: with five items, start 4 and maximumSize 3, first is 3 and count is min(3,
    // 2) = 2, so items 4 and 5 come back. With start 6, first is 5, which is at least the size, so
    // the page is empty.
    const qint64 first = std::max<qint64>(start, 1) - 1;
    if (first >= all.size())
        return {};
    const qint64 count =
        maximumSize > 0 ? std::min<qint64>(maximumSize, all.size() - first) : all.size() - first;
    return all.mid(first, count);
}

// A success answer with one page of `all` under `listKey` and the full count as "total"; the
// page starts at the body's "start" (1-based) and holds at most its `sizeKey` entries.
QJsonObject pagedReply(const QList<QJsonObject> &all, const QJsonObject &body, const char *listKey,
                       const char *sizeKey = "maximumSize") {
    QJsonArray list;
    // The page size key is a parameter because the node listing names it "rows" rather than
    // "maximumSize".
    for (const QJsonObject &o : page(all, toId(body.value("start"), 1), toId(body.value(sizeKey))))
        list.append(o);
    QJsonObject r = code(0);
    r["total"] = all.size();
    r[listKey] = list;
    return r;
}

// Matches search words against one text made of the title, abstract, author and publisher fields.
// The fields are joined with newlines, so a phrase cannot match across two of them. Empty or blank
// words match every book. Without anyWord, the whole trimmed string must appear as one phrase,
// ignoring case.
bool matchesWords(const ServerBook &b, const QString &words, bool anyWord) {
    const QString haystack =
        QStringList{b.title, b.englishTitle, b.author, b.abstract, b.englishAbstract, b.publisher}
            .join(QLatin1Char('\n'));
    const QString w = words.trimmed();
    if (w.isEmpty())
        return true;
    if (!anyWord)
        return haystack.contains(w, Qt::CaseInsensitive);
    const QStringList parts =
        w.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    // A word matches if it appears as a whole, ignoring case. Otherwise one of its characters at
    // U+3400 or above matching on its own is enough, and that check is case-sensitive.
    for (const QString &p : parts) {
        if (haystack.contains(p, Qt::CaseInsensitive))
            return true;
        // Chinese words are not separated by spaces: any of their characters.
        for (const QChar c : p)
            if (c.unicode() >= 0x3400 && haystack.contains(c))
                return true;
    }
    return false;
}

// A book is free when its USD price is zero or less, or when it has a discount whose USD price is
// zero or less. The RMB prices are never consulted.
bool isFree(const ServerBook &b) {
    return b.priceUSD <= 0 || (b.discountType != 0 && b.discountPriceUSD <= 0);
}

} // namespace

// The session id is the uppercase MD5 hex of a random 64-bit number plus a running counter, so two
// calls never hash the same input. Old sessions of the account stay valid; each login only adds
// one more.
QString LoopbackServer::State::newSession(const QString &accountId) {
    const QByteArray random = QByteArray::number(QRandomGenerator::global()->generate64(), 16) +
                              QByteArray::number(nextSession++);
    const QString id =
        QString::fromLatin1(QCryptographicHash::hash(random, QCryptographicHash::Md5).toHex())
            .toUpper();
    sessions.insert(id, accountId);
    return id;
}

void LoopbackServer::State::setArchive(qint64 bookId, int type, const QByteArray &bytes,
                                       const QString &file) {
    // operator[] creates the archive entry on first use. Each call bumps its version, even when
    // the bytes are unchanged.
    Archive &a = archives[{bookId, type}];
    a.bytes = bytes;
    a.file = file;
    a.version += 1;
    // The version is part of the hash, so storing the same bytes again still gives a new etag, for
    // example "7-1-" followed by 16 hex digits for book 7, type 1.
    const QByteArray digest =
        QCryptographicHash::hash(bytes + file.toUtf8() + QByteArray::number(a.version),
                                 QCryptographicHash::Md5)
            .toHex()
            .left(16);
    a.etag =
        "\"" + QByteArray::number(bookId) + "-" + QByteArray::number(type) + "-" + digest + "\"";
    // One second per version, so that two changes in the same second still differ.
    const QDateTime t = QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC)
                            .addSecs(QDateTime::currentSecsSinceEpoch() % 100000000 + a.version);
    // The C locale keeps the weekday and month names in English whatever the system locale is.
    // This gives the usual HTTP date form ending in GMT.
    a.lastModified =
        QLocale::c().toString(t, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")).toLatin1() + " GMT";
}

// Builds the JSON record of a book as every book-returning path sends it. An empty thumbnailUrl
// falls back to a cover image under baseUrl, so book 12 gets baseUrl + "/images/cover12.png".
QJsonObject LoopbackServer::State::bookRecord(const ServerBook &b) const {
    QJsonObject o;
    o["bookId"] = b.id;
    o["title"] = b.title;
    o["author"] = b.author;
    o["bookAbstract"] = b.abstract;
    o["bookThumbnailURL"] = b.thumbnailUrl.isEmpty()
                                ? baseUrl + QStringLiteral("/images/cover%1.png").arg(b.id)
                                : b.thumbnailUrl;
    o["englishTitle"] = b.englishTitle;
    o["englishAbstract"] = b.englishAbstract;
    o["priceRMB"] = b.priceRMB;
    o["priceUSD"] = b.priceUSD;
    o["publisher"] = b.publisher;
    o["translator"] = b.translator;
    o["readableVersion"] = b.readableVersion;
    o["discountType"] = b.discountType;
    o["discountPriceRMB"] = b.discountPriceRMB;
    o["discountPriceUSD"] = b.discountPriceUSD;
    return o;
}

// Keeps the given order and any repeats, and drops ids that are unknown or withdrawn
// (withdrawnCode not 0).
QList<qint64> LoopbackServer::State::listedBooks(const QList<qint64> &ids) const {
    QList<qint64> out;
    for (qint64 id : ids)
        if (books.contains(id) && books[id].withdrawnCode == 0)
            out.append(id);
    return out;
}

// known starts true, and only the path dispatch can clear it. A body that is not a JSON object
// gives error 6. An empty or missing deviceToken gives error 1, and that check comes before any
// session lookup. An unknown session id yields an empty account, which answerJson receives as not
// live.
QJsonObject LoopbackServer::State::answer(const QString &path, const QByteArray &body,
                                          const QString &sessionId, bool &known) {
    known = true;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return code(6);
    const QJsonObject json = doc.object();
    if (json.value("deviceToken").toString().isEmpty())
        return code(1);
    const QString account = sessions.value(sessionId);
    return answerJson(path, json, account, !account.isEmpty(), known);
}

// The path checks run in order and the first match returns. A path no branch takes clears known
// and gives error 5.
QJsonObject LoopbackServer::State::answerJson(const QString &path, const QJsonObject &b,
                                              const QString &account, bool live, bool &known) {
    // Calls bound to an account: a live session, and a body account (when given) that is its.
    static const QSet<QString> accountCalls = {"/Congradient.svc/UplodadUserInfo",
                                               "/Congradient.svc/CongradientUserInfo",
                                               "/SaveService.svc/SaveBookMinutes",
                                               "/SearchService.svc/GetAllMinutesByBookId",
                                               "/ExperienceService.svc/SendExperienceList",
                                               "/ExperienceService.svc/GetExperienceInfo",
                                               "/BookReview.svc/UploadBookReview",
                                               "/PayService.svc/order",
                                               "/PayService.svc/IosPayResult",
                                               "/PayService.svc/IosRestore",
                                               "/Congradient.svc/GetBookBuy"};
    // For account-bound calls, no live session gives error 3. A body accountId that names another
    // account gives error 2. A missing accountId passes, and idText lets a numeric accountId
    // compare with the text id.
    if (accountCalls.contains(path)) {
        if (!live)
            return code(3);
        const QString bodyAccount = idText(b.value("accountId"));
        if (!bodyAccount.isEmpty() && bodyAccount != account)
            return code(2);
    }

    // ---------------- accounts ----------------
    if (path == "/AccountService.svc/Login") {
        const QString email = b.value("email").toString();
        if (email.isEmpty())
            return code(6);
        const QString password = b.value("password").toString();
        // Only email accounts (empty source) take part, and the email is compared ignoring case.
        // The password must equal the stored MD5 text exactly. A wrong password and an unknown
        // email both give error 2.
        for (const Account &a : std::as_const(accounts)) {
            if (a.source.isEmpty() && a.email.compare(email, Qt::CaseInsensitive) == 0) {
                if (password != a.passwordMd5)
                    return code(2);
                QJsonObject r = code(0);
                r["sessionId"] = newSession(a.id);
                r["account"] = QJsonObject{
                    {"accountId", a.id}, {"accountName", a.nickname}, {"email", a.email}};
                return r;
            }
        }
        return code(2);
    }
    if (path == "/AccountService.svc/Register") {
        const QString email = b.value("email").toString().trimmed();
        const QString password = b.value("password").toString();
        const QString nickname = b.value("nickname").toString().trimmed();
        if (email.isEmpty() || nickname.isEmpty() || !isLowerHexMd5(password) ||
            !email.contains(QLatin1Char('@')))
            return code(6);
        // A duplicate email is checked before a duplicate nickname, so a request that repeats both
        // gets error 8. The nickname check is case-sensitive and includes third-party accounts.
        for (const Account &a : std::as_const(accounts)) {
            if (a.source.isEmpty() && a.email.compare(email, Qt::CaseInsensitive) == 0)
                return code(8);
        }
        for (const Account &a : std::as_const(accounts)) {
            if (a.nickname == nickname)
                return code(7);
        }
        Account a;
        // Account ids come from a running counter, as text.
        a.id = QString::number(nextAccountId++);
        a.email = email;
        a.passwordMd5 = password;
        a.nickname = nickname;
        accounts.insert(a.id, a);
        QJsonObject r = code(0);
        r["accountId"] = a.id;
        return r;
    }
    if (path == "/AccountService.svc/ThirdPartyLogin") {
        static const QSet<QString> sources = {"sina", "QQ", "RenRen", "douban"};
        const QString source = b.value("source").toString();
        const QString userId = idText(b.value("userId"));
        const QString userName = b.value("userName").toString();
        if (!sources.contains(source) || userId.isEmpty())
            return code(6);
        QString id;
        // The loop does not stop at a match, so if several accounts share the source and userId,
        // the last one seen is used.
        for (const Account &a : std::as_const(accounts))
            if (a.source == source && a.userId == userId)
                id = a.id;
        if (id.isEmpty()) {
            Account a;
            a.id = QString::number(nextAccountId++);
            a.source = source;
            a.userId = userId;
            // Without a userName, the nickname is built from source and userId: source "QQ" with
            // userId "42" gives "QQ_42". Nickname uniqueness is not checked here.
            a.nickname = userName.isEmpty() ? source + QLatin1Char('_') + userId : userName;
            accounts.insert(a.id, a);
            id = a.id;
        }
        QJsonObject r = code(0);
        r["accountId"] = id;
        r["accountName"] = accounts[id].nickname;
        r["sessionId"] = newSession(id);
        r["email"] = QString();
        return r;
    }
    if (path == "/AccountService.svc/GetAppID") {
        QJsonObject r = code(0);
        r["QqAppID"] = qqAppId;
        return r;
    }
    if (path == "/Version.svc/VersionController") {
        // Returns the configured versionInfo, with errorCode overwritten to 0.
        QJsonObject r = versionInfo;
        r["errorCode"] = 0;
        return r;
    }
    if (path == "/APNSService.svc/UploadApnsToken") {
        const QString token = b.value("apnsToken").toString();
        if (token.isEmpty())
            return code(6);
        // Tokens are only appended, so repeats are kept.
        apnsTokens.append(token);
        return code(0);
    }

    // ---------------- reading states and purchased books ----------------
    if (path == "/Congradient.svc/UplodadUserInfo") {
        // All entries are checked before any is stored. One entry without a positive bookId
        // refuses the whole list and leaves the stored states unchanged.
        if (!b.value("bookList").isArray())
            return code(6);
        const QJsonArray list = b.value("bookList").toArray();
        for (const QJsonValue &v : list) {
            const QJsonObject e = v.toObject();
            const qint64 bookId = toId(e.value("bookId"));
            if (bookId <= 0)
                return code(6);
        }
        for (const QJsonValue &v : list) {
            const QJsonObject e = v.toObject();
            // Each entry is stored whole and replaces any earlier state for that account and book.
            readingStates[account][toId(e.value("bookId"))] = e;
        }
        return code(0);
    }
    if (path == "/Congradient.svc/CongradientUserInfo") {
        // Lists the union of the account's owned books and the books it has reading states for,
        // sorted by ascending id. Ids of books no longer in books are skipped.
        QList<qint64> ids = owned.value(account).values();
        for (qint64 id : readingStates.value(account).keys())
            if (!ids.contains(id))
                ids.append(id);
        std::sort(ids.begin(), ids.end());
        QList<QJsonObject> entries;
        for (qint64 id : ids) {
            if (!books.contains(id))
                continue;
            const QJsonObject s = readingStates.value(account).value(id);
            QJsonObject e;
            e["book"] = bookRecord(books[id]);
            // Missing state fields read as 0, except languagetype, which defaults to 1. isBuy is
            // true only for owned books.
            e["chapterNo"] = s.value("chapterNo").toInt();
            e["paragraphNo"] = s.value("paragraphNo").toInt();
            e["readSchedule"] = toNumber(s.value("readSchedule"));
            if (s.contains("timestamp"))
                e["timestamp"] = s.value("timestamp");
            e["isBuy"] = owned.value(account).contains(id);
            e["appSupport"] = 1;
            e["languagetype"] = s.contains("languagetype") ? s.value("languagetype").toInt() : 1;
            entries.append(e);
        }
        QJsonObject query = b;
        // If the client asks for no positive page size and boughtBooksPageSize is set, the reply
        // is paged at that size instead of running to the end.
        if (toId(b.value("maximumSize")) <= 0 && boughtBooksPageSize > 0)
            query["maximumSize"] = boughtBooksPageSize;
        return pagedReply(entries, query, "bookStateList");
    }
    if (path == "/Congradient.svc/GetBookBuy") {
        const qint64 bookId = toId(b.value("bookId"));
        if (bookId <= 0)
            return code(6);
        QJsonObject r = code(0);
        r["isBuy"] = owned.value(account).contains(bookId);
        return r;
    }

    // ---------------- notes ----------------
    if (path == "/SaveService.svc/SaveBookMinutes") {
        // Every item's bookId is checked first, so one bad item refuses the whole batch with
        // nothing saved or removed.
        if (!b.value("minutes").isArray())
            return code(6);
        const QJsonArray items = b.value("minutes").toArray();
        for (const QJsonValue &v : items)
            if (toId(v.toObject().value("bookId")) <= 0)
                return code(6);
        QMap<qint64, QJsonObject> &mine = notes[account];
        QJsonArray out;
        for (const QJsonValue &v : items) {
            QJsonObject item = v.toObject();
            // status 0 asks for a deletion. A missing status means a save.
            const bool remove = item.contains("status") && item.value("status").toInt() == 0;
            qint64 id = toId(item.value("id"), -1);
            if (remove) {
                if (id < 0 || !mine.contains(id)) {
                    // A deletion without a known id: the note at the same place.
                    id = -1;
                    for (auto it = mine.cbegin(); it != mine.cend(); ++it) {
                        const QJsonObject &n = it.value();
                        // A note matches only when the bookId, segmentId, both offsets and
                        // languageType all agree. The map is walked in key order without stopping,
                        // so the highest matching id wins.
                        if (toId(n.value("bookId")) == toId(item.value("bookId")) &&
                            n.value("segmentId").toInt() == item.value("segmentId").toInt() &&
                            n.value("startOffset").toInt() == item.value("startOffset").toInt() &&
                            n.value("endOffset").toInt() == item.value("endOffset").toInt() &&
                            n.value("languageType").toInt() == item.value("languageType").toInt())
                            id = it.key();
                    }
                }
                // A deletion that finds no note is skipped silently and adds nothing to the reply.
                if (id >= 0) {
                    QJsonObject gone = mine.take(id);
                    gone["status"] = 0;
                    out.append(gone);
                }
                continue;
            }
            // A missing id, or an id the server does not hold, gets a fresh id from nextNoteId.
            // The reply echoes each saved note with that id and status 1.
            if (id < 0 || !mine.contains(id))
                id = nextNoteId++;
            item["id"] = id;
            item["status"] = 1;
            mine[id] = item;
            out.append(item);
        }
        QJsonObject r = code(0);
        r["minutes"] = out;
        return r;
    }
    if (path == "/SearchService.svc/GetAllMinutesByBookId") {
        const qint64 bookId = toId(b.value("bookId"));
        if (bookId <= 0)
            return code(6);
        QJsonArray out;
        // Returns the account's notes for the book in ascending id order.
        for (const QJsonObject &n : notes.value(account))
            if (toId(n.value("bookId")) == bookId)
                out.append(n);
        QJsonObject r = code(0);
        r["minutes"] = out;
        return r;
    }

    // ---------------- reading record ----------------
    if (path == "/ExperienceService.svc/SendExperienceList") {
        if (!b.value("experiences").isArray())
            return code(6);
        for (const QJsonValue &v : b.value("experiences").toArray())
            experiences[account].append(v.toObject());
        return code(0);
    }
    if (path == "/ExperienceService.svc/GetExperienceInfo") {
        QJsonObject r;
        // A preset experienceInfo entry for the account is sent as it stands instead of being
        // computed from the records.
        if (experienceInfo.contains(account)) {
            r = experienceInfo.value(account);
        } else {
            // Minutes per hour of the day, per language, books and days.
            auto totalOf = [this](const QString &acc) {
                double seconds = 0;
                for (const QJsonObject &e : experiences.value(acc))
                    seconds += toNumber(e.value("readingLong"));
                return seconds;
            };
            // Seconds are summed per hour of each record's startTime. A record whose startTime
            // does not parse still counts toward the language totals and the book count, but not
            // toward the hours or the days.
            double habit[24] = {};
            double zh = 0, en = 0;
            QSet<qint64> bookSet;
            QSet<QString> days;
            for (const QJsonObject &e : experiences.value(account)) {
                const double seconds = toNumber(e.value("readingLong"));
                const QDateTime start =
                    QDateTime::fromString(e.value("startTime").toString(), TimeFormat);
                if (start.isValid()) {
                    habit[start.time().hour()] += seconds;
                    days.insert(start.date().toString(Qt::ISODate));
                }
                (e.value("language").toInt() == 2 ? en : zh) += seconds;
                bookSet.insert(toId(e.value("bookId")));
            }
            QJsonArray series;
            for (double h : habit)
                series.append(static_cast<int>(std::lround(h / 60.0)));
            const double mine = totalOf(account);
            // ranking is the share of accounts whose total is not above this account's total. With
            // 4 accounts and 3 of them at or below it, ranking is 0.75. Accounts with no records
            // count as 0.
            int notAhead = 0;
            for (const QString &acc : accounts.keys())
                if (totalOf(acc) <= mine)
                    ++notAhead;
            r["ranking"] = accounts.isEmpty() ? 0.0 : double(notAhead) / accounts.size();
            r["readingQuantity"] = bookSet.size();
            r["readingHabit"] = series;
            r["zhReadingTime"] = static_cast<int>(std::lround(zh / 60.0));
            r["enReadingTime"] = static_cast<int>(std::lround(en / 60.0));
            // The total rounds the sum, not the parts: 30 s Chinese and 30 s English give 1 and 1
            // minute, but a total of 1.
            r["totalReadingTime"] = static_cast<int>(std::lround((zh + en) / 60.0));
            r["useDays"] = days.size();
        }
        r["accountId"] = account;
        r["errorCode"] = 0;
        return r;
    }

    // ---------------- books ----------------
    if (path == "/SearchService.svc/GetBookById") {
        // An unknown book gives error 6. A withdrawn book answers with its own withdrawnCode as
        // the error.
        const qint64 bookId = toId(b.value("bookId"));
        if (!books.contains(bookId))
            return code(6);
        if (books[bookId].withdrawnCode != 0)
            return code(books[bookId].withdrawnCode);
        QJsonObject r = code(0);
        r["book"] = bookRecord(books[bookId]);
        return r;
    }
    if (path == "/SearchService.svc/GetBookList") {
        // Types 0 and 1 differ only in phrase matching versus any-word matching, and both filter
        // by catalogId only when one is given. Type 2 lists discounted books and type 4 lists free
        // books; both ignore searchKey and catalogId.
        const int type = b.value("type").toInt();
        const QString words = b.value("searchKey").toString();
        const bool hasCatalog = b.contains("catalogId");
        const int catalogId = static_cast<int>(toId(b.value("catalogId")));
        QList<QJsonObject> found;
        for (const ServerBook &book : std::as_const(books)) {
            if (book.withdrawnCode != 0)
                continue;
            bool ok = false;
            switch (type) {
            case 0:
                ok = (!hasCatalog || book.catalogIds.contains(catalogId)) &&
                     matchesWords(book, words, false);
                break;
            case 1:
                ok = (!hasCatalog || book.catalogIds.contains(catalogId)) &&
                     matchesWords(book, words, true);
                break;
            case 2:
                ok = book.discountType != 0;
                break;
            case 4:
                ok = isFree(book);
                break;
            default:
                return code(6);
            }
            if (ok)
                found.append(bookRecord(book));
        }
        return pagedReply(found, b, "bookList");
    }
    if (path == "/Page/Home") {
        // The home page shows the first nine books of a section; its list node holds them all.
        auto section = [this](const QString &name, qint64 node) {
            QJsonArray list;
            for (qint64 id : listedBooks(nodes.value(node)).mid(0, HomeSectionBooks))
                list.append(bookRecord(books[id]));
            return QJsonObject{{"name", name}, {"id", node}, {"list", list}};
        };
        QJsonArray topicList;
        for (const QJsonObject &t : std::as_const(topics))
            topicList.append(t);
        QJsonObject r = code(0);
        r["content"] = QJsonArray{section(homeName0, homeNode0), QJsonObject{{"list", topicList}},
                                  section(homeName2, homeNode2)};
        return r;
    }
    if (path == "/Node/Books") {
        // A missing id falls back to -1, and an id that is not a node gives error 6.
        const qint64 node = toId(b.value("id"), -1);
        if (!nodes.contains(node))
            return code(6);
        QList<QJsonObject> all;
        for (qint64 id : listedBooks(nodes.value(node)))
            all.append(bookRecord(books[id]));
        return pagedReply(all, b, "books", "rows");
    }
    if (path == "/Search/FrequencyKeywords") {
        QJsonObject r = code(0);
        r["keywords"] = QJsonArray::fromStringList(keywords);
        return r;
    }
    if (path == "/SearchService.svc/GetBanner") {
        QJsonArray list;
        for (const QJsonObject &o : std::as_const(banners))
            list.append(o);
        QJsonObject r = code(0);
        r["bannerList"] = list;
        return r;
    }
    // ---------------- categories (LoopbackServerCatalog.cpp) ----------------
    if (std::optional<QJsonObject> r = answerCatalog(path, b))
        return *r;
    if (path == "/SearchService.svc/BookDetail") {
        QJsonArray list;
        // A pid must have exactly three dot-separated parts, and the last one is the book id, so
        // "a.b.15" asks for book 15. Other shapes, unknown books and withdrawn books are skipped
        // silently.
        for (const QJsonValue &v : b.value("pids").toArray()) {
            const QStringList parts = v.toString().split(QLatin1Char('.'));
            if (parts.size() != 3)
                continue;
            const qint64 id = parts.last().toLongLong();
            if (books.contains(id) && books[id].withdrawnCode == 0)
                list.append(bookRecord(books[id]));
        }
        QJsonObject r = code(0);
        r["books"] = list;
        return r;
    }

    // ---------------- reviews (LoopbackServerReviews.cpp) ----------------
    if (std::optional<QJsonObject> r = answerReviews(path, b, account))
        return *r;

    // ---------------- purchases ----------------
    if (path.startsWith(QLatin1String("/PayService.svc/")))
        return answerPurchase(path, b, account, known);

    known = false;
    return code(5);
}

LoopbackServer::State::DownloadDecision
LoopbackServer::State::decideDownload(const QByteArray &body, const QString &sessionId) {
    // A body that is not a JSON object gives error 6, and an empty deviceToken gives error 1, as
    // in answer(). A missing type means 1. Only types 1 and 2 are accepted, and the book must have
    // an archive of that type.
    DownloadDecision d;
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject()) {
        d.errorCode = 6;
        return d;
    }
    const QJsonObject b = doc.object();
    if (b.value("deviceToken").toString().isEmpty()) {
        d.errorCode = 1;
        return d;
    }
    d.bookId = toId(b.value("sourceId"));
    d.type = b.contains("type") ? b.value("type").toInt() : 1;
    if (!books.contains(d.bookId) || (d.type != 1 && d.type != 2) ||
        !archives.contains({d.bookId, d.type})) {
        d.errorCode = 6;
        return d;
    }
    const ServerBook &book = books[d.bookId];
    if (book.withdrawnCode != 0) {
        d.errorCode = book.withdrawnCode;
        return d;
    }
    // Only type 1 of a book that is not free needs ownership; type 2 is sent for any listed book.
    // Ownership comes from the session's account. Failing that, a receipt is accepted only if
    // verifyReceipt passes it and its product id is the one productIdForBook gives for this book.
    if (d.type == 1 && !isFree(book)) {
        const QString account = sessions.value(sessionId);
        bool allowed = !account.isEmpty() && owned.value(account).contains(d.bookId);
        const QByteArray receipt = b.value("receiptData").toString().toLatin1();
        if (!allowed && !receipt.isEmpty()) {
            QString productId, transactionId;
            allowed = verifyReceipt(receipt, productId, transactionId) &&
                      productId == LoopbackServer::productIdForBook(d.bookId);
        }
        if (!allowed) {
            // Error 3 is given only when a session id was sent (not empty and not the literal
            // "(null)") but maps to no account, and no receipt came with it. Every other refusal
            // gives 4, for example no session at all, or a receipt for another book.
            const bool deadSession =
                !sessionId.isEmpty() && sessionId != "(null)" && account.isEmpty();
            d.errorCode = (deadSession && receipt.isEmpty()) ? 3 : 4;
            return d;
        }
    }
    // The archive is copied into the decision with its bytes, etag and lastModified as the last
    // setArchive left them.
    d.archive = archives.value({d.bookId, d.type});
    return d;
}

} // namespace zvrtest
