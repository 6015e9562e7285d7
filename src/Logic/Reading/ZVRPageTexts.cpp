#include "Logic/Reading/ZVRPageTexts.h"

#include "Models/ZVRNote.h"

#include <QStringView>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ZVRPageTexts {

QMap<QString, QString> parametersWithString(const QString &query) {
    QMap<QString, QString> out;
    const QString decoded = QUrl::fromPercentEncoding(query.toUtf8());
    for (const QString &piece : decoded.split(u'&')) {
        const QStringList kv = piece.split(u'=');
        if (kv.size() == 2)
            out.insert(kv.at(0), kv.at(1));
    }
    return out;
}

int tapOffsetToTop(int y, int height, float pageOffsetH, int pageHeight) {
    if (pageHeight <= 0)
        return 0;
    // The span's end is summed in 64 bits: a span near the end of a very long chapter lies past
    // the int range. The shown page's band is compared as a double for the same reason.
    const qint64 band = y / pageHeight;
    int top = 3;
    if (band == (qint64(y) + height) / pageHeight)
        top = y; // the span lies within one page band
    else if (std::trunc((double(pageOffsetH) + 0.01) / pageHeight) == double(band))
        top = y; // the span starts on the shown page
    return top % pageHeight;
}

QString subSelection(const QString &text) {
    static const QString marks = QStringLiteral("。？！.?!");
    QString s = text;
    if (s.startsWith(QChar(0x2026)))
        s.remove(0, 2);
    else if (!s.isEmpty() && marks.contains(s.front()))
        s.remove(0, 1);
    if (s.endsWith(QChar(0x2026)))
        s.chop(2);
    else if (!s.isEmpty() && marks.contains(s.back()))
        s.chop(1);
    return s;
}

namespace {

// Where `needle` starts in `text`, every occurrence, overlapping ones included (Knuth-Morris-Pratt:
// linear in both lengths, whatever repeats in them).
std::vector<bool> occurrences(QStringView text, QStringView needle) {
    std::vector<bool> at(size_t(text.size()), false);
    const qsizetype m = needle.size();
    if (m == 0 || m > text.size())
        return at;
    std::vector<qsizetype> border(size_t(m), 0);
    for (qsizetype i = 1, b = 0; i < m; ++i) {
        while (b > 0 && needle[i] != needle[b])
            b = border[size_t(b - 1)];
        if (needle[i] == needle[b])
            ++b;
        border[size_t(i)] = b;
    }
    for (qsizetype i = 0, b = 0; i < text.size(); ++i) {
        while (b > 0 && text[i] != needle[b])
            b = border[size_t(b - 1)];
        if (text[i] == needle[b])
            ++b;
        if (b == m) {
            at[size_t(i - m + 1)] = true;
            b = border[size_t(b - 1)];
        }
    }
    return at;
}

} // namespace

QString sentenceForSharing(const QString &nodeText, const QString &selection, int language) {
    const QString cut = subSelection(selection);
    const QStringView text(nodeText);
    const qsizetype n = text.size();
    const qsizetype len = cut.size();
    if (len == 0 || n == 0)
        return QString();
    // The sentence marks are all single UTF-16 units outside the surrogate range, so a unit that
    // is no mark belongs to a run of non-marks, whole characters or halves of a pair alike.
    const char16_t full = language == 1 ? u'。' : u'.';
    const char16_t bang = language == 1 ? u'！' : u'!';
    const char16_t ask = language == 1 ? u'？' : u'?';
    const auto isMark = [&](qsizetype i) {
        const char16_t c = text[i].unicode();
        return c == full || c == bang || c == ask || c == u'…';
    };
    qsizetype lastMark = n - 1;
    while (lastMark >= 0 && !isMark(lastMark))
        --lastMark;
    if (lastMark < 0)
        return QString(); // no sentence ends in this text
    const std::vector<bool> at = occurrences(text, cut);
    // The selection may start at k when a sentence mark follows it somewhere.
    const auto usable = [&](qsizetype k) { return at[size_t(k)] && k + len <= lastMark; };
    const auto nextMark = [&](qsizetype i) {
        while (i < n && !isMark(i))
            ++i;
        return i;
    };
    // The last usable start from `from` up to the next mark (that mark included), and that mark
    // (n when none): a selection holding marks may start on one.
    struct Run {
        qsizetype start;
        qsizetype end;
    };
    const auto lastStartInRun = [&](qsizetype from) {
        Run r{-1, from};
        for (; r.end < n && !isMark(r.end); ++r.end)
            if (usable(r.end))
                r.start = r.end;
        if (r.end < n && usable(r.end))
            r.start = r.end;
        return r;
    };

    // One pass from the left. A sentence is taken from a mark (kept at its front, as the mark that
    // ends the sentence before), or from the text's start or the end of the sentence taken
    // before, over the run of non-marks holding the selection's last usable start there, to the
    // first mark after the selection. Where a mark could be the front or the selection's own
    // first character, the front comes first; at the very start of the text the other way round.
    QString joined;
    for (qsizetype p = 0; p < n;) {
        qsizetype start = -1;
        qsizetype next = n;
        if (!isMark(p)) {
            const Run r = lastStartInRun(p);
            start = r.start;
            next = r.end;
        } else {
            const Run r = lastStartInRun(p + 1);
            next = r.end;
            if (p == 0)
                start = usable(0) ? 0 : r.start;
            else
                start = r.start >= 0 ? r.start : (usable(p) ? p : -1);
        }
        if (start < 0) {
            p = next;
            continue;
        }
        const qsizetype end = nextMark(start + len); // < n: a mark follows a usable start
        if (!joined.isEmpty())
            joined += u',';
        joined += text.sliced(p, end + 1 - p);
        p = end + 1;
    }
    static const QString leading = QStringLiteral("。？！…?.(){}[]$+*|^\\");
    if (!joined.isEmpty() && leading.contains(joined.front()))
        joined.remove(0, 1);
    return joined;
}

QString shareTextFrom(const QString &text) {
    static const QString set = QStringLiteral(",.!?^]*)。，！？］）”");
    QString out = text;
    for (int i = 0; i < out.size() && set.contains(out.at(i)); ++i)
        out[i] = u' ';
    return out;
}

NoteList getNotesInTheSameParagraph(const std::shared_ptr<ZVRNote> &first, NoteList &notes) {
    NoteList group;
    if (notes.size() < 2) {
        group = notes;
        notes.clear();
    } else {
        const qint64 paragraph = first ? first->startParagraphId : notes.first()->startParagraphId;
        for (auto it = notes.begin(); it != notes.end();) {
            if ((*it)->startParagraphId == paragraph) {
                group << *it;
                it = notes.erase(it);
            } else {
                ++it;
            }
        }
    }
    std::stable_sort(group.begin(), group.end(),
                     [](const auto &a, const auto &b) { return a->startOffset < b->startOffset; });
    return group;
}

bool isConncetBetweenFirstNote(const ZVRNote &first, const ZVRNote &second) {
    if (first.startParagraphId != second.startParagraphId)
        return false;
    return first.endOffset >= second.startOffset && second.endOffset >= first.startOffset;
}

QList<Segment> compareListByFirstList(const NoteList &notes, const QString &paragraphText) {
    NoteList sorted;
    for (const auto &n : notes)
        if (n)
            sorted << n;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto &a, const auto &b) { return a->startOffset < b->startOffset; });
    QList<Segment> out;
    for (const auto &n : sorted) {
        const int start = qMax(0, n->startOffset);
        const int end = qMax(start, n->endOffset);
        if (!out.isEmpty() && start <= out.last().end) {
            out.last().end = qMax(out.last().end, end); // touching ranges join
            continue;
        }
        out << Segment{n->noteID, start, end, QString()};
    }
    for (Segment &s : out)
        s.text = paragraphText.mid(s.start, s.end - s.start);
    return out;
}

} // namespace ZVRPageTexts
