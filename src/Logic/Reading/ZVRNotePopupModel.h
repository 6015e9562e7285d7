#pragma once

#include "Logic/Reading/ZVRNoteRules.h"

#include <QList>
#include <QString>

#include <memory>

class ZVRNote;

// The note popup (`ZVRNoteInfo`) without its widgets: where the page splits and how far each
// half moves, which notes show in the gap (those touching the tapped note), its state (a tap on
// a half closes it only once it is open), how far it rises above the keyboard, and the check of
// a note's text saved in it.
class ZVRNotePopupModel {
public:
    enum class State { Closed, Opening, Played, Closing };

    // `offset` (O): where the view splits; `height` (H): the view's height; `gap` (G): the height
    // of the note area; `position`: the tapped x, where the notch points.
    ZVRNotePopupModel(double offset, double height, double gap, double position);

    // Opens for `note`: reads the notes of its book, account and language (all chapters) and
    // keeps those that touch it. State: Opening.
    void play(const std::shared_ptr<ZVRNote> &note);
    void opened() { m_state = State::Played; }
    // A tap on a half: true when the popup may close now (it is open); state Closing.
    bool restore();
    void closed() { m_state = State::Closed; }
    State state() const { return m_state; }

    double offset() const { return m_offset; }
    double gap() const { return m_gap; }
    double position() const { return m_position; }
    ZVRNoteRules::Moves moves() const { return m_moves; }
    std::shared_ptr<ZVRNote> note() const { return m_note; }
    const QList<std::shared_ptr<ZVRNote>> &shownNotes() const { return m_shown; }
    // The shown note with that local id (null when none).
    std::shared_ptr<ZVRNote> shownNote(int noteId) const;
    // Height of the scrolling area's content: 90 points per note shown.
    double contentHeight() const { return 90.0 * m_shown.size(); }
    // How far the open popup rises for a keyboard whose top is at `keyboardTop`.
    double keyboardLift(double keyboardTop) const;

    // The text check of a content view's "保存" (blank texts refused with "请输入笔记内容。").
    static bool checkText(const QString &text);
    // The check of the popup itself when a text arrives: an empty text is refused with
    // "笔记内容不能为空。". True when the text may be saved.
    static bool checkFinishedText(const QString &text);
    // The program quits with the popup open: the note shown with that local id whose text
    // `text` "保存" would store (both checks pass, quietly, and the note does not hold it
    // yet); null when there is nothing to keep.
    std::shared_ptr<ZVRNote> noteToKeepAtQuit(int noteId, const QString &text) const;

private:
    double m_offset;
    double m_height;
    double m_gap;
    double m_position;
    ZVRNoteRules::Moves m_moves;
    State m_state = State::Closed;
    std::shared_ptr<ZVRNote> m_note;
    QList<std::shared_ptr<ZVRNote>> m_shown;
};
