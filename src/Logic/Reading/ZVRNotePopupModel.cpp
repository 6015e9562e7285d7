/*
 * Holds the note popup's geometry and open state. The constructor fixes how far each half moves.
 * play loads the notes to show and starts opening. opened, restore and closed step the state, so a
 * tap only closes a fully open popup.
 */
#include "Logic/Reading/ZVRNotePopupModel.h"

#include "Logic/Common/ZVRScreenHost.h"
#include "Logic/Reading/ZVRNoteActions.h"
#include "Models/ZVRNote.h"
#include "Utils/ZVRDBAction.h"

ZVRNotePopupModel::ZVRNotePopupModel(double offset, double height, double gap, double position)
    : m_offset(offset), m_height(height), m_gap(gap), m_position(position),
      m_moves(ZVRNoteRules::splitMoves(offset, height, gap)) {}

void ZVRNotePopupModel::play(const std::shared_ptr<ZVRNote> &note) {
    m_note = note;
    m_shown.clear();
    if (note) {
        // The notes are read from the store on every play, so the list reflects edits made since
        // the last opening.
        const auto notes = ZVRDBAction::sharedDBAction().selectNotesByBookID(
            note->bookID, ZVRNoteActions::accountId(), -1, note->language);
        m_shown = ZVRNoteRules::notesTouching(*note, notes);
    }
    m_state = State::Opening;
}

bool ZVRNotePopupModel::restore() {
    // Taps while opening, closing or closed are ignored.
    if (m_state != State::Played)
        return false;
    m_state = State::Closing;
    return true;
}

std::shared_ptr<ZVRNote> ZVRNotePopupModel::shownNote(int noteId) const {
    for (const auto &n : m_shown)
        if (n->noteID == noteId)
            return n;
    return nullptr;
}

double ZVRNotePopupModel::keyboardLift(double keyboardTop) const {
    return ZVRNoteRules::keyboardLift(m_offset, m_moves.down, keyboardTop);
}

std::shared_ptr<ZVRNote> ZVRNotePopupModel::noteToKeepAtQuit(int noteId,
                                                             const QString &text) const {
    const auto note = shownNote(noteId);
    // Compared with the shown note's loaded text; a blank text or an unchanged one gives null.
    if (!note || !ZVRNoteRules::isAcceptableText(text) || text == note->noteContent)
        return nullptr;
    return note;
}

bool ZVRNotePopupModel::checkText(const QString &text) {
    if (ZVRNoteRules::isAcceptableText(text))
        return true;
    ZVRScreenHost::inform(QStringLiteral("提示"), QStringLiteral("请输入笔记内容。"),
                          QStringLiteral("好的"));
    return false;
}

bool ZVRNotePopupModel::checkFinishedText(const QString &text) {
    // Only an empty text is refused here; a text of blanks passes, unlike in checkText.
    if (!text.isEmpty())
        return true;
    ZVRScreenHost::inform(QStringLiteral("提示"), QStringLiteral("笔记内容不能为空。"),
                          QStringLiteral("好的"));
    return false;
}
