// The start menu's button rules against the real store, and the first-run guide's rule, its
// pictures and its way out.
#include "Logic/HomePage/ZVRHomePageModel.h"
#include "Logic/HomePage/ZVRWelcomeModel.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRCurrentBookState.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Utils/ZVRDBAction.h"
#include "support/TestEnvironment.h"

#include <QTest>

namespace {
// Collects every notification posted under the given names into `seen`, in posting order, so a
// test can check how many posts one call made and what each one carried. It registers on the
// default center with itself as the observer.
struct Posts : QObject {
    QList<platform::Notification> seen;
    // One observer is added per name. Registering with names that a call never posts lets a test
    // prove that a call posted nothing else.
    explicit Posts(const QStringList &names) {
        for (const QString &name : names)
            platform::NotificationCenter::defaultCenter().addObserver(
                this, name, [this](const platform::Notification &n) { seen.append(n); });
    }
};

// A book on the device and its reading state for the account, last read at `time`.
void storeState(const QString &account, qint64 bookId, int edition,
                const QString &time = QStringLiteral("2026-12-14 10:00:00")) {
    // The book row and the state row share `bookId` and both get a server id of 1000 plus it. For
    // example, book 7 is stored as server book 1007. The state is saved after the book row that it
    // points to.
    ZVRBook book;
    book.bookId = bookId;
    book.bookServerId = 1000 + bookId;
    QVERIFY(ZVRDBAction::sharedDBAction().saveBook(book));
    ZVRCurrentBookState s;
    s.bookId = bookId;
    s.serverBookId = 1000 + bookId;
    s.accountId = account;
    // The edition is stored as `languageType`. In the rows below, edition 0 stands for a book that
    // was taken but never opened, and it is expected not to count as read.
    s.languageType = edition;
    // Both the read time and the operation time get the same value, so the order of books follows
    // `time` whichever of the two the model sorts by.
    s.lastReadTime = time;
    s.lastOprationTime = time;
    QVERIFY(ZVRDBAction::sharedDBAction().saveCurrentState(s));
}
} // namespace

class TestStartLogic : public QObject {
    Q_OBJECT
    std::unique_ptr<zvrtest::TestEnvironment> m_env;

private slots:
    // This runs before each test row. It gives the row a new environment, then starts the merge on
    // the store before the row stores anything.
    void init() {
        m_env = std::make_unique<zvrtest::TestEnvironment>();
        ZVRDBAction::sharedDBAction().startMergeData();
    }
    // Dropping the environment after each row keeps the rows in the store and the defaults from
    // one row out of the next.
    void cleanup() { m_env.reset(); }

    // Each row stores at most one state, for book 7, and then asks whether "continue reading" is
    // offered to `account`. A state stored under account "0" counts for every account, a state
    // stored under another signed-in account does not, and an empty account id counts as "0".
    void continueReadingNeedsAReadBook_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("stateAccount"); // empty: no state stored
        QTest::addColumn<int>("edition");
        QTest::addColumn<bool>("offered");
        QTest::newRow("nothing stored") << "1001"
                                        << "" << 0 << false;
        QTest::newRow("the account's read book") << "1001"
                                                 << "1001" << 2 << true;
        QTest::newRow("a book read without account") << "1001"
                                                     << "0" << 1 << true;
        QTest::newRow("signed out, read without account") << "0"
                                                          << "0" << 1 << true;
        QTest::newRow("a book never opened") << "1001"
                                             << "1001" << 0 << false;
        QTest::newRow("another account's book") << "1001"
                                                << "2002" << 1 << false;
        QTest::newRow("empty account id means 0") << ""
                                                  << "0" << 2 << true;
    }
    void continueReadingNeedsAReadBook() {
        QFETCH(QString, account);
        QFETCH(QString, stateAccount);
        QFETCH(int, edition);
        QFETCH(bool, offered);
        // With an empty `stateAccount` the store stays empty, which is the "nothing stored" case.
        if (!stateAccount.isEmpty())
            storeState(stateAccount, 7, edition);
        // The model gets book 0 whatever was stored. So the offer must come from looking up the
        // account's reading state in the store, not from the book id passed in.
        const ZVRHomePageModel model(account, 0);
        QCOMPARE(model.canContinueReading(), offered);
        // The label's alpha follows the offer: 1.0 when offered, 0.6 when not.
        QCOMPARE(model.continueLabelAlpha(), offered ? 1.0 : 0.6);
    }

    // "继续阅读" opens the book read last, whenever it was read: the store says which.
    void continueReadingOpensTheBookReadLast_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QStringList>("states"); // "account:book:edition:time"
        QTest::addColumn<qint64>("removed");     // a book whose row is gone (-1: none)
        QTest::addColumn<qint64>("expected");    // 0 and not offered when -1
        // An `expected` of -1 means nothing may be continued. The model must then report book 0
        // and decline the offer.
        QTest::newRow("nothing read") << "0" << QStringList() << qint64(-1) << qint64(-1);
        QTest::newRow("the later of two")
            << "0" << QStringList{"0:3:1:2026-12-14 09:00:00", "0:7:2:2026-12-14 10:30:00"}
            << qint64(-1) << qint64(7);
        QTest::newRow("the later, stored first")
            << "0" << QStringList{"0:7:1:2026-12-15 08:00:00", "0:3:2:2026-12-14 10:30:00"}
            << qint64(-1) << qint64(7);
        // Book 0 is a real result here, the sample book. So a returned 0 alone cannot tell
        // "nothing read" from "sample book read last". Only `canContinueReading` separates the
        // two.
        QTest::newRow("the sample book read last")
            << "0" << QStringList{"0:3:1:2026-12-14 09:00:00", "0:0:1:2026-12-14 11:00:00"}
            << qint64(-1) << qint64(0);
        QTest::newRow("signed in: the later of the account's and account 0's")
            << "1001" << QStringList{"1001:3:1:2026-12-14 09:00:00", "0:7:1:2026-12-14 10:00:00"}
            << qint64(-1) << qint64(7);
        QTest::newRow("another account's later book does not count")
            << "1001" << QStringList{"1001:3:1:2026-12-14 09:00:00", "2002:7:1:2026-12-14 10:00:00"}
            << qint64(-1) << qint64(3);
        QTest::newRow("a book taken but never opened does not count")
            << "0" << QStringList{"0:3:1:2026-12-14 09:00:00", "0:7:0:2026-12-14 10:00:00"}
            << qint64(-1) << qint64(3);
        // After book 7's row is deleted, its state still names it. The model is expected to skip
        // that state and fall back to book 3, the latest book still on the device.
        QTest::newRow("the last book is no longer on the device")
            << "0" << QStringList{"0:3:1:2026-12-14 09:00:00", "0:7:1:2026-12-14 10:00:00"}
            << qint64(7) << qint64(3);
        QTest::newRow("the only book read is gone")
            << "0" << QStringList{"0:7:1:2026-12-14 10:00:00"} << qint64(7) << qint64(-1);
    }
    void continueReadingOpensTheBookReadLast() {
        QFETCH(QString, account);
        QFETCH(QStringList, states);
        QFETCH(qint64, removed);
        QFETCH(qint64, expected);
        for (const QString &state : states) {
            const QStringList f = state.split(u':');
            // The time holds colons of its own, so splitting "0:7:2:…10:30:00" gives six fields.
            // Fields 3 onward are joined back with ':' to rebuild the time.
            storeState(f[0], f[1].toLongLong(), f[2].toInt(), f.mid(3).join(u':'));
        }
        // Only the book row is deleted here, and the state rows stay. This is how the tests model
        // a book that is read but gone from the device.
        if (removed >= 0)
            QVERIFY(ZVRDBAction::sharedDBAction().deleteBookByID(removed));
        const qint64 book = ZVRHomePageModel::lastReadBook(account);
        // When nothing qualifies, `lastReadBook` is expected to return 0, the same id as the
        // sample book.
        QCOMPARE(book, expected < 0 ? 0 : expected);
        const ZVRHomePageModel model(account, book);
        QCOMPARE(model.canContinueReading(), expected >= 0);
        // Pressing "continue" is checked even when it is not offered. In that case it is still
        // expected to post `StartReadingEvent` with bookID "0".
        Posts posts({"StartReadingEvent"});
        model.buttonSelected(ZVRHomePageModel::ContinueReading);
        // `value(0)` yields a default notification if nothing was posted. A missing post then
        // fails on the bookID comparison instead of crashing on an index.
        QCOMPARE(posts.seen.value(0).object.toMap().value("bookID").toString(),
                 QString::number(expected < 0 ? 0 : expected));
    }

    // This maps button tags to posts. Tag 0 opens the store, 1 search, 2 the bookshelf with
    // userInfo home "10", 3 settings with the object "fromHome", and 4 continues reading with the
    // book id as a string. Any other tag, including a negative one, posts nothing.
    void buttonsPostByTag_data() {
        QTest::addColumn<int>("tag");
        QTest::addColumn<qint64>("bookid");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("object");
        QTest::addColumn<QVariantMap>("userInfo");
        QTest::newRow("store") << 0 << qint64(0) << "goBookStoreView" << QVariant()
                               << QVariantMap();
        QTest::newRow("search") << 1 << qint64(0) << "goSearchView" << QVariant() << QVariantMap();
        QTest::newRow("bookshelf")
            << 2 << qint64(0) << "goBookshelfView" << QVariant() << QVariantMap{{"home", "10"}};
        QTest::newRow("settings") << 3 << qint64(0) << "goSettingView" << QVariant("fromHome")
                                  << QVariantMap();
        QTest::newRow("continue, the sample book")
            << 4 << qint64(0) << "StartReadingEvent" << QVariant(QVariantMap{{"bookID", "0"}})
            << QVariantMap();
        // 9000000000 does not fit in 32 bits. This row checks that the id keeps all its digits on
        // its way into the "bookID" string.
        QTest::newRow("continue, the last book")
            << 4 << qint64(9000000000) << "StartReadingEvent"
            << QVariant(QVariantMap{{"bookID", "9000000000"}}) << QVariantMap();
        QTest::newRow("other tag") << 5 << qint64(0) << "" << QVariant() << QVariantMap();
        QTest::newRow("negative tag") << -1 << qint64(0) << "" << QVariant() << QVariantMap();
    }
    void buttonsPostByTag() {
        QFETCH(int, tag);
        QFETCH(qint64, bookid);
        QFETCH(QString, name);
        QFETCH(QVariant, object);
        QFETCH(QVariantMap, userInfo);
        // `exitHomePage` is watched too, so a button that also posted an exit would fail the count
        // of exactly one post.
        Posts posts({"goBookStoreView", "goSearchView", "goBookshelfView", "goSettingView",
                     "StartReadingEvent", "exitHomePage"});
        // The model is a temporary. The post happens synchronously inside `buttonSelected`, before
        // the model is destroyed.
        ZVRHomePageModel(QStringLiteral("0"), bookid).buttonSelected(tag);
        if (name.isEmpty()) {
            QCOMPARE(posts.seen.size(), 0);
            return;
        }
        QCOMPARE(posts.seen.size(), 1);
        QCOMPARE(posts.seen[0].name, name);
        QCOMPARE(posts.seen[0].object, object);
        QCOMPARE(posts.seen[0].userInfo, userInfo);
    }

    // The back button posts `exitHomePage` once, with no object attached.
    void backPostsExit() {
        Posts posts({"exitHomePage"});
        ZVRHomePageModel(QStringLiteral("0"), 0).backButtonAction();
        QCOMPARE(posts.seen.size(), 1);
        QVERIFY(!posts.seen[0].object.isValid());
    }

    // Two default keys decide whether the guide shows. It shows until the "guide shown" key holds
    // "Yes", whatever the "first load" key says. An empty column leaves that key unset.
    void guideShowsOncePerInstallation_data() {
        QTest::addColumn<QString>("firstLoad");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("shows");
        QTest::newRow("new installation") << ""
                                          << "" << true;
        QTest::newRow("started before, guide never shown") << "Yes"
                                                           << "" << true;
        QTest::newRow("guide shown") << "Yes"
                                     << "Yes" << false;
    }
    void guideShowsOncePerInstallation() {
        QFETCH(QString, firstLoad);
        QFETCH(QString, shown);
        QFETCH(bool, shows);
        auto &d = platform::UserDefaults::standard();
        if (!firstLoad.isEmpty())
            d.setObject(ZVRWelcomeModel::FirstLoadKey, firstLoad);
        if (!shown.isEmpty())
            d.setObject(ZVRWelcomeModel::GuideShownKey, shown);
        QCOMPARE(ZVRWelcomeModel::shouldShowGuide(), shows);
        // Noting the guide as shown must hide it from then on. It must also set the "first load"
        // key to "Yes", even on a new installation where that key was never set.
        ZVRWelcomeModel::noteGuideShown();
        QVERIFY(!ZVRWelcomeModel::shouldShowGuide());
        QCOMPARE(d.stringForKey(ZVRWelcomeModel::FirstLoadKey), QStringLiteral("Yes"));
        // The mark is on disk: a new start reads it.
        platform::UserDefaults::reset();
        QVERIFY(!ZVRWelcomeModel::shouldShowGuide());
    }

    // The rows show the switch to the tall pictures and the tall button frame happening between
    // heights 481 and 482. Heights of 481 or less get "welcome1.png" and the button at (1360, 380,
    // 180, 45). Heights of 482 or more get "welcome1-568.png" and (1357, 440, 182, 6).
    void guidePicturesAndWayOut_data() {
        QTest::addColumn<qreal>("height");
        QTest::addColumn<QString>("firstPicture");
        QTest::addColumn<QRectF>("button");
        QTest::newRow("568") << 568.0 << "welcome1-568.png" << QRectF(1357, 440, 182, 6);
        QTest::newRow("480") << 480.0 << "welcome1.png" << QRectF(1360, 380, 180, 45);
        QTest::newRow("482") << 482.0 << "welcome1-568.png" << QRectF(1357, 440, 182, 6);
        QTest::newRow("481") << 481.0 << "welcome1.png" << QRectF(1360, 380, 180, 45);
    }
    void guidePicturesAndWayOut() {
        QFETCH(qreal, height);
        QFETCH(QString, firstPicture);
        QFETCH(QRectF, button);
        QCOMPARE(ZVRWelcomeModel::pictureName(0, height), firstPicture);
        // Page 4 uses the same name as page 0 with "welcome1" replaced by "welcome5", so the guide
        // has five pictures.
        QCOMPARE(ZVRWelcomeModel::pictureName(4, height),
                 QString(firstPicture).replace("welcome1", "welcome5"));
        QCOMPARE(ZVRWelcomeModel::startButtonFrame(height), button);
        const QSizeF size(320, height);
        // For a width of 320, the content is 1602 wide, two points more than five pages of 320
        // each. That extra width is what lets the guide be pushed past the last page.
        QCOMPARE(ZVRWelcomeModel::contentSize(size), QSizeF(1602, height));
        // Page 3 starts at 3 × 320 = 960 and fills one screen.
        QCOMPARE(ZVRWelcomeModel::pictureFrame(3, size), QRectF(960, 0, 320, height));
        // Paging within the pages stays; pushing past the last page leaves.
        QVERIFY(!ZVRWelcomeModel::leavesAfterPaging(0, 320));
        QVERIFY(!ZVRWelcomeModel::leavesAfterPaging(1280, 320));
        // 1280 is the last page's own offset (4 × 320). Only an offset beyond it, such as 1282,
        // counts as leaving.
        QVERIFY(ZVRWelcomeModel::leavesAfterPaging(1282, 320));
    }

    // A drag leaves the guide when it began on the last page and pushed past it, slow or not.
    void guideLeftByADragPastTheLastPage_data() {
        QTest::addColumn<qreal>("start");
        QTest::addColumn<qreal>("end");
        QTest::addColumn<bool>("leaves");
        QTest::newRow("last page, pushed past") << 1280.0 << 1282.0 << true;
        QTest::newRow("last page, a point past") << 1280.0 << 1281.0 << true;
        QTest::newRow("last page, dragged back") << 1280.0 << 1200.0 << false;
        QTest::newRow("last page, let go in place") << 1280.0 << 1280.0 << false;
        QTest::newRow("from page 4 to past the end") << 960.0 << 1282.0 << false;
        QTest::newRow("first page") << 0.0 << 100.0 << false;
    }
    // The drag only leaves when it starts at the last page's offset of 1280 and ends beyond it.
    // Even one point past counts. Ending at the start, ending before it, or starting on an earlier
    // page does not leave.
    void guideLeftByADragPastTheLastPage() {
        QFETCH(qreal, start);
        QFETCH(qreal, end);
        QFETCH(bool, leaves);
        QCOMPARE(ZVRWelcomeModel::leavesAfterDrag(start, end, 320), leaves);
    }

    // The keys page the guide as swipes do and leave it on the last page as its button or a
    // push past it does.
    void guidePagedByKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<qreal>("offset"); // where the guide rests
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("page");
        const int stay = ZVRWelcomeModel::KeyStep::Stay, to = ZVRWelcomeModel::KeyStep::Page,
                  leave = ZVRWelcomeModel::KeyStep::Leave;
        // Right, Page Down and Space move one page forward. Left and Page Up move one page back.
        // Return and Enter leave only on the last page.
        QTest::newRow("Right, first page") << int(Qt::Key_Right) << 0.0 << to << 1;
        QTest::newRow("Page Down, page 4") << int(Qt::Key_PageDown) << 960.0 << to << 4;
        QTest::newRow("Space, page 2") << int(Qt::Key_Space) << 320.0 << to << 2;
        QTest::newRow("Left, page 3") << int(Qt::Key_Left) << 640.0 << to << 1;
        // Paging back from page 0 stays on page 0 instead of going negative.
        QTest::newRow("Page Up, first page") << int(Qt::Key_PageUp) << 0.0 << stay << 0;
        QTest::newRow("Left, first page") << int(Qt::Key_Left) << 0.0 << stay << 0;
        QTest::newRow("Return, last page") << int(Qt::Key_Return) << 1280.0 << leave << 4;
        QTest::newRow("Enter, last page") << int(Qt::Key_Enter) << 1280.0 << leave << 4;
        // 1282 is just past the last page. `pageAt` is expected to treat it as page 4, where a
        // forward key leaves.
        QTest::newRow("Space, past the last page") << int(Qt::Key_Space) << 1282.0 << leave << 4;
        QTest::newRow("Right, last page (the push past)")
            << int(Qt::Key_Right) << 1280.0 << leave << 4;
        QTest::newRow("Left, last page") << int(Qt::Key_Left) << 1280.0 << to << 3;
        // Escape is not mapped, so it stays even on the last page.
        QTest::newRow("Escape does nothing") << int(Qt::Key_Escape) << 1280.0 << stay << 4;
        // An offset of 500 lies between page 1 (at 320) and page 2 (at 640). Right from there is
        // expected to land on page 3.
        QTest::newRow("half-way between pages") << int(Qt::Key_Right) << 500.0 << to << 3;
    }
    void guidePagedByKeys() {
        QFETCH(int, key);
        QFETCH(qreal, offset);
        QFETCH(int, kind);
        QFETCH(int, page);
        const auto step = ZVRWelcomeModel::keyStep(key, ZVRWelcomeModel::pageAt(offset, 320));
        QCOMPARE(int(step.kind), kind);
        QCOMPARE(step.page, page);
    }
};

// This generates `main`, which creates the application object and runs every private slot above.
// For each `_data` slot, its test runs once per row, wrapped by `init` and `cleanup`.
QTEST_MAIN(TestStartLogic)
#include "tst_startlogic.moc"
