#pragma once

#include "Logic/Common/ZVRDiscardQuestion.h"

#include <QObject>
#include <QString>

#include <memory>

class ZVRNote;

// The note editor ("笔记") without its widgets: a new note made from a selection (create mode)
// or a stored note (edit mode), the text check, saving, and saving with sharing. The editor
// `ZVRNoteViewController` draws it and closes when told.
//
// Saving in create mode stores a new note that takes in the stored notes of the same paragraph
// it touches (ZVRNoteActions::createNote); in edit mode the note takes the new text. The text is
// kept exactly as typed. After a save "REFRESHWEBVIEW" is posted so the page draws its
// underlines again; "保存并分享" then posts "gotoShareView" with "passage————text". "返回" with a
// text typed that the store does not hold asks first (DiscardQuestion, "取消" / "放弃"). A person
// who closes the program while typing has not thrown the text away ("返回" does that): the quit
// keeps it (keepAtQuit).
class ZVRNoteEditorModel : public QObject {
    Q_OBJECT
public:
    static inline const QString DiscardQuestion = QStringLiteral("笔记尚未保存，确定放弃吗？");

    explicit ZVRNoteEditorModel(QObject *parent = nullptr);
    ~ZVRNoteEditorModel() override;

    // Keeps the note and the mode (`editingNote:isCreateNote:`).
    void editingNote(const std::shared_ptr<ZVRNote> &note, bool isCreateNote);
    std::shared_ptr<ZVRNote> note() const { return m_note; }
    bool isCreate() const { return m_isCreate; }
    // The passage between straight double quotes.
    QString passageText() const;
    // What the text field starts with: the note's text in edit mode, nothing in create mode.
    QString initialText() const;

    // The text check: not empty after trimming blanks and tabs; otherwise the alert
    // "提示" / "请输入笔记内容。" / "好的". True when the text passed.
    bool checkText(const QString &text);
    // Stores the note (after the text check); "REFRESHWEBVIEW" follows. True when the note was
    // stored; a store that refused the write gives the alert "提示" / "笔记未能保存，请再试一次。"
    // / "好的" and false, and the editor stays open with the text.
    bool saveNoteToDataBase(const QString &text);
    // "完成": saves and, when the note was stored, asks to close (animated).
    void saveNote(const QString &text);
    // "保存并分享": saves and, when the note was stored, asks to close (not animated) and posts
    // "gotoShareView" with the passage as selected and the text as typed.
    void saveAndShare(const QString &text);
    // "返回" with `text` in the field: asks to close (animated) and saves nothing; with a text
    // that would be lost (wouldLoseText) only after "放弃" in the question.
    void backAction(const QString &text);
    // The text is one the store could keep (not blank) and does not hold yet: a new note's text,
    // or a stored note's changed text.
    bool wouldLoseText(const QString &text) const;
    bool isAskingToDiscard() const { return m_discard.isAsking(); }
    // The program quits with the editor open: the text is stored as "完成" stores it, with
    // nothing shown and nothing closed. Nothing for a blank text, for a text left as the note
    // had it (edit mode), or once the editor was left by "返回" or a save. True when a note was
    // written.
    bool keepAtQuit(const QString &text);

signals:
    void closeRequested(bool animated);

private:
    std::shared_ptr<ZVRNote> m_note;
    bool m_isCreate = false;
    bool m_left = false; // "返回" chosen, or the note saved: the editor is closing
    ZVRDiscardQuestion m_discard;
};
