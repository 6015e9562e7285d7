#include "Logic/Reading/ZVRPageTexts.h"

#include "Models/ZVRNote.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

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
    int top = 3;
    if (y / pageHeight == (y + height) / pageHeight)
        top = y; // the span lies within one page band
    else if (int((double(pageOffsetH) + 0.01) / pageHeight) == y / pageHeight)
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

QString sentenceForSharing(const QString &nodeText, const QString &selection, int language) {
    const QString cut = subSelection(selection);
    if (cut.isEmpty() || nodeText.isEmpty())
        return QString();
    const QString marks = language == 1 ? QStringLiteral("。！？…") : QStringLiteral(".!?…");
    const QString cls = QStringLiteral("[") + QRegularExpression::escape(marks) + u']';
    const QString notMark = QStringLiteral("[^") + QRegularExpression::escape(marks) + u']';
    // The selected text is matched literally.
    const QRegularExpression re(
        QStringLiteral("(?:^|%1)?%2*%3%2*%1").arg(cls, notMark, QRegularExpression::escape(cut)),
        QRegularExpression::UseUnicodePropertiesOption);
    QStringList found;
    for (auto it = re.globalMatch(nodeText); it.hasNext();)
        found << it.next().captured(0);
    QString joined = found.join(u',');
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
