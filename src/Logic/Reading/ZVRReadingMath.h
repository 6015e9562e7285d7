#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// The arithmetic of the reading screen and of opening a book, kept apart from views and the web
// engine so that it can be checked with exact numbers. Offsets are flow values of a laid-out
// chapter (page index x page height + top within the page); H is the page height.
namespace ZVRReadingMath {

// ---- Opening ----

// Whether to offer the server's newer reading position. `serverTimestamp` is the server's text
// ("yyyy/MM/dd HH:mm:ss"; "yyyy-MM-dd HH:mm:ss" is accepted too); "0" or an unreadable time
// never asks. Without a local position, or one without a last reading time, it asks; otherwise
// only when the server time is strictly later than the local last operation time (seconds).
bool shouldOfferServerPosition(const QString &serverTimestamp, bool hasLocalPosition,
                               const QString &localLastReadTime,
                               const QString &localLastOperationTime);

// The page of the start chapter to show first. A stored page number is used when the position
// has a last operation time and the number is a page of the chapter; a number past the
// chapter's pages (a font change since) or below 0 falls back to the stored paragraph's start
// page (0 when the paragraph was not found). The result is always a page of the chapter
// (0 for a chapter without pages).
int startPage(bool hasLastOperationTime, int storedPageNumber,
              std::optional<int> paragraphStartPage, int chapterPageCount);

// A title as stored, with every six-character escape "\u0027" turned into an apostrophe.
QString unescapeTitle(const QString &title);

// ---- Pages ----

// Sum of the page counts of chapters 0 .. chapterIndex - 1.
int pagesBefore(const QList<int> &chapterPageCounts, int chapterIndex);

enum class TapZone { Previous, Middle, Next };
// x <= 100 previous page, x >= 220 next page, between them the bars.
TapZone tapZone(double x);
// The middle of the page, where a tap shows or hides the bars (the keys that do the same tap
// there).
constexpr double kMiddleTapX = 160;

// The page of an edition that shows a target offset in a chapter: pages before the chapter plus
// int(offset / H + 0.02). Nothing for an offset that is no page: not a number, infinite,
// negative, or a page past the int range; nothing too for a page height that is not a positive
// number or a negative count of pages before.
std::optional<int> pageForOffset(int pagesBeforeChapter, double offset, double pageHeight);

// A bookmark's offset: start + fraction x (end - start).
double bookmarkOffset(double paragraphStart, double paragraphEnd, double fraction);
// A note's offset: start offset / text length x (end - start) + start; a text of length 0 gives
// the paragraph's start.
double noteOffset(double paragraphStart, double paragraphEnd, int startOffset, int textLength);

// ---- Position and progress ----

struct LineInfo {
    int line = 0;       // lines of the paragraph above the page top (25 points a line)
    int lineCount = 0;  // lines of the whole paragraph
    double ratio = 0.0; // share of the paragraph above the page top (0.9 for a whole one)
    int lineInParagraph = 1;
};
// Where the page top lies in its top paragraph. Nothing when an offset is not a finite number or
// a count of lines (above the page top, or in the paragraph) lies past the int range.
std::optional<LineInfo> lineInfo(double pageOffsetH, double paragraphStart, double paragraphEnd);

// (pageOffsetH - start) / (end - start); 0 when the paragraph has no height.
float paragraphSchedule(double pageOffsetH, double paragraphStart, double paragraphEnd);

// The point `share` (0 .. 1, clamped) of the way into a paragraph laid out from
// `paragraphStart` to `paragraphEnd` (an inverted paragraph is its start), in flow points.
double paragraphPoint(double paragraphStart, double paragraphEnd, double share);
// A share is kept in single precision (as the position record keeps it), so the point of a page
// top carried through a share comes back up to a few millionths of a point above that top: a
// point less than this above a page top counts as that page's. Lines are tens of points high,
// so no line of the page before lies there.
constexpr double kPageTopSlack = 0.5;
// The page of a chapter that holds the point `share` of the way into a paragraph: the last page
// whose top (flow points, ascending in `pageTops`) lies at or above it, kPageTopSlack allowed.
// Nothing when the chapter has no pages or a value is not a finite number.
std::optional<int> pageHoldingParagraphPoint(const QList<float> &pageTops, double paragraphStart,
                                             double paragraphEnd, double share);
// Whether the page whose top is `pageTop` (`pageHeight` high) holds that point, by the same rule.
bool pageHoldsParagraphPoint(double pageTop, double pageHeight, double paragraphStart,
                             double paragraphEnd, double share);

// The bar's page label, in the interface's language: "第<index + 1>页/共<count>页".
QString pageOfPagesLabel(int index, int count);

// The share of the book read: 1.0 on the last page, else progress / total characters, 0 when the
// edition has no characters. Never NaN or infinite.
float readSchedule(qint64 progressCharacters, qint64 totalCharacters, int currentIndex,
                   int pageCount);

// int(ratio x length), the character of the top paragraph at the page top.
int characterAtRatio(double ratio, int length);

// The text from `position` on; empty when the position is past the text. A position on the
// second half of a surrogate pair starts at the pair.
QString textFrom(const QString &text, int position);
// At most `length` UTF-16 units of the text, one fewer when the cut would split a pair.
QString cutAt(const QString &text, int length);
// A passage for sharing: whole below 51 units, else its first 49 and "…".
QString shareExcerpt(const QString &text);

// ---- Edition switch ----

// The paragraph to align: the first id listed for page `pageId` in a chapter's page-end map.
std::optional<int> firstParagraphOnPage(const QMap<QString, QList<int>> &paragraphEndDict,
                                        int pageId);
// The paragraph the top of page `pageId` lies in: the first one ending on the page, or, on a
// page that a long paragraph fills without ending, the first one ending on the nearest later
// page (that paragraph spans the page). None when the map lists nothing from the page on.
std::optional<int> paragraphAtPageTop(const QMap<QString, QList<int>> &paragraphEndDict,
                                      int pageId);

struct SwitchLanding {
    bool relayout = false; // the chapter must be laid out again with a spacer
    float spacer = 0;      // spacer height in points (changeChapterOffset)
    int inChapterPage = 0; // page of the chapter to land on (after the spacer: S + 1)
};
// The spacer that brings a paragraph starting at offset O on page S (whose top is T) to the
// top of the next page: w = int((T + h) - O) mod h, h = int(H). w outside 0 .. h - 1, or 0
// (already at a page top), lands directly on page S.
SwitchLanding switchLanding(int startPage, double pageTop, double paragraphStart,
                            double pageHeight);

// The page-turn transition of the user default "gestureType": 1 page curl, 2 push, 3 reveal,
// 4 move-in, anything else the fade.
enum class TurnKind { Fade, PageCurl, Push, Reveal, MoveIn };
TurnKind turnKind(int gestureType);

} // namespace ZVRReadingMath
