#include "Logic/Reading/ZVRNoteSync.h"

#include "Logic/Reading/ZVRNoteActions.h"
#include "Logic/Reading/ZVRNoteRules.h"
#include "Logic/Reading/ZVRServiceCall.h"
#include "Models/Requests/ZVRDeleteNoteReq.h"
#include "Models/Requests/ZVRDeleteNoteResp.h"
#include "Models/Requests/ZVRGetNoteReq.h"
#include "Models/Requests/ZVRGetNoteResp.h"
#include "Models/Requests/ZVRSaveNoteReq.h"
#include "Models/Requests/ZVRSaveNoteResp.h"
#include "Models/ZVRNote.h"
#include "Platform/UserDefaults.h"
#include "Services/ZVRNoteService.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVRDataBase.h"
#include "Utils/ZVRSharedValues.h"

#include <QHash>

#include <algorithm>
#include <limits>

namespace {

using NotePtr = std::shared_ptr<ZVRNote>;

const QString kNoteSyncAccountKey = QStringLiteral("accountID");

// The place of a note in its book, which a save's reply keeps.
bool samePlace(const ZVRNote &a, const ZVRNote &b) {
    return a.bookID == b.bookID && a.chapterID == b.chapterID &&
           a.startParagraphId == b.startParagraphId && a.startOffset == b.startOffset &&
           a.endOffset == b.endOffset && a.language == b.language;
}

// The account value the requests carry: what "accountID" holds, if anything.
std::optional<qint64> requestAccount() {
    auto &defaults = platform::UserDefaults::standard();
    if (!defaults.hasKey(kNoteSyncAccountKey))
        return std::nullopt;
    return defaults.integerForKey(kNoteSyncAccountKey);
}

} // namespace

ZVRNoteSync::ZVRNoteSync(qint64 bookServerId, QObject *parent)
    : QObject(parent), m_book(bookServerId), m_chapterIndexOf([](const ZVRNote &note) {
          const qint64 index = note.chapterID - ZVRSharedValues::shared().noteFirstIndex;
          return index >= 0 && index <= std::numeric_limits<int>::max() ? int(index) : -1;
      }) {}

ZVRNoteSync::~ZVRNoteSync() = default;

void ZVRNoteSync::setChapterIndexOf(std::function<int(const ZVRNote &)> chapterIndexOf) {
    m_chapterIndexOf = std::move(chapterIndexOf);
}

qint64 ZVRNoteSync::account() const {
    return ZVRNoteActions::accountId();
}

QString ZVRNoteSync::now() const {
    return ZVRNoteRules::timeText(QDateTime::currentDateTime());
}

void ZVRNoteSync::setPhase(Phase phase) {
    if (m_phase == phase)
        return;
    m_phase = phase;
    emit phaseChanged(phase);
}

QJsonArray ZVRNoteSync::readyForUpload(const NoteList &notes, bool deletion, const QString &now) {
    QJsonArray items;
    for (const auto &note : notes) {
        if (!note)
            continue;
        items.append(deletion ? ZVRDeleteNoteReq::noteItem(*note, now)
                              : ZVRSaveNoteReq::noteItem(*note));
    }
    return items;
}

// ---------------------------------------------------------------- opening: deletions, download

void ZVRNoteSync::startNoteSync() {
    ++m_opening;
    m_isDeleteNote = false;
    const NoteList pending =
        ZVRDBAction::sharedDBAction().selectHaveDeleteNoteWithBookId(m_book, account());
    if (!pending.isEmpty()) {
        m_isDeleteNote = true;
        sendDeletions(pending);
    } else {
        getNotes();
    }
}

void ZVRNoteSync::sendDeletions(const NoteList &pending) {
    setPhase(Phase::Deleting);
    const int opening = m_opening;
    auto record = std::make_shared<ZVRDeleteNoteReq>();
    record->acountId = requestAccount();
    record->minutes = readyForUpload(pending, true, now());

    auto *call = new ZVRServiceCall<ZVRNoteService, ZVRDeleteNoteResp>(this);
    auto answered = std::make_shared<bool>(false);
    call->onSuccess = [this, pending, opening,
                       answered](const std::shared_ptr<ZVRDeleteNoteResp> &) {
        *answered = true;
        // Exactly the deletions sent: one made while the call ran waits for the next opening.
        ZVRDataBase::share().runAsUnit([&] {
            auto &notes = ZVRDBAction::sharedDBAction().notes();
            for (const auto &n : pending)
                notes.deleteZVRDeleteNoteById(n->noteID);
            return true;
        });
        if (opening != m_opening)
            return;
        m_isDeleteNote = false;
        getNotes();
    };
    call->onEnd = [this, opening, answered] {
        if (!*answered && opening == m_opening) {
            m_isDeleteNote = false;
            setPhase(Phase::Failed);
        }
    };
    call->service()->deleteNote(record, call);
    call->watchEnd();
}

void ZVRNoteSync::getNotes() {
    setPhase(Phase::Downloading);
    const int opening = m_opening;
    auto record = std::make_shared<ZVRGetNoteReq>();
    record->acountId = platform::UserDefaults::standard().stringForKey(kNoteSyncAccountKey);
    record->bookId = m_book;

    auto *call = new ZVRServiceCall<ZVRNoteService, ZVRGetNoteResp>(this);
    auto answered = std::make_shared<bool>(false);
    call->onSuccess = [this, opening, answered](const std::shared_ptr<ZVRGetNoteResp> &reply) {
        *answered = true;
        if (opening != m_opening)
            return;
        mergeNotes(*reply);
        setPhase(Phase::Merged);
    };
    call->onEnd = [this, opening, answered] {
        if (!*answered && opening == m_opening)
            setPhase(Phase::Failed);
    };
    call->service()->getNote(record, call);
    call->watchEnd();
}

void ZVRNoteSync::mergeNotes(const ZVRGetNoteResp &reply) {
    ZVRDBAction &db = ZVRDBAction::sharedDBAction();
    auto &store = db.notes();
    const qint64 accountId = account();

    // Only notes with a server id can be matched or kept in step. The returned ones are walked
    // in the order of their server ids (the order the server lists them in; another order is
    // sorted once), beside the book's notes in the same order, so no note is looked up.
    bool complete = reply.hasMinutes;
    QList<qsizetype> order; // indexes into reply.minutes
    order.reserve(reply.minutes.size());
    for (qsizetype i = 0; i < reply.minutes.size(); ++i) {
        if (reply.minutes.at(i)->noteID > 0)
            order.append(i);
        else
            complete = false;
    }
    const auto byReturnedId = [&reply](qsizetype a, qsizetype b) {
        return reply.minutes.at(a)->noteID < reply.minutes.at(b)->noteID;
    };
    if (!std::is_sorted(order.cbegin(), order.cend(), byReturnedId))
        std::stable_sort(order.begin(), order.end(), byReturnedId);

    ZVRDataBase::share().runAsUnit([&] {
        // A note sent from here whose answer never came is the server's note: it takes the
        // server's id rather than coming down again as a copy.
        adoptServerNotes(reply);
        // The book's notes with a server id, and the server ids of notes deleted here whose
        // deletion has not reached the server yet (those stay deleted), both by server id.
        NoteList local;
        for (const auto &n : db.selectNotesByBookIDNoteStatus(m_book, accountId, -1, 4))
            if (n->noteServerID != 0)
                local.append(n);
        std::stable_sort(local.begin(), local.end(), [](const auto &a, const auto &b) {
            return a->noteServerID < b->noteServerID;
        });
        QList<int> deletedHere;
        for (const auto &pending : db.selectHaveDeleteNoteWithBookId(m_book, accountId))
            if (pending->noteServerID != 0)
                deletedHere.append(pending->noteServerID);
        std::sort(deletedHere.begin(), deletedHere.end());

        QList<int> gone;                         // in step here, no longer on the server
        QList<ZVRNoteStore::RowUpdate> updates;  // matched notes whose times differ
        QList<bool> isNew(reply.minutes.size()); // returned notes without a counterpart
        qsizetype l = 0, d = 0;
        int previous = 0; // the server id walked last (server ids are positive)
        // Passes the book's notes below a server id: those of the id walked last were matched;
        // any other in step was deleted elsewhere. A reply that does not list the server's
        // notes tells nothing of the kind.
        const auto passLocal = [&](qint64 belowId) {
            for (; l < local.size() && local.at(l)->noteServerID < belowId; ++l) {
                const ZVRNote &n = *local.at(l);
                if (complete && n.noteStatus == 1 && n.noteServerID != previous)
                    gone.append(n.noteID);
            }
        };
        for (const qsizetype i : std::as_const(order)) {
            const ZVRNote &r = *reply.minutes.at(i);
            passLocal(r.noteID);
            previous = r.noteID;
            while (d < deletedHere.size() && deletedHere.at(d) < r.noteID)
                ++d;
            if (d < deletedHere.size() && deletedHere.at(d) == r.noteID)
                continue;
            qsizetype m = l;
            for (; m < local.size() && local.at(m)->noteServerID == r.noteID; ++m) {
                const ZVRNote &mine = *local.at(m);
                const auto newer = ZVRNoteRules::compareTimes(r.modifyTime, mine.modifyTime);
                if (!newer || *newer == 0)
                    continue;
                if (*newer > 0)
                    updates.append({mine.noteID, 1, r.noteID, r.noteContent, r.modifyTime});
                else if (mine.noteStatus != 2)
                    updates.append(
                        {mine.noteID, 2, mine.noteServerID, mine.noteContent, mine.modifyTime});
            }
            isNew[i] = m == l;
        }
        passLocal(std::numeric_limits<qint64>::max());

        // The new notes go in together, in the reply's order.
        QList<ZVRNote> added;
        for (qsizetype i = 0; i < reply.minutes.size(); ++i) {
            if (!isNew.at(i))
                continue;
            ZVRNote stored = *reply.minutes.at(i);
            // The reply answers for this account and book, whether or not it says so.
            stored.accountID = accountId;
            if (stored.bookID <= 0)
                stored.bookID = m_book;
            stored.noteServerID = stored.noteID;
            stored.noteStatus = 1;
            stored.chapterIndex = m_chapterIndexOf(stored);
            added.append(std::move(stored));
        }
        return store.deleteNotesById(gone) && store.updateNoteRows(updates) &&
               store.insertNotes(added);
    });
}

// ---------------------------------------------------------------- uploads at span ends

QVariantMap ZVRNoteSync::refusals() {
    return platform::UserDefaults::standard().dictionaryForKey(RefusalsKey);
}

int ZVRNoteSync::refusalsOf(const ZVRNote &note) {
    // Counted per text: an edited note has its attempts again.
    const QStringList entry = refusals().value(QString::number(note.noteID)).toString().split(u'|');
    if (entry.size() != 2 || entry.at(1) != note.modifyTime)
        return 0;
    return entry.at(0).toInt();
}

void ZVRNoteSync::countRefusal(const NoteList &notes) {
    QVariantMap all = refusals();
    for (const auto &n : notes)
        all.insert(QString::number(n->noteID),
                   QStringLiteral("%1|%2").arg(refusalsOf(*n) + 1).arg(n->modifyTime));
    auto &defaults = platform::UserDefaults::standard();
    defaults.setObject(RefusalsKey, all);
    defaults.synchronize();
}

void ZVRNoteSync::forgetRefusals(const NoteList &notes) {
    QVariantMap all = refusals();
    bool changed = false;
    for (const auto &n : notes)
        changed = all.remove(QString::number(n->noteID)) > 0 || changed;
    if (!changed)
        return;
    auto &defaults = platform::UserDefaults::standard();
    if (all.isEmpty())
        defaults.removeObjectForKey(RefusalsKey);
    else
        defaults.setObject(RefusalsKey, all);
    defaults.synchronize();
}

ZVRNoteSync::NoteList ZVRNoteSync::notesToSend() const {
    NoteList notes;
    for (const auto &n :
         ZVRDBAction::sharedDBAction().selectNotesByBookIDNoteStatus(m_book, account(), -1, 3))
        if (!m_onTheWay.contains(n->noteID) && refusalsOf(*n) < kMaxRefusals)
            notes.append(n);
    return notes;
}

ZVRNoteSync::NoteList ZVRNoteSync::givenUpNotes() const {
    NoteList notes;
    for (const auto &n :
         ZVRDBAction::sharedDBAction().selectNotesByBookIDNoteStatus(m_book, account(), -1, 3))
        if (refusalsOf(*n) >= kMaxRefusals)
            notes.append(n);
    return notes;
}

void ZVRNoteSync::uploadNote() {
    const NoteList notes = notesToSend();
    if (notes.isEmpty())
        return;
    QList<int> ids;
    bool unknownToServer = false;
    for (const auto &n : notes) {
        ids.append(n->noteID);
        m_onTheWay.insert(n->noteID);
        unknownToServer = unknownToServer || n->noteStatus == 0;
    }
    ++m_uploads;
    if (!unknownToServer) {
        sendBatches(ids);
        return;
    }
    // A note without a server id may have reached the server in an upload whose answer never
    // came: the server's notes of the book are read first, and a note the server has already
    // takes its id instead of being sent again as a copy.
    auto record = std::make_shared<ZVRGetNoteReq>();
    record->acountId = platform::UserDefaults::standard().stringForKey(kNoteSyncAccountKey);
    record->bookId = m_book;
    auto *call = new ZVRServiceCall<ZVRNoteService, ZVRGetNoteResp>(this);
    auto answered = std::make_shared<bool>(false);
    call->onSuccess = [this, ids, answered](const std::shared_ptr<ZVRGetNoteResp> &reply) {
        *answered = true;
        ZVRDataBase::share().runAsUnit([&] {
            adoptServerNotes(*reply);
            return true;
        });
        sendBatches(ids);
    };
    call->onEnd = [this, ids, answered] {
        if (*answered)
            return;
        // Not known whether the server has them: they wait for the next span end.
        finishUpload(ids, false);
    };
    call->service()->getNote(record, call);
    call->watchEnd();
}

void ZVRNoteSync::finishUpload(const QList<int> &ids, bool accepted) {
    for (int id : ids)
        m_onTheWay.remove(id);
    --m_uploads;
    emit uploadEnded(accepted);
}

void ZVRNoteSync::sendBatches(const QList<int> &ids) {
    // The notes still to send, as the store holds them now (one may have taken a server id and
    // be in step, been edited or been deleted meanwhile).
    NoteList fresh;
    QList<NoteList> alone;
    QList<int> done = ids;
    for (const auto &n :
         ZVRDBAction::sharedDBAction().selectNotesByBookIDNoteStatus(m_book, account(), -1, 3)) {
        if (!done.removeOne(n->noteID))
            continue;
        // A note the server refused before goes on its own, so it cannot hold back the others.
        if (refusalsOf(*n) > 0)
            alone.append(NoteList{n});
        else
            fresh.append(n);
    }
    for (int id : std::as_const(done))
        m_onTheWay.remove(id);
    if (!fresh.isEmpty())
        alone.prepend(fresh);
    if (alone.isEmpty()) {
        --m_uploads;
        emit uploadEnded(true);
        return;
    }
    m_uploads += int(alone.size()) - 1;
    for (const NoteList &batch : std::as_const(alone))
        sendBatch(batch);
}

void ZVRNoteSync::sendBatch(const NoteList &notes) {
    QList<int> ids;
    for (const auto &n : notes)
        ids.append(n->noteID);
    auto record = std::make_shared<ZVRSaveNoteReq>();
    record->acountId = requestAccount();
    record->minutes = readyForUpload(notes, false, now());

    auto *call = new ZVRServiceCall<ZVRNoteService, ZVRSaveNoteResp>(this);
    auto answered = std::make_shared<bool>(false);
    auto failed = std::make_shared<bool>(false);
    call->onSuccess = [this, notes, answered](const std::shared_ptr<ZVRSaveNoteResp> &reply) {
        *answered = true;
        acceptSavedNotes(notes, reply->minuteList);
        forgetRefusals(notes);
    };
    // A transport failure, or a lapsed session that could not be renewed.
    call->onFailure = [failed](const auto &) { *failed = true; };
    call->onEnd = [this, notes, ids, answered, failed] {
        // Answered with another code: the server refused the batch. Each of its notes counts
        // an attempt; after kMaxRefusals it stays on the device only.
        if (!*answered && !*failed)
            countRefusal(notes);
        finishUpload(ids, *answered);
    };
    call->service()->sendNote(record, call);
    call->watchEnd();
}

void ZVRNoteSync::adoptServerNotes(const ZVRGetNoteResp &reply) {
    ZVRDBAction &db = ZVRDBAction::sharedDBAction();
    auto &store = db.notes();
    QList<NotePtr> unsent = db.selectNotesByBookIDNoteStatus(m_book, account(), -1, 0);
    if (unsent.isEmpty())
        return;
    QSet<int> known;
    for (const auto &n : db.selectNotesByBookIDNoteStatus(m_book, account(), -1, 4))
        if (n->noteServerID != 0)
            known.insert(n->noteServerID);
    for (const auto &r : reply.minutes) {
        if (r->noteID <= 0 || known.contains(r->noteID))
            continue;
        ZVRNote place = *r;
        if (place.bookID <= 0)
            place.bookID = m_book;
        for (auto it = unsent.begin(); it != unsent.end(); ++it) {
            const ZVRNote &mine = **it;
            if (!samePlace(mine, place) || mine.selectString != place.selectString)
                continue;
            // The server has this note: it keeps its id; a text changed here goes up by it.
            const bool sameText = mine.noteContent == place.noteContent;
            store.updateNoteRow(mine.noteID, sameText ? 1 : 2, r->noteID, mine.noteContent,
                                mine.modifyTime);
            known.insert(r->noteID);
            unsent.erase(it);
            break;
        }
    }
}

void ZVRNoteSync::acceptSavedNotes(const NoteList &sent, const NoteList &returned) {
    ZVRDBAction &db = ZVRDBAction::sharedDBAction();
    auto &store = db.notes();
    const qint64 accountId = account();
    ZVRDataBase::share().runAsUnit([&] {
        QHash<int, NotePtr> current;
        for (const auto &n : db.selectNotesByBookIDNoteStatus(m_book, accountId, -1, 4))
            current.insert(n->noteID, n);
        QList<NotePtr> unmatched = sent;
        for (const auto &r : returned) {
            if (!r || r->noteID <= 0)
                continue; // without an id the note stays to be sent again
            ZVRNote place = *r;
            place.accountID = accountId;
            if (place.bookID <= 0)
                place.bookID = m_book;
            NotePtr mine;
            for (auto it = unmatched.begin(); it != unmatched.end(); ++it) {
                if (samePlace(**it, place)) {
                    mine = *it;
                    unmatched.erase(it);
                    break;
                }
            }
            if (!mine)
                continue;
            const NotePtr now = current.value(mine->noteID);
            if (!now) {
                // Deleted while the upload ran: the server's copy must go too (a note deleted
                // under the same server id is already queued).
                if (mine->noteServerID == r->noteID)
                    continue;
                ZVRNote gone = *mine;
                gone.noteServerID = r->noteID;
                gone.noteStatus = 2;
                gone.status = 0;
                db.insertDeleteNote(gone);
            } else if (now->modifyTime == mine->modifyTime &&
                       now->noteContent == mine->noteContent) {
                store.updateNoteRow(mine->noteID, 1, r->noteID, r->noteContent, r->modifyTime);
            } else {
                // Edited while the upload ran: it keeps its new text and goes again, by its id.
                store.updateNoteRow(mine->noteID, 2, r->noteID, now->noteContent, now->modifyTime);
            }
        }
        return true;
    });
}
