#pragma once

#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

class ZVRGetNoteResp;
class ZVRNote;

// The open book's notes kept in step with the web service, for the signed-in account (the user
// default "accountID"; 0 when nobody is signed in):
//  - when the book opens (startNoteSync): the notes deleted on the device whose deletion the
//    server has not received are sent first; once the server has them, exactly those pending
//    deletions go, and the server's notes of the book are fetched and merged into the store;
//  - at the end of each reading span (uploadNote): the notes not in step (new or changed) are
//    sent; each note the server returns is marked in step with its server id. When a note
//    without a server id is among them, the server's notes of the book are read first: a note
//    the server already has (same chapter, paragraph, offsets, language and passage: an upload
//    whose answer never came) takes the server's id instead of being sent again (adoptServerNotes;
//    the opening's merge does the same before it adds the server's notes).
//  - A batch the server refuses (it answers with a code other than 0 or 3) counts one attempt for
//    each of its notes, kept under the user default "noteUploadRefusals" by local id and
//    modification time; a note refused before goes in a batch of its own, and after kMaxRefusals
//    it is no longer sent (it stays on the device and in the notes list; an edit gives it its
//    attempts again). A transport failure counts nothing.
// The merge (mergeNotes): a note in step that the server no longer has is deleted (only when the
// reply really listed the server's notes); a server note matching a local one by server id wins
// when its modification time is later, and the local one is marked changed when it is later
// (times in any of the three forms; a time that cannot be read changes nothing); a server note
// without a local counterpart is stored as in step. The merge runs as one unit of the store.
//
// A call refused because the session has expired goes again after the silent re-login of the
// service layer (ZVRSilentLogin); a failed call ends this opening's sync, and the notes go at
// the next span end or opening. Notes on their way to the server are not sent again by an upload
// that overlaps. A note edited while its upload runs stays "changed"; one deleted meanwhile is
// queued for deletion under the id the server gave it. Main thread only.
class ZVRNoteSync : public QObject {
    Q_OBJECT
public:
    using NoteList = QList<std::shared_ptr<ZVRNote>>;
    enum class Phase { Idle, Deleting, Downloading, Merged, Failed };
    Q_ENUM(Phase)

    // `bookServerId`: the book's server id, which keys its notes.
    explicit ZVRNoteSync(qint64 bookServerId, QObject *parent = nullptr);
    ~ZVRNoteSync() override;

    // The chapter index a note from the server is stored with (the server sends only the
    // chapter's server id). By default: the chapter id less the first chapter id of the open
    // edition (ZVRSharedValues::noteFirstIndex), -1 when below it.
    void setChapterIndexOf(std::function<int(const ZVRNote &)> chapterIndexOf);

    // The sync of an opening: pending deletions first, then the download and the merge.
    void startNoteSync();
    // Sends the notes not in step with the server (nothing when there are none).
    void uploadNote();

    // The note items of an upload: a deletion's carry "status" 0 and the time `now`, a save's
    // "status" 1 and the note's own time; "id" only for a note the server knows (state 2).
    static QJsonArray readyForUpload(const NoteList &notes, bool deletion, const QString &now);

    // Merges the server's notes of the book into the store (see above).
    void mergeNotes(const ZVRGetNoteResp &reply);
    // Marks the notes of a save's reply in step (`sent`: the notes the upload carried).
    void acceptSavedNotes(const NoteList &sent, const NoteList &returned);

    // The notes of the book not in step that are no longer sent (refused kMaxRefusals times).
    NoteList givenUpNotes() const;
    // A note the server already has takes its id (see above); runs inside a unit of the store.
    void adoptServerNotes(const ZVRGetNoteResp &reply);

    static inline const QString RefusalsKey = QStringLiteral("noteUploadRefusals");
    static constexpr int kMaxRefusals = 3;
    // How often the server refused the note as it is now.
    static int refusalsOf(const ZVRNote &note);

    Phase phase() const { return m_phase; }
    // The pending deletions are being sent.
    bool isDeleteNote() const { return m_isDeleteNote; }
    int uploadsRunning() const { return m_uploads; }

signals:
    void phaseChanged(ZVRNoteSync::Phase phase);
    // An upload is over: `accepted` when the server answered it.
    void uploadEnded(bool accepted);

private:
    void setPhase(Phase phase);
    void sendDeletions(const NoteList &pending);
    void getNotes();
    qint64 account() const;
    NoteList notesToSend() const;
    void sendBatches(const QList<int> &ids);
    void sendBatch(const NoteList &notes);
    void finishUpload(const QList<int> &ids, bool accepted);
    static QVariantMap refusals();
    static void countRefusal(const NoteList &notes);
    static void forgetRefusals(const NoteList &notes);
    QString now() const;

    qint64 m_book;
    std::function<int(const ZVRNote &)> m_chapterIndexOf;
    Phase m_phase = Phase::Idle;
    bool m_isDeleteNote = false;
    int m_opening = 0; // counts openings, so a late reply of an earlier one is ignored
    int m_uploads = 0;
    QSet<int> m_onTheWay; // local ids of notes an upload carries now
};
