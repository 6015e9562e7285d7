// The words a shared passage is posted with (ZVRPageTexts::sentenceForSharing: every sentence of
// the paragraph holding the selection) in paragraphs of 100,000 characters: one letter with no
// mark, the same with a closing mark, Chinese with no mark, one long Chinese sentence, repeated
// English sentences that each hold the selection, and surrogate pairs with no mark. Baseline in
// the same run: a plain search of the paragraph for the selection plus a count of its sentence
// marks (what any reading of the sentences must at least look at). Where a sentence mark follows
// the selection, the regular expression the sentences were found with before runs too (without
// one it backtracks for tens of seconds). Median of 21 alternating rounds, minimum beside it.
#include "Logic/Reading/ZVRPageTexts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

struct Case {
    const char *name;
    QString node;
    QString selection;
    int language;
    bool expressionEnds; // a mark follows the selection: the old expression ends quickly
};

double median(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

double minimum(const QList<double> &v) {
    return *std::min_element(v.begin(), v.end());
}

double timeMs(const std::function<qsizetype()> &run, qsizetype *sink) {
    QElapsedTimer t;
    t.start();
    *sink += run();
    return double(t.nsecsElapsed()) / 1e6;
}

// The least any reading of the sentences does: find the selection, count the marks.
qsizetype baseline(const Case &c) {
    const QString marks = c.language == 1 ? QStringLiteral("。！？…") : QStringLiteral(".!?…");
    qsizetype count = c.node.indexOf(c.selection);
    for (const QChar m : marks)
        count += c.node.count(m);
    return count;
}

// The regular expression the sentences were found with before.
qsizetype byExpression(const Case &c) {
    const QString cut = ZVRPageTexts::subSelection(c.selection);
    const QString marks = c.language == 1 ? QStringLiteral("。！？…") : QStringLiteral(".!?…");
    const QString cls = QStringLiteral("[") + QRegularExpression::escape(marks) + u']';
    const QString notMark = QStringLiteral("[^") + QRegularExpression::escape(marks) + u']';
    const QRegularExpression re(
        QStringLiteral("(?:^|%1)?%2*%3%2*%1").arg(cls, notMark, QRegularExpression::escape(cut)),
        QRegularExpression::UseUnicodePropertiesOption);
    qsizetype length = 0;
    for (auto it = re.globalMatch(c.node); it.hasNext();)
        length += it.next().capturedLength(0);
    return length;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QString face = QString::fromUcs4(U"\U0001F600");
    const QList<Case> cases{
        {"one letter, no mark", QString(100000, u'a'), QStringLiteral("aaaaaa"), 2, false},
        {"one letter, a closing mark", QString(100000, u'a') + u'.', QStringLiteral("aaaaaa"), 2,
         true},
        {"chinese, no mark", QStringLiteral("床前明月光疑是地上霜").repeated(10000),
         QStringLiteral("月光疑是地"), 1, false},
        {"one long chinese sentence",
         QStringLiteral("我们走了很久，").repeated(14285) + QStringLiteral("终于到了。"),
         QStringLiteral("终于到"), 1, true},
        {"repeated sentences", QStringLiteral("We walked on. ").repeated(7143),
         QStringLiteral("walked"), 2, true},
        {"surrogate pairs, no mark", face.repeated(50000), face.repeated(3), 2, false},
    };
    constexpr int kRounds = 21;
    qsizetype sink = 0;
    std::printf("%-28s %8s %8s %10s %10s %7s %12s\n", "paragraph (100,000 units)", "chars",
                "result", "one pass", "baseline", "ratio", "expression");
    for (const Case &c : cases) {
        QList<double> pass, base, expression;
        qsizetype resultLength = 0;
        for (int round = 0; round < kRounds; ++round) {
            pass << timeMs(
                [&] {
                    resultLength =
                        ZVRPageTexts::sentenceForSharing(c.node, c.selection, c.language).size();
                    return resultLength;
                },
                &sink);
            base << timeMs([&] { return baseline(c); }, &sink);
            if (c.expressionEnds && round < 5)
                expression << timeMs([&] { return byExpression(c); }, &sink);
        }
        const double p = median(pass), b = median(base);
        const QByteArray old = c.expressionEnds
                                   ? QByteArray::number(median(expression), 'f', 2) + " ms"
                                   : QByteArrayLiteral("(unbounded)");
        std::printf("%-28s %8lld %8lld %7.2f ms %7.2f ms %7.2f %12s   (min %.2f / %.2f ms)\n",
                    c.name, static_cast<long long>(c.node.size()),
                    static_cast<long long>(resultLength), p, b, b > 0 ? p / b : 0.0,
                    old.constData(), minimum(pass), minimum(base));
    }
    std::printf("(checksum %lld)\n", static_cast<long long>(sink));
    return 0;
}
