/*
 * Pure arithmetic for the reading screen, with no state of its own. It parses the server's and the
 * local times to decide whether to offer a position, turns flow offsets into page indices, and
 * places a point inside a paragraph by share or by line. It also cuts text without splitting a
 * UTF-16 surrogate pair and computes the spacer for an edition switch. A function whose input is
 * not finite, or whose result would leave the int range, returns a fallback value or std::nullopt
 * instead of a number. The two page-holding checks both go through paragraphPoint plus
 * kPageTopSlack, so they always agree on which page holds a point.
 */
#include "Logic/Reading/ZVRReadingMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ZVRReadingMath {

namespace {

// Tries the slash form and then the dash form. It returns an invalid QDateTime when neither
// matches, and every caller treats that as no time at all.
QDateTime parseTime(const QString &text) {
    const QString t = text.trimmed();
    for (const QString &format :
         {QStringLiteral("yyyy/MM/dd HH:mm:ss"), QStringLiteral("yyyy-MM-dd HH:mm:ss")}) {
        QDateTime d = QDateTime::fromString(t, format);
        if (d.isValid())
            return d;
    }
    return QDateTime();
}

// std::isfinite under a short name; it rejects both NaN and the infinities.
bool finite(double v) {
    return std::isfinite(v);
}

} // namespace

bool shouldOfferServerPosition(const QString &serverTimestamp, bool hasLocalPosition,
                               const QString &localLastReadTime,
                               const QString &localLastOperationTime) {
    if (serverTimestamp.trimmed() == QLatin1String("0"))
        return false;
    const QDateTime server = parseTime(serverTimestamp);
    if (!server.isValid())
        return false;
    // From here on the server time is valid. With no local place to compare against, the offer is
    // always made.
    if (!hasLocalPosition || localLastReadTime.isEmpty())
        return true;
    // An unreadable local operation time counts as second 0, so any valid server time is later and
    // the offer is made.
    const QDateTime local = parseTime(localLastOperationTime);
    const qint64 localSecs = local.isValid() ? local.toSecsSinceEpoch() : 0;
    return server.toSecsSinceEpoch() > localSecs;
}

// Example with a 10-page chapter and paragraph page 3: a stored 4 with an operation time gives 4;
// a stored 12, or one without a time, gives 3.
int startPage(bool hasLastOperationTime, int storedPageNumber,
              std::optional<int> paragraphStartPage, int chapterPageCount) {
    if (chapterPageCount <= 0)
        return 0;
    int page = paragraphStartPage.value_or(0);
    if (hasLastOperationTime && storedPageNumber >= 0 && storedPageNumber < chapterPageCount)
        page = storedPageNumber;
    // The bound also covers a paragraph start page past the chapter: 15 in a 10-page chapter gives
    // 9.
    return qBound(0, page, chapterPageCount - 1);
}

QString unescapeTitle(const QString &title) {
    QString t = title;
    t.replace(QStringLiteral("\\u0027"), QStringLiteral("'"));
    return t;
}

int pagesBefore(const QList<int> &chapterPageCounts, int chapterIndex) {
    int sum = 0;
    // An index past the list sums every count, and 0 or a negative index sums none. Example:
    // counts [5, 3, 7] and index 2 give 8.
    for (int i = 0; i < chapterIndex && i < chapterPageCounts.size(); ++i)
        sum += chapterPageCounts.at(i);
    return sum;
}

// Both bounds are inclusive: x = 100 is Previous, x = 220 is Next, and 100.5 is Middle.
TapZone tapZone(double x) {
    if (x <= 100)
        return TapZone::Previous;
    if (x >= 220)
        return TapZone::Next;
    return TapZone::Middle;
}

std::optional<int> pageForOffset(int pagesBeforeChapter, double offset, double pageHeight) {
    // The test is written as !(pageHeight > 0) so that a NaN height, for which every comparison is
    // false, is rejected too.
    if (!(pageHeight > 0) || !finite(pageHeight) || !finite(offset) || offset < 0 ||
        pagesBeforeChapter < 0)
        return std::nullopt;
    // The 0.02 lets an offset within 0.02 x H above a page's top count as that page. With H = 600,
    // offset 1190 gives floor(2.003) = 2, but 1187 gives floor(1.998) = 1.
    const double inChapter = std::floor(offset / pageHeight + 0.02);
    // The overflow test is done in double against max - pagesBefore, so the int addition below
    // cannot overflow.
    if (inChapter > double(std::numeric_limits<int>::max() - pagesBeforeChapter))
        return std::nullopt;
    return pagesBeforeChapter + int(inChapter);
}

double bookmarkOffset(double paragraphStart, double paragraphEnd, double fraction) {
    // A NaN or infinite fraction puts the bookmark at the paragraph's start.
    if (!finite(fraction))
        fraction = 0;
    return paragraphStart + fraction * (paragraphEnd - paragraphStart);
}

double noteOffset(double paragraphStart, double paragraphEnd, int startOffset, int textLength) {
    if (textLength <= 0)
        return paragraphStart;
    // The division is done in double so a partial share is not truncated. Example: start 1000, end
    // 1100, offset 30 of 60 gives 1050.
    return double(startOffset) / double(textLength) * (paragraphEnd - paragraphStart) +
           paragraphStart;
}

std::optional<LineInfo> lineInfo(double pageOffsetH, double paragraphStart, double paragraphEnd) {
    const double above = (pageOffsetH - paragraphStart) / 25.0;
    const double lines = (paragraphEnd - paragraphStart) / 25.0;
    // Both counts must be numbers an int holds (the last line must stay countable too).
    constexpr double intLimit = double(std::numeric_limits<int>::max() - 1);
    if (!finite(above) || !finite(lines) || above >= intLimit || lines >= intLimit)
        return std::nullopt;
    LineInfo info;
    info.line = above >= 1 ? int(above) : 0;
    info.lineInParagraph = info.line + 1;
    info.lineCount = lines > 0 ? int(lines) : 0;
    const double w =
        info.lineCount == 0 ? double(info.line) : double(float(info.line) / float(info.lineCount));
    info.ratio = (w == 1.0) ? 0.9 : w;
    return info;
}

float paragraphSchedule(double pageOffsetH, double paragraphStart, double paragraphEnd) {
    const double height = paragraphEnd - paragraphStart;
    // A negative height is not rejected here; it yields a negative or inverted share like any
    // other.
    if (height == 0 || !finite(height))
        return 0.0f;
    const double v = (pageOffsetH - paragraphStart) / height;
    return finite(v) ? float(v) : 0.0f;
}

double paragraphPoint(double paragraphStart, double paragraphEnd, double share) {
    // The share is clamped to 0..1 and a negative height to 0, so an inverted paragraph always
    // gives its start.
    return paragraphStart + qBound(0.0, share, 1.0) * qMax(0.0, paragraphEnd - paragraphStart);
}

std::optional<int> pageHoldingParagraphPoint(const QList<float> &pageTops, double paragraphStart,
                                             double paragraphEnd, double share) {
    if (pageTops.isEmpty() || !finite(paragraphStart) || !finite(paragraphEnd) || !finite(share))
        return std::nullopt;
    // Example: tops [0, 600, 1200] and a point of 599.7 give 600.2. upper_bound finds 1200 at
    // index 2, so the result is page 1.
    const double point = paragraphPoint(paragraphStart, paragraphEnd, share) + kPageTopSlack;
    // The first page whose top lies below the point, less one.
    const auto below = std::upper_bound(pageTops.cbegin(), pageTops.cend(), point,
                                        [](double p, float top) { return p < double(top); });
    // A point above the first top finds index 0, and qMax keeps the result at page 0.
    return qMax(0, int(below - pageTops.cbegin()) - 1);
}

bool pageHoldsParagraphPoint(double pageTop, double pageHeight, double paragraphStart,
                             double paragraphEnd, double share) {
    if (!finite(pageTop) || !finite(pageHeight) || !finite(paragraphStart) ||
        !finite(paragraphEnd) || !finite(share))
        return false;
    const double point = paragraphPoint(paragraphStart, paragraphEnd, share) + kPageTopSlack;
    // The range is half-open: a point exactly at pageTop + pageHeight belongs to the next page, as
    // in pageHoldingParagraphPoint.
    return point >= pageTop && point < pageTop + pageHeight;
}

QString pageOfPagesLabel(int index, int count) {
    // The index is 0-based and the label 1-based: index 0 of 12 reads "第1页/共12页".
    return QStringLiteral("第%1页/共%2页").arg(index + 1).arg(count);
}

float readSchedule(qint64 progressCharacters, qint64 totalCharacters, int currentIndex,
                   int pageCount) {
    // The last-page check comes before the character test, so an edition with no characters still
    // reads 1.0 on its last page.
    if (pageCount > 0 && currentIndex + 1 == pageCount)
        return 1.0f;
    if (totalCharacters <= 0)
        return 0.0f;
    const double v = double(progressCharacters) / double(totalCharacters);
    return finite(v) ? float(v) : 0.0f;
}

int characterAtRatio(double ratio, int length) {
    const double v = ratio * double(length);
    // There is no upper bound: ratio 1.2 on length 10 gives 12, which textFrom turns into an empty
    // text.
    if (!finite(v) || v < 0)
        return 0;
    return int(v);
}

QString textFrom(const QString &text, int position) {
    if (position < 0)
        position = 0;
    // An empty text makes size() - 1 equal -1, so every position gives an empty result.
    if (position > text.size() - 1)
        return QString();
    // Stepping back onto the high surrogate keeps the pair whole instead of starting on its second
    // half.
    if (position > 0 && text.at(position).isLowSurrogate() &&
        text.at(position - 1).isHighSurrogate())
        --position;
    return text.mid(position);
}

QString cutAt(const QString &text, int length) {
    if (length <= 0)
        return QString();
    if (length >= text.size())
        return text;
    // Example: length 5 with a pair at units 4 and 5 (0-based) would end on the high surrogate, so
    // only 4 units are kept.
    if (text.at(length - 1).isHighSurrogate() && text.at(length).isLowSurrogate())
        --length;
    return text.left(length);
}

QString shareExcerpt(const QString &text) {
    // At 51 units or more, the result is 49 units plus "…", or 48 when a pair sits at the cut.
    if (text.size() < 51)
        return text;
    return cutAt(text, 49) + QStringLiteral("…");
}

std::optional<int> firstParagraphOnPage(const QMap<QString, QList<int>> &paragraphEndDict,
                                        int pageId) {
    // The keys are page numbers written as decimal text.
    const auto it = paragraphEndDict.constFind(QString::number(pageId));
    if (it == paragraphEndDict.constEnd() || it->isEmpty())
        return std::nullopt;
    return it->first();
}

std::optional<int> paragraphAtPageTop(const QMap<QString, QList<int>> &paragraphEndDict,
                                      int pageId) {
    if (const auto id = firstParagraphOnPage(paragraphEndDict, pageId))
        return id;
    // The keys are page numbers as text: "10" sorts before "9", so every key is read.
    std::optional<std::pair<int, int>> nearest; // page, its first paragraph
    for (auto it = paragraphEndDict.cbegin(); it != paragraphEndDict.cend(); ++it) {
        bool ok = false;
        // Keys that are not numbers are skipped.
        const int page = it.key().toInt(&ok);
        // Only the smallest listed page above pageId is kept. Example: with no key "9" and keys
        // "8", "10", "12", pageId 9 gives the first id under "10".
        if (ok && page > pageId && !it->isEmpty() && (!nearest || page < nearest->first))
            nearest = std::pair{page, it->first()};
    }
    return nearest ? std::optional<int>(nearest->second) : std::nullopt;
}

SwitchLanding switchLanding(int startPage, double pageTop, double paragraphStart,
                            double pageHeight) {
    SwitchLanding r;
    r.inChapterPage = startPage;
    // The height is truncated to int so the remainder is taken in whole points.
    const int h = int(pageHeight);
    if (h <= 0 || !finite(pageTop) || !finite(paragraphStart))
        return r;
    const double room = (pageTop + h) - paragraphStart;
    // Rooms past 1e9 are rejected before the conversion to int below.
    if (std::fabs(room) > 1e9)
        return r;
    // Example with T = 1200 and h = 600: O = 1500 gives room 300, so w = 300 and page S + 1. O =
    // 1800 gives w = 0, so page S with no relayout.
    const int w = int(room) % h;
    // A negative room, from a paragraph starting past the page's end, gives a negative remainder.
    // The result stays on page S with spacer 0.
    if (w < 0 || w > h - 1)
        return r;
    r.spacer = float(w);
    // The spacer is stored even when it is 0.
    if (w == 0)
        return r;
    r.relayout = true;
    r.inChapterPage = startPage + 1;
    return r;
}

TurnKind turnKind(int gestureType) {
    // Each listed value of the user default maps to its own transition; any other value, including
    // a missing key read as 0, gives the fade.
    switch (gestureType) {
    case 1:
        return TurnKind::PageCurl;
    case 2:
        return TurnKind::Push;
    case 3:
        return TurnKind::Reveal;
    case 4:
        return TurnKind::MoveIn;
    default:
        return TurnKind::Fade;
    }
}

} // namespace ZVRReadingMath
