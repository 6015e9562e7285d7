#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <memory>

class ZVRNote;

// What the page view works out from texts alone, with no page: the messages of the touch bridge,
// the underlines of a paragraph's notes and the words a selection is shared with.
namespace ZVRPageTexts {

// One underline: the note id it carries and its range of paragraph text, [start, end).
struct Segment {
    int noteId = 0;
    int start = 0;
    int end = 0;
    QString text;
};
using NoteList = QList<std::shared_ptr<ZVRNote>>;

// ---- the bridge's messages ----
// Percent-decoded query pairs: pieces split at "&", each at "="; only pieces with exactly two
// parts count, a later key replaces an earlier one.
QMap<QString, QString> parametersWithString(const QString &query);
// Top of a tapped span within the shown page. A span lying within one page band keeps its top;
// one crossing a band's end keeps it when it starts on the shown page, else it is continued from
// the next band's top (3 points in).
int tapOffsetToTop(int y, int height, float pageOffsetH, int pageHeight);

// ---- underlines ----
// Moves the first note and the others with its start paragraph out of `notes`, sorted by start.
NoteList getNotesInTheSameParagraph(const std::shared_ptr<ZVRNote> &first, NoteList &notes);
bool isConncetBetweenFirstNote(const ZVRNote &first, const ZVRNote &second);
// The underlines of one paragraph's notes: touching notes (inclusive bounds) become one segment
// carrying the id of the note that starts first.
QList<Segment> compareListByFirstList(const NoteList &notes,
                                      const QString &paragraphText = QString());

// ---- sharing ----
// The words-around-the-selection text for sharing: every sentence of `nodeText` that holds the
// selection (cut of one leading and one trailing sentence mark), joined by ",", with one leading
// mark removed. The selection is matched literally; a sentence ends at a mark of the language
// (1: "。！？…", else ".!?…"), so a text with no mark after the selection gives nothing. Found in
// one pass over the text, linear in its length. Empty when none holds it.
QString sentenceForSharing(const QString &nodeText, const QString &selection, int language);
// The selection with one leading and one trailing sentence mark cut ("…" counts two).
QString subSelection(const QString &text);
// The text posted for sharing: leading punctuation replaced by blanks.
QString shareTextFrom(const QString &text);

} // namespace ZVRPageTexts
