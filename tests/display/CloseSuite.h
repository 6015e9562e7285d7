#pragma once

// What the suites share that close the program itself as a person closes it (the window
// manager's close message, the quit shortcut, SIGTERM): the data folder with two bilingual books
// whose covers have colours of their own, the roads of the close, the notes the program left on
// disk, and the passage selected on the page for a note. Each suite runs its own X server and
// program, so that each keeps well within its time-out.

#include "ProgramSuite.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

namespace zvrdisplay {

constexpr qint64 kFirstBook = 1;
constexpr qint64 kSecondBook = 2;
// The word the English edition holds in every chapter's title.
inline const QString kCloseWord = QStringLiteral("zebra");

// The covers of the two books: colours no other picture on the shelf has.
bool isMagenta(QRgb c);
bool isGreen(QRgb c);
// The note editor's background covers the window.
bool isEditorBackground(QRgb c);
// A note's underline on the page (reddish brown).
bool isUnderline(QRgb c);
// The passage of a note in the popup (light blue).
bool isPopupPassage(QRgb c);
// A note's text in the notes list (#774433).
bool isListNoteText(QRgb c);
// The same page, whatever notes it underlines.
bool sameText(const QImage &a, const QImage &b);
QString timeText(const QDateTime &t);

// Where the drags that select a passage start and end on a line.
constexpr int kDragFrom = 75;
constexpr int kDragTo = 235;
// The vertical centres of the lines of text of a page that run at least from kDragFrom - 10 to
// kDragTo (a drag along them starts on text and stays inside one paragraph).
QList<int> fullLines(const QImage &page);

class CloseSuite : public ProgramSuite {
public:
    explicit CloseSuite(bool haveDisplay);

protected:
    // The data folder the program runs on: the two downloaded books, a reader who has seen the
    // guides, the loopback web service as the server. Fails the test on the way.
    void prepareBooks();
    // Waits until the screen shows `page`; the capture is kept either way.
    bool showsPage(const QImage &page, const QString &name);
    // The texts of the second book's notes, as the program left them on disk.
    QStringList storedNotes();
    // The program closed by one of the roads people take: "window" (the window manager's close
    // message), "ctrl+q" (the quit shortcut, once the window has the keyboard, as a window
    // manager gives it to the window clicked) or "sigterm".
    bool closeBy(const QString &road);
    // The program's pop-up menu on the screen (a window of its own, smaller than the program's).
    QRect popupMenu();
    // Drags along the line at `y`, then chooses "笔记", the third item of the menu beside the
    // selection (分享, 搜索, 笔记); true once the note editor covers the window.
    bool openNoteEditor(int y);
};

} // namespace zvrdisplay
