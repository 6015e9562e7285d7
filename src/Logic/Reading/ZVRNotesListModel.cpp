/*
 * Builds the notes list's rows from the store and hands a chosen row's note to the reading screen
 * through the notification center. refreshWithBook replaces every row and remembers the book and
 * language. select reads the rows that refresh left, so a row index refers to the last refresh.
 */
#include "Logic/Reading/ZVRNotesListModel.h"

#include "Logic/Reading/ZVRNoteActions.h"
#include "Logic/Reading/ZVRNoteRules.h"
#include "Models/ZVRNote.h"
#include "Platform/NotificationCenter.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVRSharedValues.h"

void ZVRNotesListModel::refreshWithBook(qint64 bookServerId, int language) {
    m_book = bookServerId;
    m_language = language;
    m_rows.clear();
    // Read once per refresh and passed with each note's chapter id to chapterLabel.
    const qint64 first = ZVRSharedValues::shared().noteFirstIndex;
    for (const auto &note : ZVRDBAction::sharedDBAction().selectNotesByBookID(
             bookServerId, ZVRNoteActions::accountId(), -1, language)) {
        Row row;
        row.note = note;
        row.chapter = ZVRNoteRules::chapterLabel(note->chapterID, first);
        row.time = ZVRNoteRules::listTime(note->modifyTime);
        row.passage = note->selectString;
        row.label = NoteLabel;
        row.text = note->noteContent;
        m_rows.append(row);
    }
}

void ZVRNotesListModel::select(int row, QObject *sender) const {
    // An index outside the rows, including any index before the first refresh, posts nothing.
    if (row < 0 || row >= m_rows.size())
        return;
    platform::NotificationCenter::defaultCenter().post(
        QStringLiteral("turnToNote"), QVariant::fromValue(sender),
        QVariantMap{{QStringLiteral("note"), QVariant::fromValue(m_rows.at(row).note)}});
}
