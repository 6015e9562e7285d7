#include "Logic/Reading/ZVRNoteRules.h"

#include "Models/ZVRNote.h"

#include <algorithm>

namespace ZVRNoteRules {

namespace {

const QString kTimeForm = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// Characters [pos, pos + count) of `text`, clamped to the text; a cut that falls inside a
// surrogate pair widens to keep the pair whole.
QString slice(const QString &text, qint64 pos, qint64 count) {
    const qint64 size = text.size();
    qint64 from = std::clamp<qint64>(pos, 0, size);
    qint64 to = std::clamp<qint64>(pos + std::max<qint64>(count, 0), from, size);
    if (from > 0 && from < size && text.at(from).isLowSurrogate() &&
        text.at(from - 1).isHighSurrogate())
        --from;
    if (to > 0 && to < size && text.at(to).isLowSurrogate() && text.at(to - 1).isHighSurrogate())
        ++to;
    return text.mid(from, to - from);
}

bool isBlankOrTab(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

} // namespace

QString timeText(const QDateTime &time) {
    return time.toString(kTimeForm);
}

QString nowText() {
    return timeText(QDateTime::currentDateTime());
}

bool touches(const ZVRNote &a, const ZVRNote &b) {
    return a.startParagraphId == b.startParagraphId && a.endOffset >= b.startOffset &&
           b.endOffset >= a.startOffset;
}

Range mergeForCreate(const Range &created, qint64 paragraphId, const NoteList &stored) {
    qint64 s = created.start;
    qint64 e = created.end;
    QString p = created.passage;
    for (const auto &n : stored) {
        if (!n || n->startParagraphId != paragraphId || n->endOffset < s || n->startOffset > e)
            continue;
        const qint64 ns = n->startOffset;
        const qint64 ne = n->endOffset;
        if (s < ns && e < ne)
            p = slice(p, 0, e - s) + slice(n->selectString, e - ns, ne - e);
        else if (s >= ns && e >= ne)
            p = slice(n->selectString, 0, ne - ns) + slice(p, ne - s, e - ne);
        else if (s >= ns && e < ne)
            p = n->selectString;
        // Otherwise the new range covers the stored one and keeps its passage.
        s = std::min(s, ns);
        e = std::max(e, ne);
    }
    return Range{int(s), int(e), p};
}

bool isAcceptableText(const QString &text) {
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && isBlankOrTab(text.at(from)))
        ++from;
    while (to > from && isBlankOrTab(text.at(to - 1)))
        --to;
    return to > from;
}

namespace {

// The fields of a note time (year, month, day, hour, minute, second) in any of the three forms,
// read digit by digit: merges compare thousands of times.
struct TimeFields {
    QDate date;
    QTime time;
};

std::optional<TimeFields> readTime(const QString &text) {
    // Where each field starts, and the separators between them ('\0': none).
    struct Form {
        int size;
        int at[6];
        char dateSep;
    };
    static constexpr Form forms[] = {
        {19, {0, 5, 8, 11, 14, 17}, '/'}, // yyyy/MM/dd HH:mm:ss
        {19, {0, 5, 8, 11, 14, 17}, '-'}, // yyyy-MM-dd HH:mm:ss
        {14, {0, 4, 6, 8, 10, 12}, '\0'}, // yyyyMMddHHmmss
    };
    for (const Form &form : forms) {
        if (text.size() != form.size)
            continue;
        if (form.dateSep != '\0' &&
            (text[4] != QLatin1Char(form.dateSep) || text[7] != QLatin1Char(form.dateSep) ||
             text[10] != u' ' || text[13] != u':' || text[16] != u':'))
            continue;
        int v[6];
        bool ok = true;
        for (int f = 0; f < 6 && ok; ++f) {
            const int width = f == 0 ? 4 : 2;
            int n = 0;
            for (int i = 0; i < width; ++i) {
                const QChar c = text[form.at[f] + i];
                if (c < u'0' || c > u'9') {
                    ok = false;
                    break;
                }
                n = n * 10 + (c.unicode() - u'0');
            }
            v[f] = n;
        }
        if (!ok)
            continue;
        const QDate date(v[0], v[1], v[2]);
        const QTime time(v[3], v[4], v[5]);
        if (date.isValid() && time.isValid())
            return TimeFields{date, time};
    }
    return std::nullopt;
}

} // namespace

std::optional<QDateTime> parseTime(const QString &text) {
    const auto fields = readTime(text);
    if (!fields)
        return std::nullopt;
    return QDateTime(fields->date, fields->time);
}

std::optional<int> compareTimes(const QString &a, const QString &b) {
    // Both are local wall-clock times: their fields order them.
    const auto ta = readTime(a);
    const auto tb = readTime(b);
    if (!ta || !tb)
        return std::nullopt;
    if (ta->date != tb->date)
        return ta->date < tb->date ? -1 : 1;
    if (ta->time != tb->time)
        return ta->time < tb->time ? -1 : 1;
    return 0;
}

QString listTime(const QString &modifyTime) {
    const auto t = parseTime(modifyTime);
    return t ? timeText(*t) : modifyTime;
}

QString chapterLabel(qint64 chapterID, qint64 firstChapterId) {
    // Counted from 1, as the contents drawer counts the chapters. A chapter before the first
    // (a note whose chapter is not known) is named by no number rather than a wrong one.
    if (chapterID < firstChapterId)
        return QString();
    return QStringLiteral("第%1章").arg(chapterID - firstChapterId + 1);
}

Moves splitMoves(double offset, double height, double gap) {
    const double below = height - offset;
    double up = 60;
    double down = 60;
    if (below < gap) {
        down = below - gap / 2;
        up = gap - down;
    }
    if (offset < gap) {
        up = offset - gap / 2;
        down = gap - up;
    }
    if (down < 0) {
        down = 0;
        up = gap;
    } else if (up < 0) {
        up = 0;
        down = gap;
    }
    return Moves{up, down};
}

double keyboardLift(double offset, double down, double keyboardTop) {
    return std::max(0.0, offset + down - keyboardTop);
}

NoteList notesTouching(const ZVRNote &tapped, const NoteList &notes) {
    NoteList shown;
    for (const auto &n : notes)
        if (n && n->chapterID == tapped.chapterID && touches(*n, tapped))
            shown.append(n);
    return shown;
}

} // namespace ZVRNoteRules
