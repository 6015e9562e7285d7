// Bookmarks: ids, the mark of the page on screen, removal limited to one book and edition, and
// the page a chosen bookmark leads to. Runs on the real SQLite store.
#include "Logic/Reading/ZVRBookmarkLogic.h"
#include "Models/ZVRBookMark.h"
#include "Models/ZVRParagraph.h"
#include "Utils/ZVRDBAction.h"
#include "support/TestEnvironment.h"

#include <QTest>

#include <cmath>

namespace {
using Paragraphs = QList<std::shared_ptr<ZVRParagraph>>;

std::shared_ptr<ZVRParagraph> para(int id, double start, double end) {
    auto p = std::make_shared<ZVRParagraph>();
    p->paragraphId = id;
    p->paragraphStartOffset = start;
    p->paragraphEndOffset = float(end);
    return p;
}

// A chapter of pages 468 high: paragraph 1 fills page 0, paragraph 2 starts exactly at the top
// of page 1 and runs into page 2, paragraph 3 follows on page 2.
constexpr double H = 468;
Paragraphs chapter() {
    return {para(1, 0, 468), para(2, 468, 1100), para(3, 1100, 1300)};
}

bool add(qint64 book, int edition, const ZVRParagraph &top, double pageTop,
         const QString &account = QStringLiteral("0")) {
    return ZVRBookmarkLogic::addBookmark(ZVRBookmarkLogic::makeBookmark(
        book, account, edition, 0, top, pageTop, 1, 0.5f, QStringLiteral("excerpt")));
}
bool marked(qint64 book, int edition, int topId, double pageTop,
            const QString &account = QStringLiteral("0")) {
    return ZVRBookmarkLogic::pageHasBookmark(chapter(), topId, pageTop, H, book, account, edition,
                                             0);
}
} // namespace

class TestBookmarks : public QObject {
    Q_OBJECT
    std::unique_ptr<zvrtest::TestEnvironment> m_env;

private slots:
    void init() {
        m_env = std::make_unique<zvrtest::TestEnvironment>();
        ZVRDBAction::sharedDBAction().startMergeData();
    }
    void cleanup() { m_env.reset(); }

    void idsStartAtOneAndFollowTheLargestAcrossBooks() {
        QCOMPARE(ZVRBookmarkLogic::nextMarkId(), 1);
        const auto c = chapter();
        QVERIFY(add(7, 1, *c[0], 0));
        QVERIFY(add(8, 2, *c[1], H)); // another book and edition
        const auto all7 = ZVRDBAction::sharedDBAction().queryBookmark(7, "0", 1);
        const auto all8 = ZVRDBAction::sharedDBAction().queryBookmark(8, "0", 2);
        QCOMPARE(all7.size(), 1);
        QCOMPARE(all8.size(), 1);
        QCOMPARE(all7[0]->markId, 1);
        QCOMPARE(all8[0]->markId, 2);
        QCOMPARE(ZVRBookmarkLogic::nextMarkId(), 3);
        QVERIFY(!all7[0]->markTime.isEmpty());
    }

    void markAtPageTopBelongsToThatPageOnly() {
        // Paragraph 2 starts exactly at the top of page 1: offset 0.
        const auto c = chapter();
        QVERIFY(add(7, 1, *c[1], H));
        const auto stored = ZVRDBAction::sharedDBAction().queryBookmark(7, "0", 1);
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored[0]->paragraphOffset, 0.0f);
        QCOMPARE(stored[0]->paragraphId, 2);

        QVERIFY(!marked(7, 1, 1, 0));     // the page before
        QVERIFY(marked(7, 1, 2, H));      // the page itself
        QVERIFY(!marked(7, 1, 2, 2 * H)); // the page after (paragraph 2 still at its top)
        QCOMPARE(ZVRBookmarkLogic::pageInChapter(c, *stored[0], H), 1);
    }

    void markInsideAParagraph() {
        // A page top 100 points into paragraph 2 (page 2 starts at 936 in a paragraph 468..1100).
        const auto c = chapter();
        QVERIFY(add(7, 1, *c[1], 2 * H));
        const auto stored = ZVRDBAction::sharedDBAction().queryBookmark(7, "0", 1);
        QCOMPARE(stored.size(), 1);
        QVERIFY(std::fabs(stored[0]->paragraphOffset - float((936.0 - 468) / 632)) < 1e-6);
        QVERIFY(marked(7, 1, 2, 2 * H));
        QVERIFY(!marked(7, 1, 2, H));
        QCOMPARE(ZVRBookmarkLogic::pageInChapter(c, *stored[0], H), 2);
    }

    void otherEditionsBooksAndAccountsAreNotMarked() {
        const auto c = chapter();
        QVERIFY(add(7, 2, *c[1], H)); // English edition
        QVERIFY(!marked(7, 1, 2, H));
        QVERIFY(marked(7, 2, 2, H));
        QVERIFY(!marked(8, 2, 2, H));
        QVERIFY(!marked(7, 2, 2, H, QStringLiteral("42")));
        QVERIFY(ZVRDBAction::sharedDBAction().queryBookmark(7, "0", 1).isEmpty());
    }

    // Paragraph ids start again in every chapter: a bookmark marks and is removed from the
    // pages of its own chapter only, not from a page of another chapter whose paragraph of the
    // same id lies at the same place.
    void marksStayInTheirChapter_data() {
        QTest::addColumn<int>("markChapter");
        QTest::addColumn<int>("pageChapter");
        QTest::newRow("its own chapter") << 0 << 0;
        QTest::newRow("the next chapter") << 0 << 1;
        QTest::newRow("an earlier chapter") << 2 << 1;
    }
    void marksStayInTheirChapter() {
        QFETCH(int, markChapter);
        QFETCH(int, pageChapter);
        const bool same = markChapter == pageChapter;
        const auto c = chapter();
        QVERIFY(ZVRBookmarkLogic::addBookmark(ZVRBookmarkLogic::makeBookmark(
            7, "0", 1, markChapter, *c[1], H, 1, 0.5f, QStringLiteral("excerpt"))));
        QCOMPARE(ZVRBookmarkLogic::pageHasBookmark(c, 2, H, H, 7, "0", 1, pageChapter), same);
        QCOMPARE(ZVRBookmarkLogic::marksOnPage(c, 2, H, H, 7, "0", 1, pageChapter).size(),
                 same ? 1 : 0);
        QVERIFY(ZVRBookmarkLogic::removeBookmarkOfPage(c, 2, H, H, 7, "0", 1, pageChapter));
        const auto left = ZVRDBAction::sharedDBAction().queryBookmark(7, "0", 1);
        QCOMPARE(left.size(), same ? 0 : 1);
        if (!same)
            QCOMPARE(left.first()->chapterId, markChapter);
    }

    void removeTouchesOnlyThatBookAndEdition() {
        const auto c = chapter();
        QVERIFY(add(7, 1, *c[1], H));
        QVERIFY(add(7, 2, *c[1], H));
        QVERIFY(add(8, 1, *c[1], H));
        QVERIFY(ZVRBookmarkLogic::removeBookmark(7, "0", 1, 0, 2));
        QVERIFY(!marked(7, 1, 2, H));
        QVERIFY(marked(7, 2, 2, H));
        QVERIFY(marked(8, 1, 2, H));
    }

    void zeroHeightParagraphGivesZeroNotNaN() {
        QCOMPARE(ZVRBookmarkLogic::paragraphOffset(500, 468, 468), 0.0f);
        const auto flat = para(5, 468, 468);
        const auto mark = ZVRBookmarkLogic::makeBookmark(
            7, "0", 1, 0, *flat, H, 1, std::numeric_limits<float>::quiet_NaN(), "x");
        QCOMPARE(mark->paragraphOffset, 0.0f);
        QCOMPARE(mark->markPosition, 0.0f);
        QCOMPARE(ZVRBookmarkLogic::pageInChapter({flat}, *mark, 0), 0);
        QCOMPARE(ZVRBookmarkLogic::pageInChapter({flat}, *mark, H), 1);
    }

    void unknownParagraphLeadsToFirstPage() {
        ZVRBookMark m;
        m.paragraphId = 99;
        m.paragraphOffset = 0.5f;
        QCOMPARE(ZVRBookmarkLogic::pageInChapter(chapter(), m, H), 0);
    }

    void accountIds_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<bool>("holds");
        QTest::newRow("nobody") << "0" << true;
        QTest::newRow("signed in") << "1234" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("negative") << "-3" << false;
        QTest::newRow("text") << "abc" << false;
        QTest::newRow("zero padded") << "00" << false;
    }
    void accountIds() {
        QFETCH(QString, account);
        QFETCH(bool, holds);
        QCOMPARE(ZVRBookmarkLogic::accountCanHoldMarks(account), holds);
    }
};

QTEST_MAIN(TestBookmarks)
#include "tst_bookmarks.moc"
