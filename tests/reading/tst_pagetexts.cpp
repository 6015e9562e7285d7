/*
 * Tests the text helpers of ZVRPageTexts: parsing the bridge's query strings, placing a tapped
 * span on its page, merging the underlines of a paragraph's notes, and finding the sentences a
 * shared selection sits in. Table-driven slots check fixed answers. sentenceByExpression builds
 * the same sentences with a single regular expression and is the reference, both for the table
 * rows and for 20,000 seeded random short texts. Separate rows check 100,000-character paragraphs
 * against fixed answers only.
 */
#include "Logic/Reading/ZVRPageTexts.h"
#include "Models/ZVRNote.h"
#include "support/NoteFixtures.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include <climits>

using ZVRPageTexts::NoteList;
using zvrtest::paragraphNote;

namespace {

// The sentences around a selection as one regular expression finds them: what the sharing
// words were before they were found in one pass. It backtracks without bound on long texts with
// no mark after the selection, so it only serves as the reference on short ones.
QString sentenceByExpression(const QString &nodeText, const QString &selection, int language) {
    // The selection is first trimmed by subSelection, which cuts marks from its ends (see
    // shareTextAndSubSelection). An empty cut or an empty node gives an empty result.
    const QString cut = ZVRPageTexts::subSelection(selection);
    if (cut.isEmpty() || nodeText.isEmpty())
        return QString();
    // Language 1 uses the Chinese marks and any other value the English ones; the ellipsis ends a
    // sentence in both.
    const QString marks = language == 1 ? QStringLiteral("。！？…") : QStringLiteral(".!?…");
    const QString cls = QStringLiteral("[") + QRegularExpression::escape(marks) + u']';
    const QString notMark = QStringLiteral("[^") + QRegularExpression::escape(marks) + u']';
    const QRegularExpression re(
        QStringLiteral("(?:^|%1)?%2*%3%2*%1").arg(cls, notMark, QRegularExpression::escape(cut)),
        QRegularExpression::UseUnicodePropertiesOption);
    QStringList found;
    for (auto it = re.globalMatch(nodeText); it.hasNext();)
        found << it.next().captured(0);
    // The matches are joined with commas, and only the first character of the whole joined text is
    // checked; one leading mark or pattern character is dropped, so ". You are here." becomes "
    // You are here.".
    QString joined = found.join(u',');
    static const QString leading = QStringLiteral("。？！…?.(){}[]$+*|^\\");
    if (!joined.isEmpty() && leading.contains(joined.front()))
        joined.remove(0, 1);
    return joined;
}

// Each of these is two UTF-16 units, so the rows can check that no sentence or selection is cut
// inside a pair.
const QString kFace = QString::fromUcs4(U"\U0001F600");    // 😀, a surrogate pair
const QString kRareHan = QString::fromUcs4(U"\U00020000"); // 𠀀, a surrogate pair

} // namespace

// The page view's readings of texts: the bridge's messages, the underlines of a paragraph's
// notes and the words a selection is shared with.
class TestPageTexts : public QObject {
    Q_OBJECT
private slots:
    // The rows show that a later duplicate key replaces an earlier one, that a piece with two "="
    // or none is dropped, and that percent-escapes are decoded as UTF-8.
    void parametersWithString_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QVariantMap>("expected");
        QTest::newRow("tap") << "id=17&x=3&y=400&height=20"
                             << QVariantMap{
                                    {"id", "17"}, {"x", "3"}, {"y", "400"}, {"height", "20"}};
        QTest::newRow("later key wins") << "a=1&a=2" << QVariantMap{{"a", "2"}};
        QTest::newRow("pieces of other shapes skipped") << "a=b=c&d=1&e" << QVariantMap{{"d", "1"}};
        QTest::newRow("utf-8 decoded")
            << "id=%E4%B8%AD" << QVariantMap{{"id", QString(QChar(0x4e2d))}};
        QTest::newRow("empty") << "" << QVariantMap{};
    }
    void parametersWithString() {
        QFETCH(QString, query);
        QFETCH(QVariantMap, expected);
        // The result is copied into a QVariantMap so that it compares directly with the table's
        // column.
        const QMap<QString, QString> got = ZVRPageTexts::parametersWithString(query);
        QVariantMap asVariant;
        for (auto it = got.begin(); it != got.end(); ++it)
            asVariant.insert(it.key(), it.value());
        QCOMPARE(asVariant, expected);
    }

    // Within one page the answer is the span's top less the page offset: 400 - 380 = 20. A span
    // from 370 to 410 crosses the page end at 380; it gives 370 on the page where it starts and 3
    // when the next page's offset is given. A zero page height gives 0.
    void tapOffsetToTop_data() {
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("height");
        QTest::addColumn<float>("pageOffsetH");
        QTest::addColumn<int>("pageHeight");
        QTest::addColumn<int>("expected");
        QTest::newRow("within page 1") << 400 << 20 << 380.0f << 380 << 20;
        QTest::newRow("crossing, shown on page 0") << 370 << 40 << 0.0f << 380 << 370;
        QTest::newRow("crossing, continued on page 1") << 370 << 40 << 380.0f << 380 << 3;
        QTest::newRow("zero page height") << 370 << 40 << 0.0f << 0 << 0;
        // Near the end of a very long chapter the span's end lies past the int range.
        QTest::newRow("within a band at the int's end")
            << INT_MAX - 10 << 20 << 0.0f << 380 << (INT_MAX - 10) % 380;
        // These two rows repeat the crossing case with y and the page offsets placed near the
        // int's upper limit, where y + height no longer fits in an int.
        QTest::newRow("crossing at the int's end, shown on its page")
            << 2147483350 << 40 << 2147482980.0f << 380 << 370;
        QTest::newRow("crossing at the int's end, continued")
            << 2147483350 << 40 << 2147483360.0f << 380 << 3;
    }
    void tapOffsetToTop() {
        QFETCH(int, y);
        QFETCH(int, height);
        QFETCH(float, pageOffsetH);
        QFETCH(int, pageHeight);
        QFETCH(int, expected);
        QCOMPARE(ZVRPageTexts::tapOffsetToTop(y, height, pageOffsetH, pageHeight), expected);
    }

    // Notes that overlap or touch (one ends where the next starts) merge into one segment that
    // keeps the first note's id. A gap of one offset keeps them apart, and the output is in start
    // order whatever the input order.
    void underlineSegments_data() {
        QTest::addColumn<QList<QList<int>>>("notes");    // id, start, end
        QTest::addColumn<QList<QList<int>>>("segments"); // id, start, end
        QTest::newRow("chain of three") << QList<QList<int>>{{1, 0, 10}, {2, 5, 15}, {3, 12, 20}}
                                        << QList<QList<int>>{{1, 0, 20}};
        QTest::newRow("meeting at one offset")
            << QList<QList<int>>{{1, 0, 10}, {2, 10, 20}} << QList<QList<int>>{{1, 0, 20}};
        QTest::newRow("apart by one") << QList<QList<int>>{{1, 0, 10}, {2, 11, 20}}
                                      << QList<QList<int>>{{1, 0, 10}, {2, 11, 20}};
        // A note inside another must not cut the underline of a third that touches only the
        // outer one.
        QTest::newRow("nested and overlapping")
            << QList<QList<int>>{{1, 0, 10}, {2, 2, 4}, {3, 8, 12}}
            << QList<QList<int>>{{1, 0, 12}};
        QTest::newRow("unsorted input") << QList<QList<int>>{{4, 30, 40}, {1, 0, 5}}
                                        << QList<QList<int>>{{1, 0, 5}, {4, 30, 40}};
    }
    void underlineSegments() {
        QFETCH(QList<QList<int>>, notes);
        QFETCH(QList<QList<int>>, segments);
        NoteList list;
        // Every note is in paragraph 7, so all of them are underlined together.
        for (const auto &n : notes)
            list << paragraphNote(n[0], 7, n[1], n[2]);
        // Fifty characters cover every offset the rows use, the highest being 40.
        const QString text(50, u'x');
        const QList<ZVRPageTexts::Segment> got = ZVRPageTexts::compareListByFirstList(list, text);
        QList<QList<int>> asLists;
        for (const auto &s : got) {
            asLists << QList<int>{s.noteId, s.start, s.end};
            // Each segment carries its own slice of the paragraph text, whose length must match
            // its span.
            QCOMPARE(s.text.size(), s.end - s.start);
        }
        QCOMPARE(asLists, segments);
    }

    void notesAreGroupedByParagraph() {
        NoteList notes{paragraphNote(1, 3, 10, 12), paragraphNote(2, 4, 0, 5),
                       paragraphNote(3, 3, 0, 4)};
        // Notes 1 and 3 share paragraph 3 and come back sorted by start. They are also removed
        // from the list passed in, which leaves only note 2 there.
        const NoteList group = ZVRPageTexts::getNotesInTheSameParagraph(notes.first(), notes);
        QCOMPARE(group.size(), 2);
        QCOMPARE(group.at(0)->noteID, 3); // sorted by start offset
        QCOMPARE(group.at(1)->noteID, 1);
        QCOMPARE(notes.size(), 1);
        QCOMPARE(notes.at(0)->noteID, 2);
        // Two notes connect only in the same paragraph and when the second starts exactly where
        // the first ends; a gap of one or another paragraph breaks it.
        QVERIFY(ZVRPageTexts::isConncetBetweenFirstNote(*paragraphNote(1, 3, 0, 10),
                                                        *paragraphNote(2, 3, 10, 20)));
        QVERIFY(!ZVRPageTexts::isConncetBetweenFirstNote(*paragraphNote(1, 3, 0, 10),
                                                         *paragraphNote(2, 3, 11, 20)));
        QVERIFY(!ZVRPageTexts::isConncetBetweenFirstNote(*paragraphNote(1, 3, 0, 10),
                                                         *paragraphNote(2, 4, 5, 20)));
    }

    void sentenceForSharing_data() {
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("selection");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("expected");
        // Language 1 rows are Chinese text with Chinese marks, language 2 rows English text with
        // English marks.
        QTest::newRow("chinese sentence")
            << QStringLiteral("他走了。我们都很高兴！然后呢？") << QStringLiteral("们都很高") << 1
            << QStringLiteral("我们都很高兴！");
        QTest::newRow("first sentence")
            << QStringLiteral("我们都很高兴！然后呢？") << QStringLiteral("们都很") << 1
            << QStringLiteral("我们都很高兴！");
        QTest::newRow("pattern characters are literal")
            << QStringLiteral("a+b=c? Then (x|y)* is [z]. Done.") << QStringLiteral("(x|y)* is")
            << 2 << QStringLiteral(" Then (x|y)* is [z].");
        // Parentheses and a backslash in the selection must be matched as plain text and must not
        // break the search.
        QTest::newRow("a selection that is a bad pattern")
            << QStringLiteral("Open ( and \\ close. Next.") << QStringLiteral("( and \\") << 2
            << QStringLiteral("Open ( and \\ close.");
        QTest::newRow("marks at both ends cut")
            << QStringLiteral("他走了。我们都很高兴！") << QStringLiteral("。我们都很高兴！") << 1
            << QStringLiteral("我们都很高兴！");
        QTest::newRow("not in the node")
            << QStringLiteral("Nothing here.") << QStringLiteral("elsewhere") << 2 << QString();
        QTest::newRow("two sentences hold it")
            << QStringLiteral("I am here. You are here.") << QStringLiteral("re her") << 2
            << QStringLiteral(" You are here.");
        // Every sentence holding the selection is returned, joined by commas; the later ones keep
        // the blank that follows the previous mark.
        QTest::newRow("every sentence holding it, joined")
            << QStringLiteral("We sat. We ate. We left. He came.") << QStringLiteral("We ") << 2
            << QStringLiteral("We sat., We ate., We left.");
        QTest::newRow("twice in one sentence")
            << QStringLiteral("No. abc abc abc! Yes.") << QStringLiteral("abc") << 2
            << QStringLiteral(" abc abc abc!");
        // An English full stop ends no Chinese sentence, a Chinese one no English sentence.
        QTest::newRow("english marks in chinese text")
            << QStringLiteral("他读了Mr. Smith的书。我们走吧！") << QStringLiteral("读了Mr. S") << 1
            << QStringLiteral("他读了Mr. Smith的书。");
        QTest::newRow("chinese marks in english text")
            << QStringLiteral("He wrote 好。 and left. Then slept.")
            << QStringLiteral("wrote 好。 and") << 2 << QStringLiteral("He wrote 好。 and left.");
        QTest::newRow("ellipsis ends a sentence")
            << QStringLiteral("他想了想……我们走吧！") << QStringLiteral("我们走吧") << 1
            << QStringLiteral("我们走吧！");
        QTest::newRow("selection at the start")
            << QStringLiteral("我们都很高兴！然后呢？") << QStringLiteral("我们都很") << 1
            << QStringLiteral("我们都很高兴！");
        QTest::newRow("selection at the end, closed by a mark")
            << QStringLiteral("First. And the last one.") << QStringLiteral("the last one.") << 2
            << QStringLiteral(" And the last one.");
        // Without a closing mark after the selection there is no sentence, so the result is empty
        // rather than the tail of the text.
        QTest::newRow("selection at the end, no mark after it")
            << QStringLiteral("First. And the last one") << QStringLiteral("the last one") << 2
            << QString();
        QTest::newRow("no mark at all") << QStringLiteral("床前明月光 疑是地上霜")
                                        << QStringLiteral("明月光 疑是") << 1 << QString();
        QTest::newRow("a mark only before the selection")
            << QStringLiteral("Title. a list without an end") << QStringLiteral("list without") << 2
            << QString();
        QTest::newRow("across two sentences")
            << QStringLiteral("One. Two three. Four five. Six.") << QStringLiteral("three. Four")
            << 2 << QStringLiteral(" Two three. Four five.");
        // Marks at the selection's start are trimmed before searching, yet the found sentence
        // keeps the "!!" in front of "Then".
        QTest::newRow("selection starting on a mark")
            << QStringLiteral("Hi!! Then more. End.") << QStringLiteral("!! Then") << 2
            << QStringLiteral("!! Then more.");
        QTest::newRow("the whole text")
            << QStringLiteral("我们都很高兴！") << QStringLiteral("我们都很高兴！") << 1
            << QStringLiteral("我们都很高兴！");
        QTest::newRow("surrogate pairs in the sentence")
            << QStringLiteral("他笑了%1。我们%2都很高兴！").arg(kFace, kRareHan)
            << QStringLiteral("们%1都很").arg(kRareHan) << 1
            << QStringLiteral("我们%1都很高兴！").arg(kRareHan);
        QTest::newRow("surrogate pairs at both ends of the selection")
            << QStringLiteral("Smile %1 and %2 go. Next.").arg(kFace, kRareHan)
            << QStringLiteral("%1 and %2").arg(kFace, kRareHan) << 2
            << QStringLiteral("Smile %1 and %2 go.").arg(kFace, kRareHan);
        // "…" counts two where a selection starts with it: before a pair it takes half of the
        // pair, and the rest is still found (the expression could not be made of it and found
        // nothing, so the selection alone was shared).
        QTest::newRow("ellipsis before a surrogate pair")
            << QStringLiteral("他说：…%1好的。走吧！").arg(kFace)
            << QStringLiteral("…%1好的").arg(kFace) << 1 << QStringLiteral("%1好的。").arg(kFace);
        QTest::newRow("surrogate pairs and no mark")
            << QStringLiteral("%1%1%1 %2%2").arg(kFace, kRareHan)
            << QStringLiteral("%1 %2").arg(kFace, kRareHan) << 2 << QString();
    }
    void sentenceForSharing() {
        QFETCH(QString, node);
        QFETCH(QString, selection);
        QFETCH(int, language);
        QFETCH(QString, expected);
        // The reference is only run when the trimmed selection is valid UTF-16; the ellipsis row's
        // cut splits a pair and is checked against its fixed answer alone.
        QCOMPARE(ZVRPageTexts::sentenceForSharing(node, selection, language), expected);
        // Each of these reads as the regular expression read it (one it could not read).
        if (ZVRPageTexts::subSelection(selection).isValidUtf16())
            QCOMPARE(sentenceByExpression(node, selection, language), expected);
    }

    // Short texts made of letters, blanks, the marks of both languages and surrogate pairs, with
    // selections cut from them (marks at their ends included) or made up: the sentences found
    // are those the regular expression found, text for text.
    void sentenceForSharingReadsAsTheExpression() {
        // The pieces cover letters, a blank, a Han character, the marks of both languages, a
        // pattern character and a surrogate pair, which are the cases the two readings could
        // disagree on.
        const QStringList pieces{QStringLiteral("a"),
                                 QStringLiteral("b"),
                                 QStringLiteral(" "),
                                 QStringLiteral("中"),
                                 QStringLiteral("。"),
                                 QStringLiteral("！"),
                                 QStringLiteral("."),
                                 QStringLiteral("?"),
                                 QStringLiteral("…"),
                                 QStringLiteral("("),
                                 kFace};
        // The fixed seed makes every run try the same 20,000 cases, so a failure can be
        // reproduced.
        QRandomGenerator random(40);
        // Each text takes 0 to maxPieces pieces, so empty nodes and empty selections occur too.
        const auto randomText = [&](int maxPieces) {
            QString text;
            for (int i = int(random.bounded(maxPieces + 1)); i > 0; --i)
                text += pieces.at(int(random.bounded(int(pieces.size()))));
            return text;
        };
        for (int round = 0; round < 20000; ++round) {
            const QString node = randomText(18);
            QString selection;
            // Three rounds in four cut the selection from the node at a random start and length,
            // so it occurs there. Otherwise it is random text that usually does not occur. Sizes
            // count UTF-16 units, so a cut may split a pair.
            if (!node.isEmpty() && random.bounded(4) != 0) {
                const int from = int(random.bounded(int(node.size())));
                selection = node.mid(from, 1 + int(random.bounded(int(node.size()) - from)));
            } else {
                selection = randomText(4);
            }
            // Picks language 1 or 2 with equal odds.
            const int language = 1 + int(random.bounded(2));
            // A cut through a surrogate pair makes no expression (the engine refuses text that
            // is no UTF-16); the table above has the one such selection a page can give.
            if (!ZVRPageTexts::subSelection(selection).isValidUtf16())
                continue;
            const QString expected = sentenceByExpression(node, selection, language);
            const QString got = ZVRPageTexts::sentenceForSharing(node, selection, language);
            // The first differing round fails with its text, selection, language and both results.
            if (got != expected)
                QFAIL(qPrintable(QStringLiteral("text \"%1\", selection \"%2\", language %3: "
                                                "\"%4\", expected \"%5\"")
                                     .arg(node, selection)
                                     .arg(language)
                                     .arg(got, expected)));
        }
    }

    // Paragraphs of 100,000 characters: poems, lists and long quotations end without a mark.
    // (Their time is measured in bench/reading: bench_sharing.)
    void sentenceForSharingInLongParagraphs_data() {
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("selection");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("expected");
        // One hundred thousand copies of one letter with no mark anywhere.
        const QString letters(100000, u'a');
        QTest::newRow("one letter, no mark")
            << letters << QStringLiteral("aaaaaa") << 2 << QString();
        QTest::newRow("one letter, a closing mark")
            << letters + u'.' << QStringLiteral("aaaaaa") << 2 << letters + u'.';
        QTest::newRow("a mark at the start only")
            << u'.' + letters << QStringLiteral("aaaaaa") << 2 << QString();
        QTest::newRow("chinese, no mark") << QStringLiteral("床前明月光疑是地上霜").repeated(10000)
                                          << QStringLiteral("月光疑是地") << 1 << QString();
        // Seven characters repeated 14,285 times plus five make exactly 100,000. The commas are
        // not marks, so the text is one sentence ending in 。.
        const QString sentence = QStringLiteral("我们走了很久，");
        const QString sentences = sentence.repeated(14285) + QStringLiteral("终于到了。");
        QTest::newRow("one long chinese sentence")
            << sentences << QStringLiteral("终于到") << 1 << sentences;
        // Fourteen characters repeated 7,143 times give 100,002. The first sentence starts the
        // text and every later one keeps its leading blank; the trailing blank after the last mark
        // belongs to no sentence.
        const QString english = QStringLiteral("We walked on. ").repeated(7143);
        QStringList each;
        for (int i = 0; i < 7143; ++i)
            each << (i == 0 ? QStringLiteral("We walked on.") : QStringLiteral(" We walked on."));
        QTest::newRow("repeated sentences, each holding it")
            << english << QStringLiteral("walked") << 2 << each.join(u',');
        QTest::newRow("repeated sentences, none holding it")
            << english << QStringLiteral("walked off") << 2 << QString();
        // Fifty thousand pairs give 100,000 UTF-16 units and no mark.
        QTest::newRow("surrogate pairs, no mark")
            << kFace.repeated(50000) << kFace.repeated(3) << 2 << QString();
    }
    void sentenceForSharingInLongParagraphs() {
        QFETCH(QString, node);
        QFETCH(QString, selection);
        QFETCH(int, language);
        QFETCH(QString, expected);
        // Guards the rows themselves, so that every row really is a long paragraph.
        QVERIFY(node.size() >= 100000);
        QCOMPARE(ZVRPageTexts::sentenceForSharing(node, selection, language), expected);
    }

    void shareTextAndSubSelection() {
        // The three leading marks each become a blank, while the closing 。 after the text stays.
        QCOMPARE(ZVRPageTexts::shareTextFrom(QStringLiteral("，。！abc。")),
                 QStringLiteral("   abc。"));
        QCOMPARE(ZVRPageTexts::shareTextFrom(QStringLiteral("abc")), QStringLiteral("abc"));
        // Both the Chinese ellipsis and the ASCII ? and ! are cut from both ends of a selection.
        QCOMPARE(ZVRPageTexts::subSelection(QStringLiteral("……abc……")), QStringLiteral("abc"));
        QCOMPARE(ZVRPageTexts::subSelection(QStringLiteral("?abc!")), QStringLiteral("abc"));
    }
};

// The tests need no widgets, so they run without a GUI application.
QTEST_GUILESS_MAIN(TestPageTexts)
#include "tst_pagetexts.moc"
