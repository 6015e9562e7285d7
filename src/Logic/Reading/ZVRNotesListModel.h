#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class ZVRNote;

// The notes list of the bottom bar's drawer (`ZVRNotesView`) without its widgets: the notes of
// the open book and edition for the signed-in account, all chapters, in store order, and what
// each row shows. Choosing a row posts "turnToNote" with {"note": the note}; the reading screen
// turns to its page.
class ZVRNotesListModel {
public:
    static inline const QString NoteLabel = QStringLiteral("笔记：");

    struct Row {
        std::shared_ptr<ZVRNote> note;
        QString chapter; // "第%ld章"
        QString time;    // "yyyy-MM-dd HH:mm:ss"
        QString passage; // the marked passage
        QString label;   // NoteLabel before the note's text
        QString text;    // the note's text, as typed
    };

    // Reads the notes of the book (server id) and language again.
    void refreshWithBook(qint64 bookServerId, int language);
    const QList<Row> &rows() const { return m_rows; }
    qint64 bookServerId() const { return m_book; }
    int language() const { return m_language; }

    // Posts "turnToNote" for the row's note, with `sender` as the object.
    void select(int row, QObject *sender) const;

private:
    qint64 m_book = 0;
    int m_language = 1;
    QList<Row> m_rows;
};
