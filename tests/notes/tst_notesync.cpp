// Reading time and note sync against the loopback web service over real HTTP and the real
// SQLite store: the merge of downloaded notes, pending deletions, note uploads, reading spans
// kept until the reading record confirms them, and the silent re-login on a lapsed session.
#include "Logic/Reading/ZVRNoteActions.h"
#include "Logic/Reading/ZVRNoteSync.h"
#include "Logic/Reading/ZVRReadingSync.h"
#include "Logic/Reading/ZVRReadingTime.h"
#include "Logic/Setting/ZVRAccountKeeper.h"
#include "Logic/Setting/ZVRSilentLogin.h"
#include "Models/Requests/ZVRGetNoteResp.h"
#include "Models/ZVRNote.h"
#include "Platform/Keychain.h"
#include "Platform/UserDefaults.h"
#include "Utils/ZVRDBAction.h"
#include "support/LoopbackServer.h"
#include "support/TestEnvironment.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>

using zvrtest::Fault;
using zvrtest::LoopbackServer;
using Phase = ZVRNoteSync::Phase;
using NotePtr = std::shared_ptr<ZVRNote>;

namespace {

const QString kEmail = QStringLiteral("reader@zevrin.test");
const QString kPassword = QStringLiteral("secret_1");
const QString kSavePath = QStringLiteral("/SaveService.svc/SaveBookMinutes");
const QString kGetPath = QStringLiteral("/SearchService.svc/GetAllMinutesByBookId");
const QString kSpanPath = QStringLiteral("/ExperienceService.svc/SendExperienceList");
const QString kLoginPath = QStringLiteral("/AccountService.svc/Login");
constexpr qint64 kBook = 1001;
constexpr qint64 kChapter = 301;
constexpr int kTimeout = 5000;

ZVRDBAction &db() {
    return ZVRDBAction::sharedDBAction();
}

auto &defaults() {
    return platform::UserDefaults::standard();
}

// A note of the test book as the server keeps it.
QJsonObject serverNote(int start, int end, const QString &text, const QString &time) {
    return QJsonObject{{"bookId", kBook},      {"segmentId", 7},       {"content", "passage"},
                       {"note", text},         {"status", 1},          {"lastModified", time},
                       {"languageType", 1},    {"startOffset", start}, {"endOffset", end},
                       {"chapterId", kChapter}};
}

// A local note of the test book.
ZVRNote localNote(qint64 account, int start, int end, const QString &text, const QString &time,
                  int status, int serverId) {
    ZVRNote n;
    n.bookID = kBook;
    n.accountID = account;
    n.chapterID = kChapter;
    n.chapterIndex = 1;
    n.startParagraphId = 7;
    n.endParagraphId = 7;
    n.startOffset = start;
    n.endOffset = end;
    n.selectString = QStringLiteral("passage");
    n.noteContent = text;
    n.modifyTime = time;
    n.noteStatus = status;
    n.noteServerID = serverId;
    n.language = 1;
    return n;
}

QDateTime at(const QString &text) {
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

class TestNoteSync : public QObject {
    Q_OBJECT
    std::unique_ptr<zvrtest::TestEnvironment> m_env;
    std::unique_ptr<LoopbackServer> m_server;
    QString m_accountId;
    QString m_session;

    qint64 account() const { return m_accountId.toLongLong(); }
    QList<NotePtr> localNotes() const {
        return db().selectNotesByBookIDNoteStatus(kBook, account(), -1, 4);
    }
    void keepPassword(const QString &password) {
        bool written = false;
        platform::Keychain::shared().writeText(ZVRAccountKeeper::ReloginPasswordKey, password,
                                               nullptr, [&](bool) { written = true; });
        QTRY_VERIFY(written);
    }
    void sync(ZVRNoteSync &notes, Phase expected) {
        QSignalSpy phases(&notes, &ZVRNoteSync::phaseChanged);
        notes.startNoteSync();
        QTRY_VERIFY_WITH_TIMEOUT(notes.phase() == Phase::Merged || notes.phase() == Phase::Failed,
                                 kTimeout);
        QCOMPARE(notes.phase(), expected);
    }
    // Ends a span and waits until its upload is over; true when it was confirmed.
    bool endSpan(ZVRReadingTime &time, int language = 1) {
        QSignalSpy ended(&time, &ZVRReadingTime::uploadEnded);
        time.StopTime(language, kBook);
        if (!ended.wait(kTimeout) && ended.isEmpty())
            return false;
        return ended.last().at(0).toBool();
    }

private slots:
    void init() {
        m_env = std::make_unique<zvrtest::TestEnvironment>();
        db().startMergeData();
        m_server = std::make_unique<LoopbackServer>();
        QVERIFY(zvrtest::startAsWebService(*m_server));
        m_accountId = m_server->addAccount(kEmail, kPassword, QStringLiteral("读者"));
        m_session = m_server->createSession(m_accountId);
        defaults().setObject(QStringLiteral("accountID"), m_accountId);
        defaults().setObject(QStringLiteral("sessionID"), m_session);
        defaults().setObject(QStringLiteral("email"), kEmail);
    }
    void cleanup() {
        zvrtest::forgetWebService();
        m_server.reset();
        m_env.reset();
    }

    // ---- the merge ----

    void merge_data() {
        QTest::addColumn<int>("localStatus"); // -1: no local note
        QTest::addColumn<QString>("localTime");
        QTest::addColumn<bool>("onServer");
        QTest::addColumn<QString>("serverTime");
        QTest::addColumn<QString>("reply"); // "normal", "no minutes", "not JSON", "code 5"
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("phase");

        const int merged = int(Phase::Merged);
        const int failed = int(Phase::Failed);
        QTest::newRow("server newer") << 1 << "2024-01-05 08:30:00" << true << "2024/01/05 09:00:00"
                                      << "normal" << true << "theirs" << 1 << merged;
        QTest::newRow("server newer than a local change")
            << 2 << "2024-01-05 08:30:00" << true << "20240105090000"
            << "normal" << true << "theirs" << 1 << merged;
        QTest::newRow("local newer") << 1 << "2024-01-05 09:00:00" << true << "2024/01/05 08:30:00"
                                     << "normal" << true << "mine" << 2 << merged;
        QTest::newRow("equal times in two forms")
            << 1 << "2024-01-05 08:30:00" << true << "2024/01/05 08:30:00"
            << "normal" << true << "mine" << 1 << merged;
        QTest::newRow("server time unreadable")
            << 1 << "2024-01-05 08:30:00" << true << "next Tuesday"
            << "normal" << true << "mine" << 1 << merged;
        QTest::newRow("local time unreadable") << 1 << "(null)" << true << "2024/01/05 08:30:00"
                                               << "normal" << true << "mine" << 1 << merged;
        QTest::newRow("new on the server") << -1 << "" << true << "2024/01/05 08:30:00"
                                           << "normal" << true << "theirs" << 1 << merged;
        QTest::newRow("gone from the server") << 1 << "2024-01-05 08:30:00" << false << ""
                                              << "normal" << false << "" << 0 << merged;
        QTest::newRow("changed here, gone from the server")
            << 2 << "2024-01-05 08:30:00" << false << ""
            << "normal" << true << "mine" << 2 << merged;
        QTest::newRow("new here") << 0 << "2024-01-05 08:30:00" << false << ""
                                  << "normal" << true << "mine" << 0 << merged;
        QTest::newRow("a reply without minutes deletes nothing")
            << 1 << "2024-01-05 08:30:00" << false << ""
            << "no minutes" << true << "mine" << 1 << merged;
        QTest::newRow("a reply that is not JSON changes nothing")
            << 1 << "2024-01-05 08:30:00" << false << ""
            << "not JSON" << true << "mine" << 1 << failed;
        QTest::newRow("code 5 changes nothing") << 1 << "2024-01-05 08:30:00" << false << ""
                                                << "code 5" << true << "mine" << 1 << failed;
    }
    void merge() {
        QFETCH(int, localStatus);
        QFETCH(QString, localTime);
        QFETCH(bool, onServer);
        QFETCH(QString, serverTime);
        QFETCH(QString, reply);
        QFETCH(bool, kept);
        QFETCH(QString, text);
        QFETCH(int, status);
        QFETCH(int, phase);

        int serverId = 9999; // an id the server does not have
        if (onServer)
            serverId = int(m_server->addNote(m_accountId, serverNote(0, 8, "theirs", serverTime)));
        if (localStatus >= 0) {
            const int localId = localStatus == 0 ? 0 : serverId;
            QVERIFY(db().insertNote(
                localNote(account(), 0, 8, "mine", localTime, localStatus, localId)));
        }
        if (reply == "no minutes")
            m_server->inject(kGetPath, Fault::replyWith(QJsonObject{{"errorCode", 0}}));
        else if (reply == "not JSON")
            m_server->inject(kGetPath, Fault::nonJson());
        else if (reply == "code 5")
            m_server->inject(kGetPath, Fault::errorCode(5));

        ZVRNoteSync notes(kBook);
        sync(notes, Phase(phase));
        QCOMPARE(m_server->lastRequest(kGetPath).json().value("bookId").toInteger(), kBook);

        const auto all = localNotes();
        QCOMPARE(all.size(), kept ? 1 : 0);
        if (!kept)
            return;
        QCOMPARE(all[0]->noteContent, text);
        QCOMPARE(all[0]->noteStatus, status);
        if (status != 0)
            QCOMPARE(all[0]->noteServerID, serverId);
        QCOMPARE(all[0]->accountID, account());
    }

    void mergeStoresServerNotesUnderTheAccountAndChapter() {
        m_server->addNote(m_accountId, serverNote(0, 8, "a", "2024-01-05 08:30:00"));
        m_server->addNote(m_accountId, serverNote(10, 18, "b", "2024-01-05 08:30:00"));
        ZVRNoteSync notes(kBook);
        notes.setChapterIndexOf([](const ZVRNote &n) { return int(n.chapterID - 300); });
        sync(notes, Phase::Merged);
        const auto all = db().selectNotesByBookID(kBook, account(), 1, 1);
        QCOMPARE(all.size(), 2);
        // A second sync with nothing changed keeps the store as it is.
        sync(notes, Phase::Merged);
        QCOMPARE(localNotes().size(), 2);
    }

    // Many notes at once: every rule of the merge in one reply, listed in the server's order
    // (by id) or in any other. The outcome does not depend on the order.
    void mergeManyNotesInAnyOrder_data() {
        QTest::addColumn<QString>("order");
        QTest::addColumn<bool>("withoutId"); // a note without an id makes the reply incomplete
        QTest::newRow("server's order") << "ascending" << false;
        QTest::newRow("reversed") << "descending" << false;
        QTest::newRow("shuffled") << "shuffled" << false;
        QTest::newRow("shuffled, one without an id") << "shuffled" << true;
    }
    void mergeManyNotesInAnyOrder() {
        QFETCH(QString, order);
        QFETCH(bool, withoutId);
        const QString t0 = QStringLiteral("2024-01-05 08:30:00");
        const QString later = QStringLiteral("2024-01-06 08:30:00");
        const QString earlier = QStringLiteral("2024-01-04 08:30:00");
        constexpr int kLast = std::numeric_limits<int>::max();
        // Local notes by server id: 10 equal, 20 older here, 30 gone from the server, 40 changed
        // here and newer, 50 in step but newer here, the last possible id equal; one new here.
        const QList<std::tuple<int, int, QString, QString>> local{
            {10, 1, "a", t0},    {20, 1, "b", t0},    {30, 1, "c", t0},      {40, 2, "d", later},
            {50, 1, "e", later}, {kLast, 1, "g", t0}, {0, 0, "new here", t0}};
        for (const auto &[id, status, text, time] : local)
            QVERIFY(db().insertNote(
                localNote(account(), id % 1000, id % 1000 + 5, text, time, status, id)));
        // Deleted here, its deletion not sent yet: the server still lists it.
        QVERIFY(db().insertDeleteNote(localNote(account(), 60, 65, "f", t0, 2, 60)));

        QList<std::shared_ptr<ZVRNote>> minutes;
        const QList<std::tuple<int, QString, QString>> returned{
            {10, "a", t0},  {15, "n1", t0},      {20, "b2", later},
            {35, "n2", t0}, {40, "d0", earlier}, {50, "e0", earlier},
            {60, "f", t0},  {70, "n3", t0},      {kLast, "g", t0}};
        for (const auto &[id, text, time] : returned) {
            QJsonObject o = serverNote(id % 1000, id % 1000 + 5, text, time);
            o["id"] = id;
            minutes.append(ZVRNote::initWithDic(o));
        }
        if (order == "descending")
            std::reverse(minutes.begin(), minutes.end());
        else if (order == "shuffled")
            minutes = {minutes[4], minutes[8], minutes[1], minutes[6], minutes[0],
                       minutes[7], minutes[3], minutes[5], minutes[2]};
        if (withoutId) {
            QJsonObject o = serverNote(90, 95, "no id", t0);
            minutes.insert(3, ZVRNote::initWithDic(o));
        }
        ZVRGetNoteResp reply;
        reply.hasMinutes = true;
        reply.minutes = minutes;
        ZVRNoteSync notes(kBook);
        notes.mergeNotes(reply);

        QMap<int, QPair<QString, int>> byServerId; // text and status by server id
        for (const auto &n : localNotes())
            byServerId.insert(n->noteServerID, {n->noteContent, n->noteStatus});
        QMap<int, QPair<QString, int>> expected{
            {0, {"new here", 0}}, {10, {"a", 1}},  {15, {"n1", 1}},
            {20, {"b2", 1}},      {35, {"n2", 1}}, {40, {"d", 2}},
            {50, {"e", 2}},       {70, {"n3", 1}}, {kLast, {"g", 1}}};
        if (withoutId)
            expected.insert(30, {"c", 1}); // an incomplete reply deletes nothing
        QCOMPARE(byServerId, expected);
        QCOMPARE(localNotes().size(), expected.size());
    }

    void deletionsGoFirst() {
        // Deleted here while edited elsewhere: the deletion wins, nothing comes back.
        const int gone = int(m_server->addNote(
            m_accountId, serverNote(0, 8, "edited there", "2030-01-01 00:00:00")));
        const int stays =
            int(m_server->addNote(m_accountId, serverNote(10, 18, "stays", "2024-01-05 08:30:00")));
        QVERIFY(db().insertNote(localNote(account(), 0, 8, "x", "2024-01-05 08:30:00", 1, gone)));
        QVERIFY(ZVRNoteActions::deleteNote(localNotes()[0]->noteID, kBook));
        QCOMPARE(db().selectHaveDeleteNoteWithBookId(kBook, account()).size(), 1);

        ZVRNoteSync notes(kBook);
        QSignalSpy phases(&notes, &ZVRNoteSync::phaseChanged);
        sync(notes, Phase::Merged);
        QCOMPARE(phases.first().at(0).value<Phase>(), Phase::Deleting);
        const auto item =
            m_server->lastRequest(kSavePath).json()["minutes"].toArray()[0].toObject();
        QCOMPARE(item["status"].toInt(), 0);
        QCOMPARE(item["id"].toInt(), gone);
        QVERIFY(db().selectHaveDeleteNoteWithBookId(kBook, account()).isEmpty());
        QCOMPARE(m_server->notes(m_accountId, kBook).size(), 1);
        const auto all = localNotes();
        QCOMPARE(all.size(), 1);
        QCOMPARE(all[0]->noteServerID, stays);
        QVERIFY(!notes.isDeleteNote());
    }

    void failedDeletionsWaitForTheNextOpening() {
        const int id =
            int(m_server->addNote(m_accountId, serverNote(0, 8, "x", "2024-01-05 08:30:00")));
        QVERIFY(db().insertNote(localNote(account(), 0, 8, "x", "2024-01-05 08:30:00", 1, id)));
        QVERIFY(ZVRNoteActions::deleteNote(localNotes()[0]->noteID, kBook));
        m_server->inject(kSavePath, Fault::errorCode(5));
        ZVRNoteSync notes(kBook);
        sync(notes, Phase::Failed);
        QCOMPARE(m_server->requestCount(kGetPath), 0);
        QCOMPARE(db().selectHaveDeleteNoteWithBookId(kBook, account()).size(), 1);
        sync(notes, Phase::Merged);
        QVERIFY(db().selectHaveDeleteNoteWithBookId(kBook, account()).isEmpty());
        QVERIFY(localNotes().isEmpty());
    }

    void aDeletionMadeWhileTheyAreSentStays() {
        const int a =
            int(m_server->addNote(m_accountId, serverNote(0, 8, "a", "2024-01-05 08:30:00")));
        const int b =
            int(m_server->addNote(m_accountId, serverNote(10, 18, "b", "2024-01-05 08:30:00")));
        QVERIFY(db().insertNote(localNote(account(), 0, 8, "a", "2024-01-05 08:30:00", 1, a)));
        QVERIFY(db().insertNote(localNote(account(), 10, 18, "b", "2024-01-05 08:30:00", 1, b)));
        QVERIFY(ZVRNoteActions::deleteNote(localNotes()[0]->noteID, kBook));
        m_server->inject(kSavePath, Fault::delay(300));
        ZVRNoteSync notes(kBook);
        notes.startNoteSync();
        QVERIFY(m_server->waitForRequests(kSavePath, 1));
        // While the first deletion travels, the reader deletes the other note.
        QVERIFY(ZVRNoteActions::deleteNote(localNotes()[0]->noteID, kBook));
        QTRY_COMPARE_WITH_TIMEOUT(notes.phase(), Phase::Merged, kTimeout);
        const auto pending = db().selectHaveDeleteNoteWithBookId(kBook, account());
        QCOMPARE(pending.size(), 1);
        QCOMPARE(pending[0]->noteServerID, b);
        // And the merge did not bring it back.
        QVERIFY(localNotes().isEmpty());
    }

    // ---- uploads ----

    void uploadSendsWhatIsNotInStep() {
        QVERIFY(db().insertNote(localNote(account(), 0, 8, "new", "2024-01-05 08:30:00", 0, 0)));
        const int known =
            int(m_server->addNote(m_accountId, serverNote(10, 18, "old", "2024-01-05 08:30:00")));
        QVERIFY(db().insertNote(
            localNote(account(), 10, 18, "changed", "2024-01-05 09:00:00", 2, known)));
        QVERIFY(db().insertNote(
            localNote(account(), 20, 28, "in step", "2024-01-05 08:30:00", 1, 777)));
        ZVRNoteSync notes(kBook);
        QSignalSpy ended(&notes, &ZVRNoteSync::uploadEnded);
        notes.uploadNote();
        QVERIFY(ended.wait(kTimeout));
        QCOMPARE(ended.last().at(0).toBool(), true);

        const QJsonObject body = m_server->lastRequest(kSavePath).json();
        QCOMPARE(body["accountId"].toInteger(), account());
        const QJsonArray items = body["minutes"].toArray();
        QCOMPARE(items.size(), 2);
        QVERIFY(!items[0].toObject().contains("id"));
        QCOMPARE(items[1].toObject()["id"].toInt(), known);
        for (const auto &item : items) {
            QCOMPARE(item.toObject()["status"].toInt(), 1);
            QCOMPARE(item.toObject()["chapterId"].toInteger(), kChapter);
        }
        QCOMPARE(items[1].toObject()["lastModified"].toString(),
                 QStringLiteral("2024-01-05 09:00:00"));

        const auto all = localNotes();
        QCOMPARE(all.size(), 3);
        for (const auto &n : all) {
            QCOMPARE(n->noteStatus, 1);
            QVERIFY(n->noteServerID != 0);
        }
        QCOMPARE(all[1]->noteServerID, known);
        QCOMPARE(m_server->notes(m_accountId, kBook).size(), 2);

        // Nothing left to send: no request.
        const int before = m_server->requestCount(kSavePath);
        notes.uploadNote();
        QCOMPARE(notes.uploadsRunning(), 0);
        QCOMPARE(m_server->requestCount(kSavePath), before);
    }

    void overlappingUploadsDoNotSendANoteTwice() {
        QVERIFY(db().insertNote(localNote(account(), 0, 8, "new", "2024-01-05 08:30:00", 0, 0)));
        m_server->inject(kSavePath, Fault::delay(300));
        ZVRNoteSync notes(kBook);
        notes.uploadNote();
        notes.uploadNote(); // a second span end while the first upload travels
        QCOMPARE(notes.uploadsRunning(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(notes.uploadsRunning(), 0, kTimeout);
        QCOMPARE(m_server->notes(m_accountId, kBook).size(), 1);
        QCOMPARE(localNotes()[0]->noteStatus, 1);
    }

    void changesDuringAnUploadAreNotLost() {
        QVERIFY(
            db().insertNote(localNote(account(), 0, 8, "edit me", "2024-01-05 08:30:00", 0, 0)));
        QVERIFY(db().insertNote(
            localNote(account(), 10, 18, "delete me", "2024-01-05 08:30:00", 0, 0)));
        m_server->inject(kSavePath, Fault::delay(300));
        ZVRNoteSync notes(kBook);
        QSignalSpy ended(&notes, &ZVRNoteSync::uploadEnded);
        notes.uploadNote();
        QVERIFY(m_server->waitForRequests(kSavePath, 1));
        auto edited = localNotes()[0];
        QVERIFY(ZVRNoteActions::editNote(*edited, "edited meanwhile", "2024-01-05 09:00:00"));
        QVERIFY(ZVRNoteActions::deleteNote(localNotes()[1]->noteID, kBook));
        QVERIFY(ended.wait(kTimeout));

        const auto all = localNotes();
        QCOMPARE(all.size(), 1);
        QCOMPARE(all[0]->noteContent, QStringLiteral("edited meanwhile"));
        QCOMPARE(all[0]->noteStatus, 2);
        QVERIFY(all[0]->noteServerID != 0);
        const auto pending = db().selectHaveDeleteNoteWithBookId(kBook, account());
        QCOMPARE(pending.size(), 1);
        QVERIFY(pending[0]->noteServerID != 0);

        // The next span end sends the edit under its id; the next opening sends the deletion.
        notes.uploadNote();
        QVERIFY(ended.wait(kTimeout));
        sync(notes, Phase::Merged);
        const auto server = m_server->notes(m_accountId, kBook);
        QCOMPARE(server.size(), 1);
        QCOMPARE(server[0]["note"].toString(), QStringLiteral("edited meanwhile"));
        QCOMPARE(localNotes().size(), 1);
        QCOMPARE(localNotes()[0]->noteStatus, 1);
    }

    // ---- reading spans ----

    void spanRecord() {
        ZVRReadingTime time;
        QDateTime clock = at("2024-01-05 08:00:00");
        time.setClock([&] { return clock; });
        time.StartTime();
        clock = clock.addSecs(125);
        QVERIFY(endSpan(time, 2));
        QCOMPARE(time.readingLong(), 125);
        const auto spans = m_server->experiences(m_accountId);
        QCOMPARE(spans.size(), 1);
        QCOMPARE(spans[0]["startTime"].toString(), QStringLiteral("2024-01-05 08:00:00"));
        QCOMPARE(spans[0]["endTime"].toString(), QStringLiteral("2024-01-05 08:02:05"));
        QCOMPARE(spans[0]["readingLong"].toInt(), 125);
        QCOMPARE(spans[0]["language"].toInt(), 2);
        QCOMPARE(spans[0]["bookId"].toInteger(), kBook);
        QCOMPARE(m_server->lastRequest(kSpanPath).json()["accountId"].toString(), m_accountId);
        QVERIFY(ZVRReadingTime::storedSpans().isEmpty());
        QVERIFY(!defaults().hasKey(ZVRReadingTime::ExperiencesKey));
    }

    void spansStayUntilConfirmed_data() {
        QTest::addColumn<QString>("failure");
        QTest::newRow("no answer") << "drop";
        QTest::newRow("not JSON") << "not JSON";
        QTest::newRow("code 5") << "code 5";
        QTest::newRow("program restarted") << "restart";
    }
    void spansStayUntilConfirmed() {
        QFETCH(QString, failure);
        QDateTime clock = at("2024-01-05 08:00:00");
        auto time = std::make_unique<ZVRReadingTime>();
        time->setClock([&] { return clock; });
        time->StartTime();
        clock = clock.addSecs(60);
        if (failure == "drop")
            m_server->inject(kSpanPath, Fault::dropConnection(), 2);
        else if (failure == "not JSON")
            m_server->inject(kSpanPath, Fault::nonJson());
        else if (failure == "code 5")
            m_server->inject(kSpanPath, Fault::errorCode(5));
        else
            m_server->inject(kSpanPath, Fault::delay(2000));

        if (failure == "restart") {
            QSignalSpy ended(time.get(), &ZVRReadingTime::uploadEnded);
            time->StopTime(1, kBook);
            QVERIFY(m_server->waitForRequests(kSpanPath, 1));
            // Killed before the answer: the span is on disk.
            time.reset();
            platform::UserDefaults::reset();
            QCOMPARE(ZVRReadingTime::storedSpans().size(), 1);
            m_server->clearFaults();
            time = std::make_unique<ZVRReadingTime>();
            time->setClock([&] { return clock; });
        } else {
            QVERIFY(!endSpan(*time));
            QCOMPARE(ZVRReadingTime::storedSpans().size(), 1);
        }
        // The next span end carries both: in one request, or (a span the reading record refused
        // before goes alone) in two.
        const int before = m_server->requestCount(kSpanPath);
        time->StartTime();
        clock = clock.addSecs(30);
        QVERIFY(endSpan(*time));
        QCOMPARE(time->experiences().size(), 2);
        const auto requests = m_server->requests(kSpanPath).mid(before);
        QCOMPARE(requests.size(), failure == "code 5" ? 2 : 1);
        QList<int> sent;
        for (const auto &request : requests)
            for (const auto &span : request.json()["experiences"].toArray())
                sent.append(span.toObject()["readingLong"].toInt());
        std::sort(sent.begin(), sent.end());
        QCOMPARE(sent, (QList<int>{30, 60}));
        QVERIFY(ZVRReadingTime::storedSpans().isEmpty());
        QVERIFY(!defaults().hasKey(ZVRReadingTime::RefusalsKey));
    }

    // Spans the reading record refuses are sent a bounded number of times: each refusal counts an
    // attempt, a span refused before goes alone (so fresh spans are not held back), and after
    // kMaxRefusals it is no longer sent but stays on disk, across a restart. A failed transport
    // or a lapsed session counts nothing: those spans go at every span end until taken.
    void refusedSpansAreGivenUpButKept_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("counts");
        QTest::newRow("refused, code 5") << "code 5" << true;
        QTest::newRow("refused, code 6") << "code 6" << true;
        QTest::newRow("refused, code 10 in the answer") << "code 10" << true;
        QTest::newRow("dropped connection") << "drop" << false;
        QTest::newRow("HTTP 500") << "500" << false;
        QTest::newRow("answer not JSON") << "not JSON" << false;
        QTest::newRow("lapsed session, no re-login") << "code 3" << false;
    }
    void refusedSpansAreGivenUpButKept() {
        QFETCH(QString, failure);
        QFETCH(bool, counts);
        Fault fault = Fault::dropConnection();
        if (failure.startsWith("code "))
            fault = Fault::errorCode(failure.mid(5).toInt());
        else if (failure == "500")
            fault = Fault::status(500);
        else if (failure == "not JSON")
            fault = Fault::nonJson();
        m_server->inject(kSpanPath, fault, LoopbackServer::Always);
        // How many requests carried the span that started at `start`.
        auto carried = [this](const QString &start) {
            int n = 0;
            for (const auto &request : m_server->requests(kSpanPath))
                for (const auto &span : request.json()["experiences"].toArray())
                    n += span.toObject()["startTime"].toString() == start ? 1 : 0;
            return n;
        };
        const QString first = QStringLiteral("2024-01-05 08:00:00");
        QDateTime clock = at(first);
        auto time = std::make_unique<ZVRReadingTime>();
        time->setClock([&] { return clock; });
        const int ends = ZVRReadingTime::kMaxRefusals + 2;
        for (int i = 0; i < ends; ++i) {
            time->StartTime();
            clock = clock.addSecs(60);
            QVERIFY(!endSpan(*time));
            QCOMPARE(time->uploadsRunning(), 0);
        }
        QCOMPARE(ZVRReadingTime::storedSpans().size(), ends);
        if (counts) {
            QCOMPARE(carried(first), ZVRReadingTime::kMaxRefusals);
            // The first three are given up; the last end sent the two others each alone.
            QCOMPARE(ZVRReadingTime::givenUpSpans().size(), ends - 2);
            QCOMPARE(ZVRReadingTime::refusalsOf(ZVRReadingTime::storedSpans().last()), 1);
            const auto requests = m_server->requests(kSpanPath);
            for (int i = 1; i <= 3; ++i)
                QCOMPARE(requests.at(requests.size() - i).json()["experiences"].toArray().size(),
                         1);
        } else {
            QVERIFY(carried(first) >= ends);
            QVERIFY(ZVRReadingTime::givenUpSpans().isEmpty());
            QVERIFY(!defaults().hasKey(ZVRReadingTime::RefusalsKey));
        }

        // The program starts again, signed in, and the reading record takes spans again.
        time.reset();
        platform::UserDefaults::reset();
        m_server->clearFaults();
        defaults().setObject(QStringLiteral("accountID"), m_accountId);
        defaults().setObject(QStringLiteral("sessionID"), m_server->createSession(m_accountId));
        time = std::make_unique<ZVRReadingTime>();
        time->setClock([&] { return clock; });
        time->StartTime();
        clock = clock.addSecs(60);
        QVERIFY(endSpan(*time));
        const auto taken = m_server->experiences(m_accountId);
        const auto stored = ZVRReadingTime::storedSpans();
        if (counts) {
            QCOMPARE(taken.size(), 3);
            QCOMPARE(carried(first), ZVRReadingTime::kMaxRefusals);
            // The given-up spans stay on the device, and only their counts stay.
            QCOMPARE(stored.size(), ends - 2);
            QCOMPARE(stored.first().toMap().value("startTime").toString(), first);
            QCOMPARE(ZVRReadingTime::givenUpSpans().size(), ends - 2);
            QCOMPARE(defaults().dictionaryForKey(ZVRReadingTime::RefusalsKey).size(), ends - 2);
        } else {
            QCOMPARE(taken.size(), ends + 1);
            QVERIFY(stored.isEmpty());
            QVERIFY(!defaults().hasKey(ZVRReadingTime::RefusalsKey));
        }
    }

    void threeSpansTwoOffline() {
        ZVRReadingTime time;
        QDateTime clock = at("2024-01-05 08:00:00");
        time.setClock([&] { return clock; });
        m_server->inject(kSpanPath, Fault::dropConnection(), 100);
        for (int i = 0; i < 2; ++i) {
            time.StartTime();
            clock = clock.addSecs(10);
            QVERIFY(!endSpan(time));
        }
        QCOMPARE(ZVRReadingTime::storedSpans().size(), 2);
        // Reachable again (the transport may have tried a dropped call more than once).
        m_server->clearFaults();
        time.StartTime();
        clock = clock.addSecs(10);
        QSignalSpy ended(&time, &ZVRReadingTime::uploadEnded);
        time.StopTime(1, kBook);
        // Kept on disk until the reply confirms them.
        QCOMPARE(ZVRReadingTime::storedSpans().size(), 3);
        QVERIFY(ended.wait(kTimeout));
        QCOMPARE(m_server->lastRequest(kSpanPath).json()["experiences"].toArray().size(), 3);
        QVERIFY(ZVRReadingTime::storedSpans().isEmpty());
    }

    void spansEndedMeanwhileStay() {
        ZVRReadingTime time;
        QDateTime clock = at("2024-01-05 08:00:00");
        time.setClock([&] { return clock; });
        QSignalSpy ended(&time, &ZVRReadingTime::uploadEnded);
        // The first upload takes its time; the second fails.
        m_server->inject(kSpanPath, Fault::delay(400));
        m_server->inject(kSpanPath, Fault::errorCode(5));
        time.StartTime();
        clock = clock.addSecs(10);
        time.StopTime(1, kBook);
        QVERIFY(m_server->waitForRequests(kSpanPath, 1));
        time.StartTime();
        clock = clock.addSecs(20);
        time.StopTime(2, kBook); // an edition switch: a span of the other language
        // The second upload carries only its own span.
        QCOMPARE(time.experiences().size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 2, kTimeout);
        // The first reply removed its span only.
        const auto stored = ZVRReadingTime::storedSpans();
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored[0].toMap().value("readingLong").toInt(), 20);
        QCOMPARE(stored[0].toMap().value("language").toInt(), 2);
        QCOMPARE(m_server->experiences(m_accountId).size(), 1);
    }

    // The open span is kept on disk as it would end now: a program killed while reading loses
    // only the time since the last refresh, and the next span start records it as finished.
    // A span that is not open is not ended again (the background, then the quit).
    void openSpanSurvivesAKill_data() {
        QTest::addColumn<QString>("end");
        QTest::newRow("killed while reading") << "kill";
        QTest::newRow("ended twice") << "twice";
        QTest::newRow("recorded as the program quits") << "quit";
    }
    void openSpanSurvivesAKill() {
        QFETCH(QString, end);
        const bool killed = end == "kill";
        QDateTime clock = at("2024-01-05 08:00:00");
        auto time = std::make_unique<ZVRReadingTime>();
        time->setClock([&] { return clock; });
        time->StartTime();
        clock = clock.addSecs(40);
        time->keepOpenSpan(2, kBook);
        clock = clock.addSecs(5);
        if (killed) {
            // Nothing ends the span: the program is gone, what it wrote is read afresh.
            time.reset();
            platform::UserDefaults::reset();
            QVERIFY(defaults().hasKey(ZVRReadingTime::OpenExperienceKey));
            time = std::make_unique<ZVRReadingTime>();
            time->setClock([&] { return clock; });
        } else if (end == "quit") {
            // Kept on disk, nothing sent: the next span's upload carries it.
            time->recordSpan(2, kBook);
            QCOMPARE(ZVRReadingTime::storedSpans().size(), 1);
            QVERIFY(!defaults().hasKey(ZVRReadingTime::OpenExperienceKey));
            QCOMPARE(time->uploadsRunning(), 0);
            QCOMPARE(m_server->requestCount(kSpanPath), 0);
        } else {
            QVERIFY(endSpan(*time, 2));
            QVERIFY(!defaults().hasKey(ZVRReadingTime::OpenExperienceKey));
            QSignalSpy ended(time.get(), &ZVRReadingTime::uploadEnded);
            time->StopTime(2, kBook); // the span is over: nothing more is recorded or sent
            QVERIFY(!time->isSpanOpen());
            QCOMPARE(ended.size(), 0);
        }
        time->StartTime();
        clock = clock.addSecs(10);
        QVERIFY(endSpan(*time, 1));
        const auto spans = m_server->experiences(m_accountId);
        QCOMPARE(spans.size(), 2);
        // The first span ends at its last refresh when the program was killed, at its end else.
        QCOMPARE(spans[0]["readingLong"].toInt(), killed ? 40 : 45);
        QCOMPARE(spans[0]["language"].toInt(), 2);
        QCOMPARE(spans[0]["startTime"].toString(), QStringLiteral("2024-01-05 08:00:00"));
        QCOMPARE(spans[1]["readingLong"].toInt(), 10);
        QVERIFY(!defaults().hasKey(ZVRReadingTime::OpenExperienceKey));
        QVERIFY(ZVRReadingTime::storedSpans().isEmpty());
    }

    // ---- the silent re-login ----

    // A span and a note upload refused together because the session lapsed: one re-login with
    // the kept e-mail and password, and both go again with the new session. Without either the
    // reader is signed out, once, and neither the span nor the note is lost.
    void reloginOnCode3_data() {
        QTest::addColumn<bool>("email");
        QTest::addColumn<bool>("password");
        QTest::addColumn<int>("logins");
        QTest::newRow("both kept") << true << true << 1;
        QTest::newRow("no password") << true << false << 0;
        QTest::newRow("no e-mail") << false << true << 0;
    }
    void reloginOnCode3() {
        QFETCH(bool, email);
        QFETCH(bool, password);
        QFETCH(int, logins);
        if (!email)
            defaults().removeObjectForKey(QStringLiteral("email"));
        if (password)
            keepPassword(kPassword);
        m_server->expireSession(m_session);

        ZVRReadingSync reading;
        QVERIFY(db().insertNote(localNote(account(), 0, 8, "new", "2024-01-05 08:30:00", 0, 0)));
        QSignalSpy lapsed(&ZVRSilentLogin::shared(), &ZVRSilentLogin::lapsed);
        QSignalSpy spanEnded(&reading.readingTime(), &ZVRReadingTime::uploadEnded);
        QSignalSpy notesEnded(&reading.noteSync(kBook), &ZVRNoteSync::uploadEnded);
        reading.StartTime();
        reading.StopTime(1, kBook); // the span and the note upload both answer 3
        QTRY_VERIFY_WITH_TIMEOUT(!spanEnded.isEmpty() && !notesEnded.isEmpty(), kTimeout);
        QCOMPARE(m_server->requestCount(kLoginPath), logins);
        const QString session = defaults().stringForKey(QStringLiteral("sessionID"));
        if (logins == 1) {
            QCOMPARE(m_server->lastRequest(kLoginPath).json()["email"].toString(), kEmail);
            QVERIFY(session != m_session && m_server->isSessionLive(session));
            // Each refused call went again once, with the new session, and was taken.
            QCOMPARE(m_server->requestCount(kSpanPath), 2);
            QCOMPARE(spanEnded[0][0].toBool(), true);
            QCOMPARE(notesEnded[0][0].toBool(), true);
            QCOMPARE(m_server->experiences(m_accountId).size(), 1);
            QCOMPARE(m_server->notes(m_accountId, kBook).size(), 1);
            QVERIFY(ZVRReadingTime::storedSpans().isEmpty());
            QCOMPARE(lapsed.size(), 0);
            return;
        }
        QCOMPARE(lapsed.size(), 1);
        QVERIFY(session.isEmpty());
        QCOMPARE(defaults().stringForKey(QStringLiteral("accountID")), QStringLiteral("0"));
        // Nothing read or written is lost: the span waits on disk, the note in the store.
        QCOMPARE(ZVRReadingTime::storedSpans().size(), 1);
        QCOMPARE(m_server->notes(m_accountId, kBook).size(), 0);
        QCOMPARE(localNotes().size(), 1);
    }

    // A note sent from here whose answer never came (the server has it, the device has no id
    // for it) takes the server's id, at the next upload and at the next opening alike: no
    // copy on either side.
    void aNoteTheServerHasTakesItsId_data() {
        QTest::addColumn<bool>("byUpload"); // else by the opening's merge
        QTest::addColumn<QString>("serverText");
        QTest::addColumn<int>("expectedStatus");
        QTest::newRow("upload, same text") << true << "mine" << 1;
        // The changed text then goes up by the server's id.
        QTest::newRow("upload, text changed here since") << true << "older" << 1;
        QTest::newRow("opening, same text") << false << "mine" << 1;
        QTest::newRow("opening, text changed here since") << false << "older" << 2;
    }
    void aNoteTheServerHasTakesItsId() {
        QFETCH(bool, byUpload);
        QFETCH(QString, serverText);
        QFETCH(int, expectedStatus);
        const int serverId =
            m_server->addNote(m_accountId, serverNote(0, 8, serverText, "2024-01-05 08:30:00"));
        QVERIFY(db().insertNote(localNote(account(), 0, 8, "mine", "2024-01-05 08:30:00", 0, 0)));
        // Another note at another place is still sent.
        QVERIFY(db().insertNote(localNote(account(), 9, 12, "other", "2024-01-05 08:31:00", 0, 0)));
        ZVRNoteSync notes(kBook);
        if (byUpload) {
            QSignalSpy ended(&notes, &ZVRNoteSync::uploadEnded);
            notes.uploadNote();
            QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty() && notes.uploadsRunning() == 0, kTimeout);
            QCOMPARE(m_server->requestCount(kGetPath), 1);
        } else {
            sync(notes, Phase::Merged);
        }
        const auto local = localNotes();
        QCOMPARE(local.size(), 2);
        NotePtr mine;
        for (const auto &n : local)
            if (n->startOffset == 0)
                mine = n;
        QVERIFY(mine);
        QCOMPARE(mine->noteServerID, serverId);
        QCOMPARE(mine->noteContent, QStringLiteral("mine"));
        QCOMPARE(mine->noteStatus, expectedStatus);
        const auto server = m_server->notes(m_accountId, kBook);
        QCOMPARE(server.size(), byUpload ? 2 : 1);
    }

    // A batch the server refuses is sent a bounded number of times; its note stays on the
    // device (and in the notes list) and goes again once edited. A failed transport counts
    // nothing.
    void aRefusedNoteIsGivenUpButKept() {
        QVERIFY(db().insertNote(localNote(account(), 0, 8, "mine", "2024-01-05 08:30:00", 0, 0)));
        ZVRNoteSync notes(kBook);
        auto upload = [&] {
            QSignalSpy ended(&notes, &ZVRNoteSync::uploadEnded);
            notes.uploadNote();
            if (ended.isEmpty())
                ended.wait(kTimeout);
            QTRY_COMPARE_WITH_TIMEOUT(notes.uploadsRunning(), 0, kTimeout);
        };
        m_server->inject(kSavePath, Fault::dropConnection(), 2);
        upload();
        QCOMPARE(ZVRNoteSync::refusalsOf(*localNotes().first()), 0);
        m_server->inject(kSavePath, Fault::errorCode(5), LoopbackServer::Always);
        const int before = m_server->requestCount(kSavePath);
        for (int i = 0; i < ZVRNoteSync::kMaxRefusals + 2; ++i)
            upload();
        QCOMPARE(m_server->requestCount(kSavePath) - before, ZVRNoteSync::kMaxRefusals);
        QCOMPARE(notes.givenUpNotes().size(), 1);
        QCOMPARE(localNotes().size(), 1);
        QCOMPARE(db().selectNotesByBookID(kBook, account(), -1, 1).size(), 1);
        // Kept across a restart of the program (the count is on disk).
        ZVRNoteSync later(kBook);
        QCOMPARE(later.givenUpNotes().size(), 1);
        // An edit gives it its attempts again, and an accepting server takes it.
        m_server->clearFaults(kSavePath);
        auto n = *localNotes().first();
        QVERIFY(ZVRNoteActions::editNote(n, "mine, again", "2024-01-06 09:00:00"));
        upload();
        QCOMPARE(localNotes().first()->noteStatus, 1);
        QVERIFY(notes.givenUpNotes().isEmpty());
        QVERIFY(!defaults().hasKey(ZVRNoteSync::RefusalsKey));
    }

    void aRefusedReloginSignsOut() {
        keepPassword(QStringLiteral("not the password"));
        m_server->expireSession(m_session);
        ZVRReadingSync reading;
        QSignalSpy lapsed(&ZVRSilentLogin::shared(), &ZVRSilentLogin::lapsed);
        reading.startNoteSync(kBook);
        QTRY_COMPARE_WITH_TIMEOUT(reading.noteSync(kBook).phase(), Phase::Failed, kTimeout);
        QCOMPARE(m_server->requestCount(kLoginPath), 1);
        QCOMPARE(lapsed.size(), 1);
        QVERIFY(defaults().stringForKey(QStringLiteral("sessionID")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestNoteSync)
#include "tst_notesync.moc"
