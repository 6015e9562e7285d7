// Syncing the notes of one book with 5,000 notes on the server: from the reply's arrival (its
// JSON object) to the store updated (the reply read into notes, the merge run as one unit),
// against the same 5,000 rows written by plain SQLite inserts in one transaction through the C
// API on a second connection, in the same run. Median of alternating rounds; each round starts
// from a store without notes. Target: ratio <= 1.3.
#include "Logic/Reading/ZVRNoteSync.h"
#include "Models/Requests/ZVRGetNoteResp.h"
#include "Models/ZVRNote.h"
#include "Platform/Folders.h"
#include "Platform/Memory.h"
#include "Platform/UserDefaults.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVRDataBase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

namespace {

// The book id is written into every note of the reply and into every plain insert; the account id
// is stored as "accountID" in main and bound as AccountID, and both ids select the notes counted.
constexpr qint64 kBook = 1001;
constexpr qint64 kAccount = 42;
constexpr int kNotes = 5000;

// Builds a reply of errorCode 0 and kNotes entries under "minutes" with ids 1 to 5000: segmentId 1
// + i/10 puts ten notes in a segment (i = 25 gives 3), chapterId 300 + i/100 spans 300 to 350, and
// lastModified takes day 1 + i%28 and minute i%60, each two digits (i = 5 gives day 06, minute
// 05).
QJsonObject serverReply() {
    QJsonArray minutes;
    for (int i = 1; i <= kNotes; ++i)
        minutes.append(QJsonObject{
            {"id", i},
            {"bookId", kBook},
            {"segmentId", 1 + i / 10},
            {"content", QStringLiteral("第%1段的一句话 and a passage of some length").arg(i)},
            {"note", QStringLiteral("读者的笔记 %1: a note of a few words").arg(i)},
            {"status", 1},
            {"lastModified", QStringLiteral("2026-03-%1 10:%2:00")
                                 .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                                 .arg(i % 60, 2, 10, QLatin1Char('0'))},
            {"languageType", 1 + i % 2},
            {"startOffset", (i % 10) * 20},
            {"endOffset", (i % 10) * 20 + 12},
            {"chapterId", 300 + i / 100}});
    return QJsonObject{{"errorCode", 0}, {"minutes", minutes}};
}

// Empties the note table through the program's own connection, so each measurement starts from a
// store without notes.
void clearNotes() {
    ZVRDataBase::share().updateDB(QStringLiteral("DELETE FROM ZVRNote"));
}

// The time covers reading the JSON into the reply object and the merge together, in nanoseconds.
qint64 merge(const QJsonObject &json, ZVRNoteSync &sync) {
    QElapsedTimer timer;
    timer.start();
    ZVRGetNoteResp reply;
    reply.initWithJSONDictionary(json);
    sync.mergeNotes(reply);
    return timer.nsecsElapsed();
}

// The same rows, the values taken from the JSON objects as they stand.
qint64 plainInserts(sqlite3 *db, const QJsonObject &json) {
    QElapsedTimer timer;
    timer.start();
    // Reading the array is inside the timing, as the reply parsing is inside merge's.
    const QJsonArray minutes = json.value(QStringLiteral("minutes")).toArray();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    // One prepared statement is reused for all rows; the segment fills both paragraph columns,
    // ChapterIndex gets chapter - 300 as setChapterIndexOf gives the merge, and NoteStatus is
    // always 1.
    sqlite3_prepare_v2(db,
                       "INSERT INTO ZVRNote (BookID, AccountID, ChapterID, StartParagraphID, "
                       "SelectString, NoteContent, ModifyTime, StartOffset, EndOffset, "
                       "EndParagraphID, ChapterIndex, LanguageType, NoteStatus, NoteServerId) "
                       "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                       -1, &st, nullptr);
    for (const QJsonValue &v : minutes) {
        const QJsonObject o = v.toObject();
        const QByteArray content = o.value(QStringLiteral("content")).toString().toUtf8();
        const QByteArray note = o.value(QStringLiteral("note")).toString().toUtf8();
        const QByteArray time = o.value(QStringLiteral("lastModified")).toString().toUtf8();
        const qint64 segment = o.value(QStringLiteral("segmentId")).toInteger();
        const qint64 chapter = o.value(QStringLiteral("chapterId")).toInteger();
        sqlite3_bind_int64(st, 1, kBook);
        sqlite3_bind_int64(st, 2, kAccount);
        sqlite3_bind_int64(st, 3, chapter);
        sqlite3_bind_int64(st, 4, segment);
        // SQLITE_TRANSIENT makes SQLite copy the text, since the QByteArrays are destroyed at the
        // end of each iteration.
        sqlite3_bind_text(st, 5, content.constData(), int(content.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 6, note.constData(), int(note.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 7, time.constData(), int(time.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 8, o.value(QStringLiteral("startOffset")).toInteger());
        sqlite3_bind_int64(st, 9, o.value(QStringLiteral("endOffset")).toInteger());
        sqlite3_bind_int64(st, 10, segment);
        sqlite3_bind_int64(st, 11, chapter - 300);
        sqlite3_bind_int64(st, 12, o.value(QStringLiteral("languageType")).toInteger());
        sqlite3_bind_int(st, 13, 1);
        sqlite3_bind_int64(st, 14, o.value(QStringLiteral("id")).toInteger());
        sqlite3_step(st);
        // Reset lets the statement run again; the next row's binds replace every parameter.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return timer.nsecsElapsed();
}

qint64 median(std::vector<qint64> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Counts what the program's own query returns for kBook and kAccount, so both writing paths are
// checked by the same reader.
int countNotes() {
    return int(
        ZVRDBAction::sharedDBAction().selectNotesByBookIDNoteStatus(kBook, kAccount, -1, 4).size());
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    platform::Memory::keepFreedMemoryForReuse();
    QTemporaryDir root;
    // The home folder is set before Folders::reset so the program's folders, and the database in
    // them, land in the temporary directory.
    qputenv("ZEVRIN_HOME", root.path().toLocal8Bit());
    platform::Folders::reset();
    platform::UserDefaults::standard().setObject(QStringLiteral("accountID"),
                                                 QString::number(kAccount));
    ZVRDBAction::sharedDBAction().startMergeData();

    const QJsonObject json = serverReply();
    ZVRNoteSync sync(kBook);
    // The same chapter - 300 rule as the plain inserts, so both paths write the same ChapterIndex.
    sync.setChapterIndexOf([](const ZVRNote &n) { return int(n.chapterID - 300); });
    sqlite3 *plain = nullptr;
    const QByteArray path = QFile::encodeName(ZVRDataBase::databasePath());
    // Opened read-write without SQLITE_OPEN_CREATE, so the database file must already exist when
    // this second connection opens it.
    sqlite3_open_v2(path.constData(), &plain, SQLITE_OPEN_READWRITE, nullptr);

    constexpr int kRounds = 9;
    std::vector<qint64> ours, theirs, again;
    bool ok = true;
    for (int i = 0; i < kRounds; ++i) {
        // Each round: merge into an empty store, merge the same reply again, then clear and insert
        // plainly; every step must leave exactly kNotes notes, and ok stays false once any check
        // fails.
        clearNotes();
        ours.push_back(merge(json, sync));
        ok = ok && countNotes() == kNotes;
        // The same reply once more: every note is matched and equal, nothing is written.
        again.push_back(merge(json, sync));
        ok = ok && countNotes() == kNotes;
        clearNotes();
        theirs.push_back(plainInserts(plain, json));
        ok = ok && countNotes() == kNotes;
    }
    sqlite3_close(plain);
    // Medians converted from nanoseconds to milliseconds; the target is a / b at most 1.3.
    const double a = median(ours) / 1e6;
    const double b = median(theirs) / 1e6;
    std::printf("notes %d: merge into an empty store %.1f ms, plain inserts %.1f ms, ratio %.2f; "
                "the same reply again (nothing to write) %.1f ms\n",
                kNotes, a, b, a / b, median(again) / 1e6);
    if (!ok)
        std::printf("the store did not hold %d notes after a round\n", kNotes);
    ZVRDataBase::reset();
    return ok ? 0 : 1;
}
