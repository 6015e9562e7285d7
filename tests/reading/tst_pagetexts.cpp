#include "Logic/Reading/ZVRPageTexts.h"
#include "Models/ZVRNote.h"
#include "support/NoteFixtures.h"

#include <QTest>

using ZVRPageTexts::NoteList;
using zvrtest::paragraphNote;

// The page view's readings of texts: the bridge's messages, the underlines of a paragraph's
// notes and the words a selection is shared with.
class TestPageTexts : public QObject {
    Q_OBJECT
private slots:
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
        const QMap<QString, QString> got = ZVRPageTexts::parametersWithString(query);
        QVariantMap asVariant;
        for (auto it = got.begin(); it != got.end(); ++it)
            asVariant.insert(it.key(), it.value());
        QCOMPARE(asVariant, expected);
    }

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
    }
    void tapOffsetToTop() {
        QFETCH(int, y);
        QFETCH(int, height);
        QFETCH(float, pageOffsetH);
        QFETCH(int, pageHeight);
        QFETCH(int, expected);
        QCOMPARE(ZVRPageTexts::tapOffsetToTop(y, height, pageOffsetH, pageHeight), expected);
    }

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
        for (const auto &n : notes)
            list << paragraphNote(n[0], 7, n[1], n[2]);
        const QString text(50, u'x');
        const QList<ZVRPageTexts::Segment> got = ZVRPageTexts::compareListByFirstList(list, text);
        QList<QList<int>> asLists;
        for (const auto &s : got) {
            asLists << QList<int>{s.noteId, s.start, s.end};
            QCOMPARE(s.text.size(), s.end - s.start);
        }
        QCOMPARE(asLists, segments);
    }

    void notesAreGroupedByParagraph() {
        NoteList notes{paragraphNote(1, 3, 10, 12), paragraphNote(2, 4, 0, 5),
                       paragraphNote(3, 3, 0, 4)};
        const NoteList group = ZVRPageTexts::getNotesInTheSameParagraph(notes.first(), notes);
        QCOMPARE(group.size(), 2);
        QCOMPARE(group.at(0)->noteID, 3); // sorted by start offset
        QCOMPARE(group.at(1)->noteID, 1);
        QCOMPARE(notes.size(), 1);
        QCOMPARE(notes.at(0)->noteID, 2);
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
        QTest::newRow("chinese sentence")
            << QStringLiteral("他走了。我们都很高兴！然后呢？") << QStringLiteral("们都很高") << 1
            << QStringLiteral("我们都很高兴！");
        QTest::newRow("first sentence")
            << QStringLiteral("我们都很高兴！然后呢？") << QStringLiteral("们都很") << 1
            << QStringLiteral("我们都很高兴！");
        QTest::newRow("pattern characters are literal")
            << QStringLiteral("a+b=c? Then (x|y)* is [z]. Done.") << QStringLiteral("(x|y)* is")
            << 2 << QStringLiteral(" Then (x|y)* is [z].");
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
    }
    void sentenceForSharing() {
        QFETCH(QString, node);
        QFETCH(QString, selection);
        QFETCH(int, language);
        QFETCH(QString, expected);
        QCOMPARE(ZVRPageTexts::sentenceForSharing(node, selection, language), expected);
    }

    void shareTextAndSubSelection() {
        QCOMPARE(ZVRPageTexts::shareTextFrom(QStringLiteral("，。！abc。")),
                 QStringLiteral("   abc。"));
        QCOMPARE(ZVRPageTexts::shareTextFrom(QStringLiteral("abc")), QStringLiteral("abc"));
        QCOMPARE(ZVRPageTexts::subSelection(QStringLiteral("……abc……")), QStringLiteral("abc"));
        QCOMPARE(ZVRPageTexts::subSelection(QStringLiteral("?abc!")), QStringLiteral("abc"));
    }
};

QTEST_GUILESS_MAIN(TestPageTexts)
#include "tst_pagetexts.moc"
