#pragma once

#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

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
//    sent; each note the server returns is marked in step with its server id.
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
    QString now() const;

    qint64 m_book;
    std::function<int(const ZVRNote &)> m_chapterIndexOf;
    Phase m_phase = Phase::Idle;
    bool m_isDeleteNote = false;
    int m_opening = 0; // counts openings, so a late reply of an earlier one is ignored
    int m_uploads = 0;
    QSet<int> m_onTheWay; // local ids of notes an upload carries now
};
