/*
 * Drives the note editor's save and leave paths. editingNote sets the note and the mode, then
 * saves run checkText and ZVRNoteActions' create or edit. A successful save sets m_left and posts
 * REFRESHWEBVIEW. Once m_left is set, wouldLoseText is false, so neither backAction's question nor
 * keepAtQuit acts again. Alerts go through ZVRScreenHost, and closing is asked for by the
 * closeRequested signal.
 */
#include "Logic/Reading/ZVRNoteEditorModel.h"

#include "Logic/Common/ZVRScreenHost.h"
#include "Logic/Reading/ZVRNoteActions.h"
#include "Logic/Reading/ZVRNoteRules.h"
#include "Models/ZVRNote.h"
#include "Platform/Log.h"
#include "Platform/NotificationCenter.h"

#include <QDateTime>
#include <QPointer>

ZVRNoteEditorModel::ZVRNoteEditorModel(QObject *parent)
    : QObject(parent), m_discard(this, DiscardQuestion) {}

ZVRNoteEditorModel::~ZVRNoteEditorModel() = default;

void ZVRNoteEditorModel::editingNote(const std::shared_ptr<ZVRNote> &note, bool isCreateNote) {
    m_note = note;
    m_isCreate = isCreateNote;
}

QString ZVRNoteEditorModel::passageText() const {
    // Without a note the result is just the two quotes.
    return QStringLiteral("\"%1\"").arg(m_note ? m_note->selectString : QString());
}

QString ZVRNoteEditorModel::initialText() const {
    return !m_isCreate && m_note ? m_note->noteContent : QString();
}

bool ZVRNoteEditorModel::checkText(const QString &text) {
    if (ZVRNoteRules::isAcceptableText(text))
        return true;
    ZVRScreenHost::inform(QStringLiteral("提示"), QStringLiteral("请输入笔记内容。"),
                          QStringLiteral("好的"));
    return false;
}

bool ZVRNoteEditorModel::saveNoteToDataBase(const QString &text) {
    if (!checkText(text))
        return false;
    bool stored = false;
    // With no note nothing is stored, so the "not saved" alert is shown.
    if (m_note) {
        // Gives the "yyyy-MM-dd HH:mm:ss" form used for note times.
        const QString now = ZVRNoteRules::timeText(QDateTime::currentDateTime());
        stored = m_isCreate ? ZVRNoteActions::createNote(*m_note, text, now)
                            : ZVRNoteActions::editNote(*m_note, text, now);
    }
    if (!stored) {
        // The editor stays with the text as typed, so nothing is lost.
        ZVRScreenHost::inform(QStringLiteral("提示"), QStringLiteral("笔记未能保存，请再试一次。"),
                              QStringLiteral("好的"));
        return false;
    }
    m_left = true;
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("REFRESHWEBVIEW"));
    return true;
}

void ZVRNoteEditorModel::saveNote(const QString &text) {
    if (saveNoteToDataBase(text))
        emit closeRequested(true);
}

void ZVRNoteEditorModel::saveAndShare(const QString &text) {
    // The passage is taken before saving, so the share text uses the selection as it was chosen.
    const QString passage = m_note ? m_note->selectString : QString();
    if (!saveNoteToDataBase(text))
        return;
    emit closeRequested(false);
    platform::NotificationCenter::defaultCenter().post(
        QStringLiteral("gotoShareView"), QStringLiteral("%1————%2").arg(passage, text));
}

void ZVRNoteEditorModel::backAction(const QString &text) {
    // QPointer makes the answer do nothing if the model is gone before the question is answered.
    QPointer<ZVRNoteEditorModel> self(this);
    m_discard.leave(wouldLoseText(text), [self] {
        if (!self)
            return;
        self->m_left = true;
        emit self->closeRequested(true);
    });
}

bool ZVRNoteEditorModel::wouldLoseText(const QString &text) const {
    // A blank text is never treated as lost, since checkText would refuse it anyway.
    if (m_left || !m_note || !ZVRNoteRules::isAcceptableText(text))
        return false;
    // Nothing typed that the note does not hold.
    return m_isCreate || text != m_note->noteContent;
}

bool ZVRNoteEditorModel::keepAtQuit(const QString &text) {
    // Example: in edit mode with text equal to the note's content, nothing is written and false is
    // returned.
    if (!wouldLoseText(text))
        return false;
    const QString now = ZVRNoteRules::timeText(QDateTime::currentDateTime());
    const bool stored = m_isCreate ? ZVRNoteActions::createNote(*m_note, text, now)
                                   : ZVRNoteActions::editNote(*m_note, text, now);
    if (!stored) {
        ZVRLOG(QStringLiteral("the note typed when the program quit was not stored"));
        return false;
    }
    // Setting m_left makes a second quit call return false without writing again.
    m_left = true;
    return true;
}
