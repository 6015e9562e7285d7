// Notes without a screen: the create-mode merge of touching notes, the text check, the three
// time forms, the popup's split arithmetic, and what the editor, the popup and the delete write
// to the real SQLite store.
#include "Logic/Reading/ZVRNoteActions.h"
#include "Logic/Reading/ZVRNoteEditorModel.h"
#include "Logic/Reading/ZVRNotePopupModel.h"
#include "Logic/Reading/ZVRNoteRules.h"
#include "Logic/Reading/ZVRNotesListModel.h"
#include "Models/Layout/ZVRChapter.h"
#include "Models/ZVRNote.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVRSharedValues.h"
#include "support/RecordingPresentation.h"
#include "support/TestEnvironment.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using ZVRNoteRules::Moves;
using ZVRNoteRules::Range;
using NotePtr = std::shared_ptr<ZVRNote>;

namespace {

// Tests the note logic without any screen: pure rule checks (merging touching notes on create, the
// text check, time parsing and display, chapter labels, popup split and keyboard arithmetic) come
// first, then tests that run the note actions, the editor, the popup and the list against the
// SQLite store reached through ZVRDBAction. The constants and the note() helper fix every note to
// one book, account, chapter and paragraph, so the store helpers can find them again through
// bookNotes(). Each test starts from init(), which builds a fresh test environment, prepares the
// store and sets the account id that the stored notes carry.
constexpr qint64 kBook = 5001;
constexpr qint64 kAccount = 42;
constexpr qint64 kChapter = 301; // server chapter id
constexpr qint64 kParagraph = 7;

// A note at [start, end) of paragraph `paragraph` of the test book and chapter.
NotePtr note(int start, int end, const QString &passage, qint64 paragraph = kParagraph) {
    // Only offsets, passage and paragraph vary between calls; chapter index 1, language 1 and the
    // modify time are the same for every note built here, and the list test relies on language 1.
    auto n = std::make_shared<ZVRNote>();
    n->bookID = kBook;
    n->accountID = kAccount;
    n->chapterID = kChapter;
    n->chapterIndex = 1;
    n->startParagraphId = paragraph;
    n->endParagraphId = paragraph;
    n->startOffset = start;
    n->endOffset = end;
    n->selectString = passage;
    n->language = 1;
    n->modifyTime = QStringLiteral("2024-01-05 08:30:00");
    return n;
}

// Records every notification posted under one name while it lives, so a test can count refreshes,
// shares or turns and read what they carried; the QObject itself is the observer.
struct Posts : QObject {
    QList<platform::Notification> seen;
    explicit Posts(const QString &name) {
        platform::NotificationCenter::defaultCenter().addObserver(
            this, name, [this](const platform::Notification &n) { seen.append(n); });
    }
};

ZVRDBAction &db() {
    return ZVRDBAction::sharedDBAction();
}

// Reads back every note of the test book for the test account; the store tests compare its size
// against what they inserted or expect to find.
ZVRDBAction::NoteList bookNotes() {
    return db().selectNotesByBookIDNoteStatus(kBook, kAccount, -1, 4);
}

// Stores `n` (with the given sync state and server id) and returns it as stored, with its id.
NotePtr store(const NotePtr &n, int noteStatus = 0, int serverId = 0,
              const QString &text = QStringLiteral("text")) {
    // Overwrites the sync fields and text on the caller's note before inserting, so the same
    // NotePtr should not be stored twice expecting its old values.
    n->noteStatus = noteStatus;
    n->noteServerID = serverId;
    n->noteContent = text;
    if (!db().insertNote(*n))
        return nullptr;
    // The last note in the book's list is taken as the row just inserted, which is how the
    // returned note carries the store's noteID.
    return bookNotes().last();
}

// The editor on a new note of the selection "6789ABCD" (create mode), or on that note stored with
// the text "old" and a server id (edit mode).
bool editNote(ZVRNoteEditorModel &editor, bool create) {
    // Create mode hands the editor a note that has never been stored, so its noteID is unset and
    // saving it inserts a new row.
    if (create) {
        editor.editingNote(note(6, 14, "6789ABCD"), true);
        return true;
    }
    // Status 1 with server id 900 makes a synced note, so an edit through the editor is expected
    // to move it to status 2 (see editorEditMode); it is reloaded by id so the editor sees it as
    // the page view would.
    const auto stored = store(note(6, 14, "6789ABCD"), 1, 900, "old");
    if (stored)
        editor.editingNote(db().selectNoteById(stored->noteID), false);
    return bool(stored);
}

} // namespace

// Each private slot is a Qt Test case; the ones ending in _data supply rows that QFETCH reads in
// the case of the same name, so column names and types must match exactly.
class TestNotes : public QObject {
    Q_OBJECT
    std::unique_ptr<zvrtest::TestEnvironment> m_env;

private slots:
    // Runs before every case: a new environment, then the store prepared, then the account id
    // stored as a string. Several cases assert that the book has no notes at the start, so they
    // rely on this fresh setup.
    void init() {
        m_env = std::make_unique<zvrtest::TestEnvironment>();
        db().startMergeData();
        platform::UserDefaults::standard().setObject(QStringLiteral("accountID"),
                                                     QString::number(kAccount));
    }
    // Dropping the environment after each case keeps one case's stored notes out of the next.
    void cleanup() { m_env.reset(); }

    // ---- rules ----

    void mergeForCreate_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("passage");
        QTest::addColumn<QList<NotePtr>>("stored");
        QTest::addColumn<int>("mergedStart");
        QTest::addColumn<int>("mergedEnd");
        QTest::addColumn<QString>("mergedPassage");
        // The paragraph's text: "0123456789ABCDEFGHIJ".
        QTest::newRow("nothing stored")
            << 6 << 14 << "6789ABCD" << QList<NotePtr>{} << 6 << 14 << "6789ABCD";
        // A note in paragraph 8 never merges, even though its range 0..20 covers the whole
        // selection.
        QTest::newRow("another paragraph")
            << 6 << 14 << "6789ABCD" << QList<NotePtr>{note(0, 20, "0123456789ABCDEFGHIJ", 8)} << 6
            << 14 << "6789ABCD";
        QTest::newRow("same paragraph, not touching")
            << 6 << 14 << "6789ABCD" << QList<NotePtr>{note(15, 20, "FGHIJ")} << 6 << 14
            << "6789ABCD";
        QTest::newRow("one on each side")
            << 6 << 14 << "6789ABCD"
            << QList<NotePtr>{note(0, 8, "01234567"), note(12, 20, "CDEFGHIJ")} << 0 << 20
            << "0123456789ABCDEFGHIJ";
        QTest::newRow("inside a stored note")
            << 4 << 6 << "45" << QList<NotePtr>{note(2, 12, "23456789AB")} << 2 << 12
            << "23456789AB";
        QTest::newRow("covering a stored note")
            << 2 << 12 << "23456789AB" << QList<NotePtr>{note(4, 6, "45")} << 2 << 12
            << "23456789AB";
        QTest::newRow("its end meets a start")
            << 5 << 10 << "56789" << QList<NotePtr>{note(10, 15, "ABCDE")} << 5 << 15
            << "56789ABCDE";
        QTest::newRow("its start meets an end")
            << 5 << 10 << "56789" << QList<NotePtr>{note(0, 5, "01234")} << 0 << 10 << "0123456789";
        // The merge repeats: 6..9 first takes in 8..12 to become 6..12 "6789AB", which now touches
        // 11..14, so it grows again to 6..14, adding "CD" after skipping the one shared character
        // "B".
        QTest::newRow("grows into a second note")
            << 6 << 9 << "678" << QList<NotePtr>{note(8, 12, "89AB"), note(11, 14, "BCD")} << 6
            << 14 << "6789ABCD";
        // Passages that do not match their offsets are cut within their text.
        QTest::newRow("stored passage shorter than its range")
            << 6 << 14 << "6789ABCD" << QList<NotePtr>{note(0, 8, "012")} << 0 << 14 << "01289ABCD";
        // Selection text is kept whole however short; the stored note is cut from offset 12: 12 −
        // 10 = 2 characters skipped, leaving "CDE".
        QTest::newRow("selection whose blanks were collapsed")
            << 2 << 12 << "2 3" << QList<NotePtr>{note(10, 15, "ABCDE")} << 2 << 15 << "2 3CDE";
        // Cutting the stored "ab" at 200 − 150 = 50 characters leaves nothing, so only the range
        // grows, to 100..400.
        QTest::newRow("offsets far past the text")
            << 100 << 200 << "xyz" << QList<NotePtr>{note(150, 400, "ab")} << 100 << 400 << "xyz";
        // The stored note covers 5 characters before 0, more than its "01" holds, so all of "01"
        // comes first; the selection then skips 2 − 0 = 2 characters, adding "23".
        QTest::newRow("negative stored offsets")
            << 0 << 4 << "0123" << QList<NotePtr>{note(-5, 2, "01")} << -5 << 4 << "0123";
    }
    // Worked case for the shorter stored passage: stored 0..8 "012" keeps its whole text, since
    // its first 6 − 0 = 6 characters run past its 3; the selection then skips 8 − 6 = 2 characters
    // "67" and adds "89ABCD", giving 0..14 "01289ABCD".
    void mergeForCreate() {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, passage);
        QFETCH(QList<NotePtr>, stored);
        QFETCH(int, mergedStart);
        QFETCH(int, mergedEnd);
        QFETCH(QString, mergedPassage);
        // Only the selection's range, its passage, the paragraph and the stored list go in; the
        // rule reads no store.
        const Range r = ZVRNoteRules::mergeForCreate({start, end, passage}, kParagraph, stored);
        QCOMPARE(r.start, mergedStart);
        QCOMPARE(r.end, mergedEnd);
        QCOMPARE(r.passage, mergedPassage);
    }

    // The emoji takes two UTF-16 code units, so "a" plus the emoji is three units while its range
    // 0..2 ends after the first half.
    void mergeNeverSplitsASurrogatePair() {
        const QString smile = QString::fromUtf8("😀");
        // The stored passage's range ends between the two halves of the pair.
        const Range r =
            ZVRNoteRules::mergeForCreate({1, 4, smile + QStringLiteral("bc")}, kParagraph,
                                         {note(0, 2, QStringLiteral("a") + smile)});
        // The exact passage is left unchecked here; the test only requires that no lone surrogate
        // comes out and that the range still grows to 0..4.
        QVERIFY(r.passage.isValidUtf16());
        QCOMPARE(r.start, 0);
        QCOMPARE(r.end, 4);
    }

    // An end offset equal to the other's start counts as touching; a gap of one offset does not,
    // and equal ranges in different paragraphs never touch.
    void touchingIncludesOneSharedOffset() {
        QVERIFY(ZVRNoteRules::touches(*note(0, 10, {}), *note(10, 20, {})));
        QVERIFY(!ZVRNoteRules::touches(*note(0, 10, {}), *note(11, 20, {})));
        QVERIFY(!ZVRNoteRules::touches(*note(0, 10, {}), *note(0, 10, {}, 8)));
    }

    void textCheck_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blanks and tabs") << " \t  \t" << false;
        // Only blanks and tabs are rejected as empty text; a line break alone is accepted.
        QTest::newRow("a line break counts") << "\n" << true;
        QTest::newRow("text between blanks") << "  好 " << true;
        QTest::newRow("an apostrophe") << "'" << true;
    }
    void textCheck() {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QCOMPARE(ZVRNoteRules::isAcceptableText(text), accepted);
    }

    void times_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        // compareTimes returns an optional; value_or(9) turns "cannot be compared" into 9, so 9
        // may not be used as a real order.
        QTest::addColumn<int>("order"); // 9: cannot be compared
        QTest::newRow("slashes and dashes, equal") << "2024/01/05 08:30:00"
                                                   << "2024-01-05 08:30:00" << 0;
        QTest::newRow("digits only, later") << "20240105083001"
                                            << "2024-01-05 08:30:00" << 1;
        QTest::newRow("dashes, earlier") << "2024-01-05 08:29:59"
                                         << "2024/01/05 08:30:00" << -1;
        // If either side cannot be read the whole comparison has no value, rather than treating
        // the unreadable side as earliest.
        QTest::newRow("one side unreadable") << "yesterday"
                                             << "2024-01-05 08:30:00" << 9;
        QTest::newRow("empty") << ""
                               << "2024-01-05 08:30:00" << 9;
        // A well-formed string naming a date that does not exist is unreadable too, so the date
        // itself is checked and not only the pattern.
        QTest::newRow("no such day") << "2024-02-30 08:30:00"
                                     << "2024-01-05 08:30:00" << 9;
    }
    void times() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        const auto got = ZVRNoteRules::compareTimes(a, b);
        QCOMPARE(got.value_or(9), order);
    }

    void listTimes() {
        // Fourteen digits, slashes or dashes all come out in the dashed form; text that is not a
        // time is shown unchanged.
        QCOMPARE(ZVRNoteRules::listTime("20240105083000"), QStringLiteral("2024-01-05 08:30:00"));
        QCOMPARE(ZVRNoteRules::listTime("2024/01/05 08:30:00"),
                 QStringLiteral("2024-01-05 08:30:00"));
        QCOMPARE(ZVRNoteRules::listTime("2024-01-05 08:30:00"),
                 QStringLiteral("2024-01-05 08:30:00"));
        QCOMPARE(ZVRNoteRules::listTime("soon"), QStringLiteral("soon"));
    }

    // The notes list counts chapters from 1, as the contents drawer does.
    void chapterLabels_data() {
        QTest::addColumn<qint64>("chapterId");
        QTest::addColumn<qint64>("firstChapterId");
        QTest::addColumn<QString>("label");
        QTest::newRow("first chapter") << qint64(301) << qint64(301) << QStringLiteral("第1章");
        QTest::newRow("fifth chapter") << qint64(305) << qint64(301) << QStringLiteral("第5章");
        QTest::newRow("ids from 0") << qint64(0) << qint64(0) << QStringLiteral("第1章");
        QTest::newRow("ids from 1, second") << qint64(2) << qint64(1) << QStringLiteral("第2章");
        // The number is chapterId − firstChapterId + 1, e.g. 305 − 301 + 1 = 5; an id below the
        // first gives no label rather than 0 or a negative number.
        QTest::newRow("before the first: no number") << qint64(300) << qint64(301) << QString();
        // −1 is below first id 1, so it falls under the same no-label case.
        QTest::newRow("unknown chapter") << qint64(-1) << qint64(1) << QString();
    }
    void chapterLabels() {
        QFETCH(qint64, chapterId);
        QFETCH(qint64, firstChapterId);
        QFETCH(QString, label);
        QCOMPARE(ZVRNoteRules::chapterLabel(chapterId, firstChapterId), label);
    }

    // Each row is an offset and a view height, with the gap fixed at 100 by splitMoves(); Moves is
    // compared as a pair.
    void splitMoves_data() {
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("height");
        QTest::addColumn<Moves>("moves");
        // Gap 100 throughout.
        QTest::newRow("room on both sides") << 200.0 << 568.0 << Moves{60, 60};
        // 568 − 488 = 80 left below, under the gap of 100, so the moves shift from 60/60 to 70/30,
        // still summing to the gap.
        QTest::newRow("less than the gap below") << 488.0 << 568.0 << Moves{70, 30};
        // 568 − 538 = 30 left below, under half the gap, so the whole gap goes to the first move.
        QTest::newRow("less than half the gap below") << 538.0 << 568.0 << Moves{100, 0};
        QTest::newRow("less than the gap above") << 70.0 << 568.0 << Moves{20, 80};
        // Mirror of the rows below: 70 above is under the gap, 30 is under half of it, giving
        // 20/80 and then 0/100.
        QTest::newRow("less than half the gap above") << 30.0 << 568.0 << Moves{0, 100};
        // With 60 above and 150 − 60 = 90 below, both sides are under the gap; the expected 10/90
        // is what the row name calls the room above winning.
        QTest::newRow("short view: the room above wins") << 60.0 << 150.0 << Moves{10, 90};
    }
    void splitMoves() {
        QFETCH(double, offset);
        QFETCH(double, height);
        QFETCH(Moves, moves);
        QCOMPARE(ZVRNoteRules::splitMoves(offset, height, 100), moves);
    }

    // Second case worked: the gap's bottom at 400 + 60 = 460 is below the keyboard's top at 352,
    // so the lift is 460 − 352 = 108.
    void keyboardLift() {
        // The gap's bottom at 200 + 60 = 260; a keyboard from 352 leaves it alone.
        QCOMPARE(ZVRNoteRules::keyboardLift(200, 60, 352), 0.0);
        // From the bottom half: lifted until the gap's bottom meets the keyboard.
        QCOMPARE(ZVRNoteRules::keyboardLift(400, 60, 352), 108.0);
    }

    // ---- the store ----

    void createTakesInTouchingNotesAndLeavesThem() {
        // Left 0..8 and right 12..20 both overlap the selection 6..14, with different sync states,
        // to show neither is changed by the merge.
        QVERIFY(store(note(0, 8, "01234567"), 1, 900, "left"));
        QVERIFY(store(note(12, 20, "CDEFGHIJ"), 0, 0, "right"));
        QVERIFY(store(note(0, 20, "elsewhere", 8), 0, 0, "other paragraph"));
        // The selection is never stored itself; createNote writes one new row with the merged
        // range.
        const auto selection = note(6, 14, "6789ABCD");
        QVERIFY(ZVRNoteActions::createNote(*selection, "it's \"mine\"", "2024-03-01 10:00:00"));
        const auto all = bookNotes();
        // Three stored notes plus one created: the touching notes are kept as rows, not replaced
        // by the merged note.
        QCOMPARE(all.size(), 4);
        QCOMPARE(all[0]->noteContent, QStringLiteral("left"));
        QCOMPARE(all[0]->startOffset, 0);
        QCOMPARE(all[0]->endOffset, 8);
        QCOMPARE(all[1]->noteContent, QStringLiteral("right"));
        // The created note is expected last in the list, after the three inserted before it.
        const auto created = all[3];
        QCOMPARE(created->startOffset, 0);
        QCOMPARE(created->endOffset, 20);
        QCOMPARE(created->selectString, QStringLiteral("0123456789ABCDEFGHIJ"));
        // The text as typed: apostrophes and quotes stay.
        QCOMPARE(created->noteContent, QStringLiteral("it's \"mine\""));
        // A created note starts unsynced, status 0 and no server id, whatever the notes it took in
        // carried.
        QCOMPARE(created->noteStatus, 0);
        QCOMPARE(created->noteServerID, 0);
        QCOMPARE(created->modifyTime, QStringLiteral("2024-03-01 10:00:00"));
    }

    void editKeepsTheServerId_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("serverId");
        QTest::addColumn<int>("newStatus");
        QTest::newRow("new note") << 0 << 0 << 0;
        // A synced note (status 1) becomes changed (2) on edit; status 0 stays 0 and status 2
        // stays 2.
        QTest::newRow("synced note") << 1 << 900 << 2;
        QTest::newRow("changed note") << 2 << 900 << 2;
    }
    void editKeepsTheServerId() {
        QFETCH(int, status);
        QFETCH(int, serverId);
        QFETCH(int, newStatus);
        const auto stored = store(note(0, 8, "01234567"), status, serverId, "old");
        QVERIFY(stored);
        // The editor gets the note as the page view loads it: without its server id when synced.
        auto loaded = db().selectNoteById(stored->noteID);
        // The edit is made on the note as loaded by selectNoteById, per the comment above, yet the
        // server id must survive.
        QVERIFY(ZVRNoteActions::editNote(*loaded, "new 'text'", "2024-03-01 10:00:00"));
        // Read back with the query that includes the server id, so the comparison below sees the
        // stored value.
        const auto after = db().selectHaveNoteServerIdNoteById(stored->noteID);
        QCOMPARE(after->noteContent, QStringLiteral("new 'text'"));
        QCOMPARE(after->noteStatus, newStatus);
        QCOMPARE(after->noteServerID, serverId);
        QCOMPARE(after->modifyTime, QStringLiteral("2024-03-01 10:00:00"));
    }

    void popupEditChangesOnlyThatNote() {
        // Two notes on the same range (one created inside the other takes its range).
        const auto first = store(note(2, 12, "23456789AB"), 1, 900, "first");
        const auto second = store(note(2, 12, "23456789AB"), 0, 0, "second");
        QVERIFY(first && second);
        // The four numbers are passed straight to the popup; the first two match an offset and
        // view height used in the split rows.
        ZVRNotePopupModel popup(200, 568, 100, 40);
        // Playing the first note also brings in the second, which has the same range, so both are
        // shown.
        popup.play(db().selectHaveNoteServerIdNoteById(first->noteID));
        QCOMPARE(popup.shownNotes().size(), 2);
        auto shown = popup.shownNote(second->noteID);
        QVERIFY(shown);
        // Editing through the shown copy of the second note must leave the first, synced note with
        // its text and status 1.
        QVERIFY(ZVRNoteActions::finishEdit(*shown, "second, edited", "2024-03-01 10:00:00"));
        QCOMPARE(db().selectNoteById(first->noteID)->noteContent, QStringLiteral("first"));
        QCOMPARE(db().selectNoteById(first->noteID)->noteStatus, 1);
        QCOMPARE(db().selectNoteById(second->noteID)->noteContent,
                 QStringLiteral("second, edited"));
        // The same text again writes nothing.
        QVERIFY(!ZVRNoteActions::finishEdit(*shown, "second, edited", "2024-03-02 10:00:00"));
        // The second finishEdit with the same text returned false, and the modify time still holds
        // the first edit's time, so nothing was written.
        QCOMPARE(db().selectNoteById(second->noteID)->modifyTime,
                 QStringLiteral("2024-03-01 10:00:00"));
    }

    void deleteRecordsTheServerId_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("serverId");
        QTest::addColumn<bool>("queued");
        QTest::newRow("new note: nothing to tell the server") << 0 << 0 << false;
        // A note the server knows leaves a pending-delete row with its server id and status 2; a
        // never-synced note leaves none.
        QTest::newRow("synced note") << 1 << 900 << true;
        QTest::newRow("changed note") << 2 << 900 << true;
    }
    void deleteRecordsTheServerId() {
        QFETCH(int, status);
        QFETCH(int, serverId);
        QFETCH(bool, queued);
        const auto stored = store(note(0, 8, "01234567"), status, serverId);
        // deleteNote takes the note id and the book id; the row must be gone afterwards.
        QVERIFY(ZVRNoteActions::deleteNote(stored->noteID, kBook));
        QVERIFY(!db().selectNoteById(stored->noteID));
        const auto pending = db().selectHaveDeleteNoteWithBookId(kBook, kAccount);
        QCOMPARE(pending.size(), queued ? 1 : 0);
        if (queued) {
            QCOMPARE(pending[0]->noteServerID, serverId);
            QCOMPARE(pending[0]->noteStatus, 2);
        }
        // Deleting an id that no longer exists reports failure.
        QVERIFY(!ZVRNoteActions::deleteNote(stored->noteID, kBook));
    }

    // "删除" on the open book deletes only a note of that book, whatever id the page gives.
    void deleteOnlyTheOpenBooksNote() {
        const auto other = note(0, 8, "01234567");
        other->bookID = kBook + 1;
        QVERIFY(db().insertNote(*other));
        const auto stored = db().selectNotesByBookIDNoteStatus(kBook + 1, kAccount, -1, 4).first();
        // The note belongs to book kBook + 1, so asking kBook to delete it fails and the row is
        // still there; only its own book deletes it.
        QVERIFY(!ZVRNoteActions::deleteNote(stored->noteID, kBook));
        QVERIFY(db().selectNoteById(stored->noteID));
        QVERIFY(ZVRNoteActions::deleteNote(stored->noteID, kBook + 1));
    }

    // Notes stored with a wrong chapter are found again by their paragraph in the edition's
    // chapter files; the step is harmless when repeated.
    void chaptersFoundAgainByParagraph_data() {
        QTest::addColumn<qint64>("chapterId"); // as stored
        QTest::addColumn<int>("chapterIndex"); // as stored
        QTest::addColumn<qint64>("paragraph");
        QTest::addColumn<qint64>("expectedId");
        QTest::addColumn<int>("expectedIndex");
        QTest::addColumn<int>("expectedStatus"); // stored in step (1) with a server id
        // Paragraph 21 is only in the second file, so the note moves to chapter id 2 and index 1;
        // a changed synced note gets status 2.
        QTest::newRow("read from the body id as 0, index right")
            << qint64(0) << 1 << qint64(21) << qint64(2) << 1 << 2;
        // Paragraph 31 sits on a div, not a p, in the third file, and is still found: id 3, index
        // 2.
        QTest::newRow("wrong id and index: found by paragraph")
            << qint64(0) << 0 << qint64(31) << qint64(3) << 2 << 2;
        QTest::newRow("right already") << qint64(3) << 2 << qint64(31) << qint64(3) << 2 << 1;
        // Nothing changes for a note already in the right chapter, so its status stays 1 and no
        // sync is asked for.
        QTest::newRow("paragraph in two chapters: left alone")
            << qint64(0) << 5 << qint64(99) << qint64(0) << 5 << 1;
        QTest::newRow("paragraph nowhere: left alone")
            << qint64(-5) << 7 << qint64(77) << qint64(-5) << 7 << 1;
    }
    // Three chapter files are written to a temporary directory, a synced note is stored with the
    // row's chapter fields, and findChaptersAgain runs twice; both passes must give the same
    // result and keep server id 900.
    void chaptersFoundAgainByParagraph() {
        QFETCH(qint64, chapterId);
        QFETCH(int, chapterIndex);
        QFETCH(qint64, paragraph);
        QFETCH(qint64, expectedId);
        QFETCH(int, expectedIndex);
        QFETCH(int, expectedStatus);
        // The directory lives until the end of the case, so the chapter files stay readable
        // through both passes.
        QTemporaryDir dir;
        QList<std::shared_ptr<ZVRChapter>> chapters;
        const QStringList bodies = {
            QStringLiteral("<body id=\"chapter-1\"><p id=\"11\">a</p><p id=\"99\">b</p></body>"),
            QStringLiteral("<body id=\"chapter-2\"><p id=\"21\">c</p><p id='99'>d</p></body>"),
            QStringLiteral("<body id=\"chapter-3\"><div id=\"31\"><p>e</p></div></body>")};
        for (int i = 0; i < bodies.size(); ++i) {
            const QString path = dir.filePath(QStringLiteral("c.%1.html").arg(i + 1));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bodies[i].toUtf8());
            f.close();
            // The file's position i is passed as the chapter index, which is why the expected
            // indexes are one less than the numbers in the body ids.
            chapters << ZVRChapter::initWithPath(path, QString(), i, 5);
        }
        const auto n = note(0, 1, "a", paragraph);
        n->chapterID = chapterId;
        n->chapterIndex = chapterIndex;
        const auto stored = store(n, 1, 900);
        QVERIFY(stored);
        for (int pass = 0; pass < 2; ++pass) {
            ZVRNoteActions::findChaptersAgain(kBook, 1, chapters);
            const auto now = db().selectHaveNoteServerIdNoteById(stored->noteID);
            QCOMPARE(now->chapterID, expectedId);
            QCOMPARE(now->chapterIndex, expectedIndex);
            QCOMPARE(now->noteStatus, expectedStatus);
            QCOMPARE(now->noteServerID, 900);
        }
    }

    // ---- the editor ----

    // A blank text, or a note the store refuses to write, keeps the editor open with its text,
    // and says so; nothing is stored, drawn or shared.
    void editorKeepsWhatItCannotStore_data() {
        QTest::addColumn<bool>("share");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("chapterId"); // -1: not a place the store keeps
        QTest::addColumn<QString>("message");
        const QString blank = QStringLiteral("请输入笔记内容。");
        const QString refused = QStringLiteral("笔记未能保存，请再试一次。");
        // Blank text gives the input prompt for both buttons; the refused rows use nonblank text
        // but chapter −1, so only the store can fail.
        QTest::newRow("完成, blank") << false << " \t " << kChapter << blank;
        QTest::newRow("保存并分享, blank") << true << " \t " << kChapter << blank;
        QTest::newRow("完成, refused by the store") << false << "kept" << qint64(-1) << refused;
        QTest::newRow("保存并分享, refused by the store")
            << true << "kept" << qint64(-1) << refused;
    }
    // Whichever button is pressed, one alert with one button is expected, and nothing may follow:
    // no close, no refresh, no share and no stored row.
    void editorKeepsWhatItCannotStore() {
        QFETCH(bool, share);
        QFETCH(QString, text);
        QFETCH(qint64, chapterId);
        QFETCH(QString, message);
        zvrtest::RecordingPresentation presenter;
        ZVRNoteEditorModel editor;
        // The spy and the two recorders are set up before the note is given to the editor, so
        // anything the editor emits or posts is caught.
        QSignalSpy closes(&editor, &ZVRNoteEditorModel::closeRequested);
        Posts refreshes(QStringLiteral("REFRESHWEBVIEW"));
        Posts shares(QStringLiteral("gotoShareView"));
        const auto n = note(6, 14, "6789ABCD");
        n->chapterID = chapterId;
        editor.editingNote(n, true);
        if (share)
            editor.saveAndShare(text);
        else
            editor.saveNote(text);
        QCOMPARE(presenter.alerts.size(), 1);
        QCOMPARE(presenter.alerts[0].title, QStringLiteral("提示"));
        QCOMPARE(presenter.alerts[0].message, message);
        QCOMPARE(presenter.alerts[0].buttons, QStringList{QStringLiteral("好的")});
        QCOMPARE(closes.count(), 0);
        QCOMPARE(refreshes.seen.size(), 0);
        QCOMPARE(shares.seen.size(), 0);
        QVERIFY(bookNotes().isEmpty());
    }

    // A stored note 0..8 touches the selection 6..14, so saving merges while sharing still uses
    // the selection's own passage.
    void editorSavesAndShares() {
        QVERIFY(store(note(0, 8, "01234567"), 1, 900, "left"));
        zvrtest::RecordingPresentation presenter;
        ZVRNoteEditorModel editor;
        QSignalSpy closes(&editor, &ZVRNoteEditorModel::closeRequested);
        Posts refreshes(QStringLiteral("REFRESHWEBVIEW"));
        Posts shares(QStringLiteral("gotoShareView"));
        editor.editingNote(note(6, 14, "6789ABCD"), true);
        // The editor shows the passage in quotes; a created note has no starting text.
        QCOMPARE(editor.passageText(), QStringLiteral("\"6789ABCD\""));
        QCOMPARE(editor.initialText(), QString());
        editor.saveAndShare(QStringLiteral("mine"));
        QCOMPARE(presenter.alerts.size(), 0);
        QCOMPARE(closes.count(), 1);
        // This close carries false, while the edit-mode save and an unasked "返回" both carry true.
        QCOMPARE(closes[0][0].toBool(), false);
        QCOMPARE(refreshes.seen.size(), 1);
        QCOMPARE(shares.seen.size(), 1);
        // The passage as it was selected, not as merged.
        QCOMPARE(shares.seen[0].object.toString(), QStringLiteral("6789ABCD————mine"));
        // The left note plus the new merged one; the new passage is "01234567" then "89ABCD",
        // after skipping the two shared characters.
        QCOMPARE(bookNotes().size(), 2);
        QCOMPARE(bookNotes().last()->selectString, QStringLiteral("0123456789ABCD"));
    }

    // Edit mode on a synced note: the text the editor starts with is the stored one.
    void editorEditMode() {
        const auto stored = store(note(0, 8, "01234567"), 1, 900, "old");
        zvrtest::RecordingPresentation presenter;
        ZVRNoteEditorModel editor;
        QSignalSpy closes(&editor, &ZVRNoteEditorModel::closeRequested);
        editor.editingNote(db().selectNoteById(stored->noteID), false);
        QCOMPARE(editor.initialText(), QStringLiteral("old"));
        editor.saveNote(QStringLiteral("new"));
        QCOMPARE(closes.count(), 1);
        QCOMPARE(closes[0][0].toBool(), true);
        QCOMPARE(bookNotes().size(), 1);
        QCOMPARE(bookNotes()[0]->noteContent, QStringLiteral("new"));
        // Saving the edit turns status 1 into 2 and keeps the server id, as in
        // editKeepsTheServerId.
        QCOMPARE(bookNotes()[0]->noteStatus, 2);
        QCOMPARE(bookNotes()[0]->noteServerID, 900);
    }

    // The program quits while the editor is open: a text "完成" would store is stored as it
    // would, quietly and without closing; a blank one, a text the note already holds, and an
    // editor left by "返回" or by a save store nothing (more).
    void editorKeepsTheTypedNoteAtQuit_data() {
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("before"); // what the reader did before quitting
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QString>("expected"); // the text stored at the place in the end
        QTest::addColumn<int>("expectedStatus");
        QTest::newRow("create, typed") << true << ""
                                       << "typed" << true << "typed" << 0;
        QTest::newRow("create, line break") << true << ""
                                            << "a\nb" << true << "a\nb" << 0;
        QTest::newRow("create, empty") << true << ""
                                       << "" << false << "" << -1;
        QTest::newRow("create, blanks and tabs") << true << ""
                                                 << " \t " << false << "" << -1;
        QTest::newRow("create, 返回 first") << true << "返回"
                                            << "typed" << false << "" << -1;
        // The save before quitting already stored "typed", so keepAtQuit has nothing left and
        // returns false, yet one note is found.
        QTest::newRow("create, 完成 first") << true << "完成"
                                            << "typed" << false << "typed" << 0;
        QTest::newRow("edit, changed") << false << ""
                                       << "new" << true << "new" << 2;
        QTest::newRow("edit, as it was") << false << ""
                                         << "old" << false << "old" << 1;
        // Emptying an edited note is not kept at quit: the stored "old" stays with status 1.
        QTest::newRow("edit, emptied") << false << ""
                                       << "" << false << "old" << 1;
        QTest::newRow("edit, 返回 first") << false << "返回"
                                          << "new" << false << "old" << 1;
    }
    // Each row sets up the editor, runs the step done before quitting, then calls keepAtQuit once
    // and checks what the store holds.
    void editorKeepsTheTypedNoteAtQuit() {
        QFETCH(bool, create);
        QFETCH(QString, before);
        QFETCH(QString, text);
        QFETCH(bool, kept);
        QFETCH(QString, expected);
        QFETCH(int, expectedStatus);
        zvrtest::RecordingPresentation presenter;
        ZVRNoteEditorModel editor;
        // Edit-mode rows start with one stored note, status 1 and text "old"; create rows start
        // with none.
        QVERIFY(editNote(editor, create));
        if (before == "返回") {
            // The text typed is thrown away on purpose: "放弃" in the question.
            editor.backAction(text);
            if (!presenter.alerts.isEmpty()) {
                // Answer 1 is the second button, "放弃" in the question's button list, after which
                // no alert may be left.
                presenter.alerts.takeLast().answered(1);
                QVERIFY(presenter.alerts.isEmpty());
            }
        } else if (before == "完成")
            editor.saveNote(text);
        // The spy starts only here, so closes from "返回" or "完成" before it are not counted;
        // keepAtQuit itself must not close.
        QSignalSpy closes(&editor, &ZVRNoteEditorModel::closeRequested);
        QCOMPARE(editor.keepAtQuit(text), kept);
        QCOMPARE(closes.count(), 0);
        QCOMPARE(presenter.alerts.size(), 0);
        const auto notes = bookNotes();
        // A negative expected status stands for an empty store; otherwise exactly one note is
        // expected.
        QCOMPARE(notes.size(), expectedStatus < 0 ? 0 : 1);
        if (expectedStatus < 0)
            return;
        QCOMPARE(notes[0]->noteContent, expected);
        QCOMPARE(notes[0]->noteStatus, expectedStatus);
        QCOMPARE(notes[0]->selectString, QStringLiteral("6789ABCD"));
        // Asked again (the quit runs once, but nothing may be stored twice).
        QVERIFY(!editor.keepAtQuit(text));
        // keepAtQuit returned false above, and the count confirms no second row was written.
        QCOMPARE(bookNotes().size(), 1);
    }

    // "返回" with a text typed that the store does not hold asks first; "取消" keeps the editor
    // and its text, "放弃" closes it and stores nothing. With nothing to lose it closes at once.
    void editorAsksBeforeBackThrowsTextAway_data() {
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("asks");
        QTest::newRow("create, typed") << true << "typed" << true;
        QTest::newRow("create, a line break") << true << "\n" << true;
        QTest::newRow("create, nothing") << true << "" << false;
        QTest::newRow("create, blanks and tabs") << true << " \t " << false;
        QTest::newRow("edit, changed") << false << "new" << true;
        // The same text as stored, or an emptied one, loses nothing, so "返回" closes at once.
        QTest::newRow("edit, as stored") << false << "old" << false;
        QTest::newRow("edit, emptied") << false << "" << false;
    }
    // Runs the full question: a second "返回" while asking, "取消", then "返回" again and "放弃", checking
    // closes and the store after each step.
    void editorAsksBeforeBackThrowsTextAway() {
        QFETCH(bool, create);
        QFETCH(QString, text);
        QFETCH(bool, asks);
        zvrtest::RecordingPresentation presenter;
        ZVRNoteEditorModel editor;
        QSignalSpy closes(&editor, &ZVRNoteEditorModel::closeRequested);
        QVERIFY(editNote(editor, create));
        // The count before "返回" is zero in create mode and one in edit mode; no answer may change
        // it.
        const int storedBefore = int(bookNotes().size());
        editor.backAction(text);
        if (!asks) {
            QCOMPARE(presenter.alerts.size(), 0);
            QCOMPARE(closes.count(), 1);
            QCOMPARE(closes[0][0].toBool(), true);
            QCOMPARE(int(bookNotes().size()), storedBefore);
            return;
        }
        QCOMPARE(presenter.alerts.size(), 1);
        // The question text is the editor's DiscardQuestion constant, with "取消" as answer 0 and
        // "放弃" as answer 1.
        QCOMPARE(presenter.alerts[0].message, ZVRNoteEditorModel::DiscardQuestion);
        QCOMPARE(presenter.alerts[0].buttons, (QStringList{"取消", "放弃"}));
        QCOMPARE(closes.count(), 0);
        // While the question is open the editor reports it, which is why the next "返回" raises no
        // second alert.
        QVERIFY(editor.isAskingToDiscard());
        // A second "返回" while the question is open asks nothing more.
        editor.backAction(text);
        QCOMPARE(presenter.alerts.size(), 1);
        // "取消": the editor stays, and the quit would still keep the text.
        presenter.alerts[0].answered(0);
        // After "取消" the editor is neither closed nor asking, and the typed text still counts as
        // at risk.
        QCOMPARE(closes.count(), 0);
        QVERIFY(!editor.isAskingToDiscard());
        QVERIFY(editor.wouldLoseText(text));
        // Asked again, "放弃": closed, nothing stored, and nothing for the quit either.
        editor.backAction(text);
        // Asking again raises a new alert at index 1; answering 1 closes the editor once.
        QCOMPARE(presenter.alerts.size(), 2);
        presenter.alerts[1].answered(1);
        QCOMPARE(closes.count(), 1);
        QCOMPARE(int(bookNotes().size()), storedBefore);
        // After "放弃" there is nothing for the quit to keep, and an edited note still holds "old".
        QVERIFY(!editor.keepAtQuit(text));
        if (!create)
            QCOMPARE(bookNotes()[0]->noteContent, QStringLiteral("old"));
    }

    // ---- the popup and the list ----

    void popupShowsTheTouchingNotesOnceOpen() {
        const auto tapped = store(note(5, 10, "56789"), 0, 0, "tapped");
        QVERIFY(store(note(10, 15, "ABCDE"), 0, 0, "touching"));
        QVERIFY(store(note(16, 20, "GHIJ"), 0, 0, "apart"));
        auto otherChapter = note(5, 10, "56789");
        otherChapter->chapterID = kChapter + 1;
        QVERIFY(store(otherChapter, 0, 0, "other chapter"));
        // Offset 538 in a view of 568 with gap 100 gives the same 100/0 moves as the "less than
        // half the gap below" row.
        ZVRNotePopupModel popup(538, 568, 100, 40);
        QCOMPARE(popup.moves(), (Moves{100, 0}));
        popup.play(tapped);
        QStringList texts;
        for (const auto &n : popup.shownNotes())
            texts << n->noteContent;
        QCOMPARE(texts, (QStringList{"tapped", "touching"}));
        // The content height expected for the two notes shown with these constructor values.
        QCOMPARE(popup.contentHeight(), 180.0);
        // A tap while it opens does not close it.
        QVERIFY(!popup.restore());
        // restore() fails until opened() is called, so a tap while opening leaves the popup open;
        // afterwards it succeeds and the state is Closing.
        popup.opened();
        QVERIFY(popup.restore());
        QCOMPARE(popup.state(), ZVRNotePopupModel::State::Closing);

        zvrtest::RecordingPresentation presenter;
        // The two checks answer differently: empty text after finishing gets one alert, blank text
        // before it another, both recorded by the presenter.
        QVERIFY(!ZVRNotePopupModel::checkFinishedText(QString()));
        QCOMPARE(presenter.alerts.last().message, QStringLiteral("笔记内容不能为空。"));
        QVERIFY(!ZVRNotePopupModel::checkText(QStringLiteral("  ")));
        QCOMPARE(presenter.alerts.last().message, QStringLiteral("请输入笔记内容。"));
    }

    // Builds one list row from a synced note and checks each shown field, then turning to it by
    // selecting its row.
    void listRowsAndTurning() {
        // The shared first chapter id is set to 300, so chapter 301 is numbered 301 − 300 + 1 = 2.
        ZVRSharedValues::shared().noteFirstIndex = 300;
        auto fromServer = note(0, 8, "01234567");
        fromServer->modifyTime = QStringLiteral("20240105083000");
        QVERIFY(store(fromServer, 1, 900, "<b>bold</b> & plain"));
        auto english = note(0, 8, "01234567");
        // Language 2 with refreshWithBook(kBook, 1) is expected to leave this note out, so only
        // one row appears.
        english->language = 2;
        QVERIFY(store(english, 0, 0, "english"));
        ZVRNotesListModel list;
        list.refreshWithBook(kBook, 1);
        QCOMPARE(list.rows().size(), 1);
        const auto &row = list.rows()[0];
        QCOMPARE(row.chapter, QStringLiteral("第2章")); // chapter 301, the second from 300
        QCOMPARE(row.time, QStringLiteral("2024-01-05 08:30:00"));
        QCOMPARE(row.passage, QStringLiteral("01234567"));
        QCOMPARE(row.label, QStringLiteral("笔记："));
        // The text is passed on as stored, markup and ampersand included, with no escaping.
        QCOMPARE(row.text, QStringLiteral("<b>bold</b> & plain"));
        Posts turns(QStringLiteral("turnToNote"));
        // Row 0 posts one turnToNote; row 5 does not exist and posts nothing, so exactly one is
        // seen.
        list.select(0, this);
        list.select(5, this);
        QCOMPARE(turns.seen.size(), 1);
        // The note travels in the notification's userInfo under "note" as a NotePtr, the same note
        // whose text the row shows.
        const auto turned = turns.seen[0].userInfo.value("note").value<NotePtr>();
        QVERIFY(turned);
        QCOMPARE(turned->noteContent, row.text);
    }
};

// Runs the cases without a GUI application.
QTEST_GUILESS_MAIN(TestNotes)
#include "tst_notes.moc"
