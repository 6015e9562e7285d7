// The bookshelf's rows: head-row covers, grid rows of items, what an item shows for each
// download state, and what a tap does. Real SQLite store, real files, the download manager
// against the loopback web service.
#include "Logic/Setting/ZVRAccountKeeper.h"
#include "Logic/Setting/ZVRSilentLogin.h"
#include "Platform/Keychain.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Platform/ui/AlertCenter.h"
#include "Platform/ui/Window.h"
#include "Services/ZVRDownloadManager.h"
#include "Utils/ZVREventManager.h"
#include "Utils/ZVRSharedValues.h"
#include "Views/Bookshelf/ZVRBookshelfFirstItemView_new.h"
#include "Views/Bookshelf/ZVRBookshelfItemView.h"
#include "Views/Bookshelf/ZVRBookshelfTableCell.h"
#include "Views/Bookshelf/ZVRLatestBookView.h"
#include "Views/Common/ZVRProgressBarView.h"
#include "support/LoopbackServer.h"
#include "support/TestEnvironment.h"

#include "ShelfFixtures.h"

#include <QTest>

using namespace platform::ui;
using namespace shelftest;

namespace {
using BookList = QList<std::shared_ptr<ZVRBook>>;

// A shelf book as the store's shelf query gives it.
std::shared_ptr<ZVRBook> shelfBook(qint64 id, int state) {
    // Every shelf book is titled "书" plus its id, with a book size of 1, so that a downloaded
    // book's stored download size equals its whole size.
    auto b = std::make_shared<ZVRBook>();
    b->bookId = id;
    b->bookChineseTitle = QStringLiteral("书%1").arg(id);
    b->bookSize = 1;
    b->bookDownload = std::make_shared<ZVRBookDownload>();
    b->bookDownload->downloadState = state;
    // Only state 4 (downloaded) gets a download size of 1, so the book counts as complete. Every
    // other state starts at 0.
    b->bookDownload->downloadSize = state == 4 ? 1 : 0;
    return b;
}

// Returns the book as the store's own query loads it, with its download record and any reading
// state. It scans the list from queryBooks(0, 1000) and returns nullptr when the id is not in that
// list.
std::shared_ptr<ZVRBook> stored(qint64 id) {
    for (const auto &b : db().queryBooks(0, 1000))
        if (b->bookId == id)
            return b;
    return nullptr;
}

// Records the posts of one notification name.
struct Posts : QObject {
    // Every notification received under the one name, in order of arrival; tests check its size
    // and each post's object map.
    QList<platform::Notification> seen;
    // The observer is registered once, with this object as its owner. Nothing is recorded until
    // construction, so a Posts object made after an action sees none of that action's posts.
    explicit Posts(const QString &name) {
        platform::NotificationCenter::defaultCenter().addObserver(
            this, name, [this](const platform::Notification &n) { seen.append(n); });
    }
};

// The screen's side of the item protocol, as a test stand.
struct Owner : QObject, ZVRBookCoverViewDelegate {
    // Ids passed to bookCoverViewWillRemove, in call order; the delete badge tests expect {5} or
    // nothing.
    QList<qint64> removed;
    // Each edit-state flip the item asked for. The stand only records it and never puts the item
    // into edit mode itself.
    QList<bool> editStates;
    // Ids the stand reports as chosen for deletion. An item consults it when it is drawn again in
    // edit mode.
    QSet<qint64> selected;
    void bookCoverViewWillRemove(const std::shared_ptr<ZVRBook> &book) override {
        removed.append(book->bookId);
    }
    void bookCoverViewWillChangeEditeState(bool e) override { editStates.append(e); }
    bool isBookSelectedToDelete(qint64 id) override { return selected.contains(id); }
};

// Visibility as the platform layer sees it, rather than QWidget::isVisible, so items that were
// never put in a shown window still count as shown.
bool shown(QWidget *w) {
    return !platform::ui::isHidden(w);
}
} // namespace

// Each slot runs with a fresh environment and a fresh loopback web service, set up in init and
// torn down in cleanup.
class TestShelfItems : public QObject {
    Q_OBJECT
    std::unique_ptr<zvrtest::TestEnvironment> m_env;
    std::unique_ptr<zvrtest::LoopbackServer> m_server;

private slots:
    // The environment is built first, then the loopback server, which must start as the web
    // service before the store begins merging data. The account id "0" is stored so every test
    // starts under the same account.
    void init() {
        m_env = std::make_unique<zvrtest::TestEnvironment>();
        m_server = std::make_unique<zvrtest::LoopbackServer>();
        QVERIFY(zvrtest::startAsWebService(*m_server));
        db().startMergeData();
        platform::UserDefaults::standard().setObject(QStringLiteral("accountID"),
                                                     QStringLiteral("0"));
    }
    // Teardown runs in reverse of setup: the download manager is reset before the server it talks
    // to goes away, and the web service is forgotten before the environment is dropped.
    void cleanup() {
        ZVRDownloadManager::reset();
        m_server.reset();
        zvrtest::forgetWebService();
        m_env.reset();
    }

    // ---- head row ----

    void headRowCoverFrames_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<QRectF>>("frames");
        // With three covers, the middle one is the tallest (99×132 at y 13) and the third the
        // smallest (81×108). All three share a bottom edge at y 145, the head row's height.
        QTest::newRow("three") << 3
                               << QList<QRectF>{QRectF(30, 25, 90, 120), QRectF(110, 13, 99, 132),
                                                QRectF(199, 37, 81, 108)};
        // With two covers, the first two frames keep their sizes and shift right by 45 points
        // (30→75, 110→155). No third frame is made.
        QTest::newRow("two") << 2
                             << QList<QRectF>{QRectF(75, 25, 90, 120), QRectF(155, 13, 99, 132)};
        QTest::newRow("one") << 1 << QList<QRectF>{QRectF(120, 25, 90, 120)};
        QTest::newRow("none") << 0 << QList<QRectF>{};
    }
    void headRowCoverFrames() {
        QFETCH(int, count);
        QFETCH(QList<QRectF>, frames);
        BookList books;
        for (int i = 0; i < count; ++i)
            books.append(shelfBook(i + 1, 4));
        // The head row is built straight from the list given to it, with no filtering by download
        // state; only the table cell filters.
        ZVRBookshelfFirstItemView_new head(QRectF(0, 0, 320, 145), books);
        // One cover view per book given, in list order. Each view holds its book, and the test
        // reads that book back by id.
        const auto views = head.latestBookViews();
        QCOMPARE(views.size(), frames.size());
        for (int i = 0; i < count; ++i) {
            QCOMPARE(views[i]->frame(), frames[i]);
            QCOMPARE(views[i]->book()->bookId, qint64(i + 1));
        }
        // The first (most recently read) book is in front.
        if (count > 1)
            QCOMPARE(subviews(&head).last(), static_cast<QWidget *>(views.first()));
    }

    // The head row takes the first three downloaded books of the shelf list, skipping others.
    void headRowPicksDownloadedBooks_data() {
        // The states become the download states of books 1, 2, 3… in order; picked holds the ids
        // the head row must show.
        QTest::addColumn<QList<int>>("states");
        QTest::addColumn<QList<qint64>>("picked");
        // The states fill ids 1–8, and state 4 falls on ids 4, 6, 7 and 8. The head row stops at
        // three, giving 4, 6, 7; the failed (7) and other states are skipped.
        QTest::newRow("first three not downloaded")
            << QList<int>{2, 1, 3, 4, 7, 4, 4, 4} << QList<qint64>{4, 6, 7};
        QTest::newRow("none downloaded") << QList<int>{1, 2, 3} << QList<qint64>{};
        QTest::newRow("fewer than three") << QList<int>{4, 1, 4} << QList<qint64>{1, 3};
    }
    void headRowPicksDownloadedBooks() {
        QFETCH(QList<int>, states);
        QFETCH(QList<qint64>, picked);
        BookList books;
        for (int i = 0; i < states.size(); ++i)
            books.append(shelfBook(i + 1, states[i]));
        ZVRBookshelfTableCell cell;
        cell.setFrame(QRectF(0, 0, 320, 150));
        // Section 0 row 0 makes this cell the head row. Grid rows use section 1, as in
        // gridRowOfFourBooks.
        cell.initTableViewCellContextWithBooks(books, IndexPath::forRow(0, 0));
        ZVRBookshelfFirstItemView_new *head = cell.headRowView();
        QVERIFY(head);
        // The head row view carries tag 1, while grid items start at tag 2.
        QCOMPARE(head->tag(), 1);
        QList<qint64> ids;
        for (auto *v : head->latestBookViews())
            ids.append(v->book()->bookId);
        QCOMPARE(ids, picked);
        // Filling an existing head row again changes nothing.
        cell.initTableViewCellContextWithBooks(BookList{}, IndexPath::forRow(0, 0));
        // The empty list given the second time is not applied: the cell keeps the same head view
        // object rather than rebuilding it.
        QCOMPARE(cell.headRowView(), head);
    }

    void headRowCoverOpensBookAndShowsStoredCover() {
        // Only book 5 gets a cover file on disk, so the two covers differ in whether an image
        // loads.
        QVERIFY(writeCover(5));
        ZVRBookshelfFirstItemView_new head(QRectF(0, 0, 320, 145),
                                           {shelfBook(5, 4), shelfBook(6, 4)});
        const auto views = head.latestBookViews();
        QVERIFY(!views[0]->coverView()->image().isNull());
        QVERIFY(views[1]->coverView()->image().isNull()); // no file, no placeholder
        // Registered before the click, so the click's StartReadingEvent post is the only one
        // recorded.
        Posts posts(QStringLiteral("StartReadingEvent"));
        // A shown window is needed so the simulated mouse click is delivered to the cover view.
        Window window;
        window.show();
        head.setParent(&window);
        head.show();
        // The point (30, 60) lies inside the second cover's 99×132 frame. The book opened is book
        // 6, not the front book.
        QTest::mouseClick(views[1], Qt::LeftButton, {}, QPoint(30, 60));
        QCOMPARE(posts.seen.size(), 1);
        // The book id travels as a string under "bookID", not as a number.
        QCOMPARE(posts.seen[0].object.toMap(),
                 (QVariantMap{{QStringLiteral("bookID"), QStringLiteral("6")}}));
        // head lives on the stack and is declared before window, so window is destroyed first and
        // would delete its child head. Detaching it here leaves head to its own destructor.
        head.setParent(nullptr);
    }

    // ---- grid rows ----

    void gridRowOfFourBooks() {
        BookList books;
        for (int i = 1; i <= 4; ++i)
            books.append(shelfBook(i, 4));
        Owner owner;
        // This cell is built with the grid-row identifier, unlike the head-row cell built with the
        // default constructor.
        ZVRBookshelfTableCell cell(QStringLiteral("bookshelfTableCellIdentifier"));
        cell.setFrame(QRectF(0, 0, 320, 165));
        // Row 0 of section 1 takes books 1–3 of the four. Three items fit in a row, as the size
        // check below shows.
        cell.initTableViewCellContextWithBooks(books, IndexPath::forRow(0, 1));
        auto items = cell.itemViews();
        QCOMPARE(items.size(), 3);
        // Items are 78 points wide, start 15 points in, and step 108 points apart, so the third
        // ends at 309 in a 320-wide cell.
        const QList<QRectF> frames{QRectF(15, 15, 78, 145), QRectF(123, 15, 78, 145),
                                   QRectF(231, 15, 78, 145)};
        for (int i = 0; i < 3; ++i) {
            // Item tags count from 2: the first item in a row is tag 2, the third is tag 4.
            QCOMPARE(items[i]->tag(), i + 2);
            QCOMPARE(items[i]->frame(), frames[i]);
            QCOMPARE(items[i]->bookId(), qint64(i + 1));
        }
        // The same cell reused for row 1: one item, the items of tags 3 and 4 go.
        cell.initTableViewCellContextWithBooks(books, IndexPath::forRow(1, 1));
        // Row 1 holds only book 4, the fourth in the list. It goes into the tag-2 slot, and the
        // tag-3 and tag-4 items are removed from the cell.
        items = cell.itemViews();
        QCOMPARE(items.size(), 1);
        QCOMPARE(items[0]->tag(), 2);
        QCOMPARE(items[0]->bookId(), qint64(4));
        // A row past the end of the list changes nothing.
        cell.initTableViewCellContextWithBooks(books, IndexPath::forRow(2, 1));
        // Row 2 would start at book 7, past the four books, so the row-1 item stays as it was.
        QCOMPARE(cell.itemViews().size(), 1);
    }

    void itemFramesForOneColumn() {
        ZVRBookshelfTableCell cell;
        cell.setFrame(QRectF(0, 0, 320, 165));
        // Column 1 of a one-column row spans from x 15 to 310, keeping the 15-point margins and
        // the 145-point height.
        QCOMPARE(cell.getFrameByColumn(1, 1), QRectF(15, 15, 295, 145));
        // Column 2 of two is 132 wide at x 177: 15 + 132 leaves a 30-point gap before it, and it
        // ends at 309.
        QCOMPARE(cell.getFrameByColumn(2, 2), QRectF(177, 15, 132, 145));
    }

    // ---- what an item shows ----

    void itemShowsDownloadAndReadingState_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("state");
        QTest::addColumn<double>("size");
        QTest::addColumn<double>("downloaded");
        QTest::addColumn<qint64>("partialBytes");
        QTest::addColumn<float>("progress");
        QTest::addColumn<QString>("name");       // shown title, or "" when hidden
        QTest::addColumn<QString>("percentage"); // download percentage, or "-" when hidden
        QTest::addColumn<QString>("caption");    // download button, or "-" when hidden
        QTest::addColumn<QString>("reading");    // reading percentage, or "-" when hidden
        // Sizes are stored in megabytes, while partial files are written in bytes, so row byte
        // counts are built from this constant.
        const qint64 mb = 1024 * 1024;
        QTest::newRow("downloaded, read") << "书" << 4 << 2.0 << 2.0 << qint64(0) << 0.42f << "书"
                                          << "-"
                                          << "-"
                                          << "42%";
        QTest::newRow("downloaded, unread") << "书" << 4 << 2.0 << 2.0 << qint64(0) << 0.0f << "书"
                                            << "-"
                                            << "-"
                                            << "-";
        QTest::newRow("empty Chinese title") << "" << 4 << 2.0 << 2.0 << qint64(0) << 0.0f << " "
                                             << "-"
                                             << "-"
                                             << "-";
        // A half-megabyte partial file against a 2.0 MB book gives 0.5 / 2 = 25.00%. The title is
        // hidden while the book is not yet downloaded.
        QTest::newRow("downloading") << "书" << 2 << 2.0 << 0.0 << mb / 2 << 0.0f << ""
                                     << "25.00%"
                                     << "下载中"
                                     << "-";
        // The 1 MB partial file is bigger than the 0.5 MB size. Instead of a percentage over 100,
        // the item shows "0 / 0.50M", naming the size alone.
        QTest::newRow("paused, partial file larger than the size")
            << "书" << 3 << 0.5 << 0.0 << mb << 0.0f << ""
            << "0 / 0.50M"
            << "暂停"
            << "-";
        QTest::newRow("waiting") << "书" << 1 << 2.0 << 0.0 << qint64(0) << 0.0f << ""
                                 << "0.00%"
                                 << "等待下载"
                                 << "-";
        QTest::newRow("failed") << "书" << 7 << 2.0 << 0.0 << qint64(0) << 0.0f << ""
                                << "0.00%"
                                << "下载失败"
                                << "-";
        // With size 0 there is no percentage to compute, so the percentage label is shown empty
        // rather than hidden.
        QTest::newRow("size unknown, waiting") << "书" << 1 << 0.0 << 0.0 << qint64(0) << 0.0f << ""
                                               << ""
                                               << "等待下载"
                                               << "-";
        QTest::newRow("size unknown, downloading") << "书" << 2 << 0.0 << 0.0 << mb << 0.0f << ""
                                                   << ""
                                                   << "下载中"
                                                   << "-";
        // A downloaded book of unknown size still shows its title and its reading progress, 0.3 as
        // "30%".
        QTest::newRow("size unknown, downloaded")
            << "书" << 4 << 0.0 << 0.0 << qint64(0) << 0.3f << "书"
            << "-"
            << "-"
            << "30%";
    }
    // The book goes through the real store and is read back with stored(), so the item sees
    // exactly what the shelf query returns.
    void itemShowsDownloadAndReadingState() {
        QFETCH(QString, title);
        QFETCH(int, state);
        QFETCH(double, size);
        QFETCH(double, downloaded);
        QFETCH(qint64, partialBytes);
        QFETCH(float, progress);
        QFETCH(QString, name);
        QFETCH(QString, percentage);
        QFETCH(QString, caption);
        QFETCH(QString, reading);
        ShelfBook entry;
        entry.id = 5;
        entry.title = title;
        entry.state = state;
        entry.size = size;
        entry.downloadSize = downloaded;
        QVERIFY(addBook(entry));
        // A reading state is written only for rows with progress above zero, so "unread" rows have
        // no reading record at all.
        if (progress > 0)
            QVERIFY(addReadingState(5, QStringLiteral("0"), progress));
        // A partial file exists only for rows that name bytes. The others have no file on disk.
        if (partialBytes)
            QVERIFY(writePartial(5, partialBytes));
        const auto book = stored(5);
        QVERIFY(book);

        // The item frame matches the first grid column, so label positions such as the read
        // label's frame are checked at real size.
        ZVRBookshelfItemView item(QRectF(15, 15, 78, 145));
        item.updateViewContext(book, false);
        // A hidden label reads as "" here. The "empty Chinese title" row therefore tells a shown "
        // " apart from a hidden title.
        QCOMPARE(shown(item.bookName()) ? item.bookName()->text() : QString(), name);
        QCOMPARE(shown(item.downProcess()) ? item.downProcess()->text() : QStringLiteral("-"),
                 percentage);
        QCOMPARE(shown(item.downloadButton()) ? item.downloadButton()->currentTitle()
                                              : QStringLiteral("-"),
                 caption);
        QCOMPARE(shown(item.readProcess()) ? item.readProcess()->text() : QStringLiteral("-"),
                 reading);
        // The bar goes with the caption, but a failed download has no progress to show.
        QCOMPARE(shown(item.downloadProcess()), caption != QLatin1String("-") && state != 7);
        // The "已读" label is hidden exactly when the reading percentage is, yet its text and frame
        // are set either way.
        QCOMPARE(shown(item.readLabel()), reading != QLatin1String("-"));
        QCOMPARE(item.readLabel()->text(), QStringLiteral("已读.............."));
        QCOMPARE(item.readLabel()->frame(), QRectF(1, 121, 50, 9));
        // The item's progress value must be a number even when the size is 0, as in the "size
        // unknown" rows.
        QVERIFY(std::isfinite(item.shownProgress()));
        // Even without a cover file, the thumbnail always has an image: the default cover.
        QVERIFY(!item.bookThumbnail()->image().isNull()); // the default cover
        QVERIFY(!shown(item.deleteButton()));
        QVERIFY(!shown(item.bookMarkView()));
    }

    // The download's progress is read from the partial file, not from the reported value.
    // The first display of a downloading book follows its partial file (no report yet); a
    // report then shows the bytes it names, whatever the file on disk holds.
    void progressShowsTheReportedBytes_data() {
        // onDisk bytes are written as the partial file before the first display. received and
        // expected are then handed to setProgress as a report.
        QTest::addColumn<double>("size");
        QTest::addColumn<qint64>("onDisk");
        QTest::addColumn<QString>("firstDisplay");
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("expected");
        QTest::addColumn<QString>("percentage");
        QTest::addColumn<bool>("finished");
        const qint64 mb = 1024 * 1024;
        // No file, so the first display is 0.00%. The report then gives 0.5 MB of 2 MB = 25.00%.
        QTest::newRow("a quarter")
            << 2.0 << qint64(0) << "0.00%" << mb / 2 << 2 * mb << "25.00%" << false;
        // A 1 MB file against 2.0 MB first shows 50.00%. The later report of 0.5 of 2 MB replaces
        // it with 25.00%.
        QTest::newRow("the report, not the file")
            << 2.0 << mb << "50.00%" << mb / 2 << 2 * mb << "25.00%" << false;
        // The report's received equals expected (1 MB of 1 MB), so the item switches to the
        // finished look: bar and button hidden, reading "0%".
        QTest::newRow("whole") << 1.0 << mb / 2 << "50.00%" << mb << mb << "-" << true;
        // expected −1 means no length was sent, so the book's 2.0 MB size is the divisor: 1 MB / 2
        // MB = 50.00%.
        QTest::newRow("length not announced: the book's size")
            << 2.0 << qint64(0) << "0.00%" << mb << qint64(-1) << "50.00%" << false;
        // Size 0 and no announced length leave no divisor, so both displays stay empty.
        QTest::newRow("size unknown") << 0.0 << mb << "" << mb << qint64(-1) << "" << false;
    }
    void progressShowsTheReportedBytes() {
        QFETCH(double, size);
        QFETCH(qint64, onDisk);
        QFETCH(QString, firstDisplay);
        QFETCH(qint64, received);
        QFETCH(qint64, expected);
        QFETCH(QString, percentage);
        QFETCH(bool, finished);
        ShelfBook entry;
        entry.id = 5;
        entry.state = 2;
        entry.size = size;
        entry.downloadSize = 0;
        QVERIFY(addBook(entry));
        // Called even with 0 bytes, so every row has a partial file present.
        QVERIFY(writePartial(5, onDisk));
        ZVRBookshelfItemView item(QRectF(15, 15, 78, 145));
        item.updateViewContext(stored(5), false);
        QCOMPARE(item.downProcess()->text(), firstDisplay);
        // Called directly, so no download manager or server is involved in this test.
        item.setProgress(received, expected);
        QCOMPARE(shown(item.downProcess()) ? item.downProcess()->text() : QStringLiteral("-"),
                 percentage);
        // Bar and button are hidden together, and only for the finished row.
        QCOMPARE(!shown(item.downloadProcess()), finished);
        QCOMPARE(!shown(item.downloadButton()), finished);
        if (finished)
            QCOMPARE(item.readProcess()->text(), QStringLiteral("0%"));
        // A redraw by state keeps the last report.
        if (!finished && !percentage.isEmpty()) {
            // State 3 redraws the item in its paused look. The percentage must stay the reported
            // one rather than being recomputed from the file.
            item.updateViewByState(3);
            QCOMPARE(item.downProcess()->text(), percentage);
        }
    }

    // Two items on different books share one event stream. A status event names its book, and only
    // that item may react.
    void downloadStateEventsReachTheirItemOnly() {
        ZVRBookshelfItemView a(QRectF(15, 15, 78, 145));
        ZVRBookshelfItemView b(QRectF(15, 15, 78, 145));
        a.updateViewContext(shelfBook(5, 1), false);
        b.updateViewContext(shelfBook(6, 1), false);
        // The event carries book 5 and state 3, and is fired with no sender object.
        ZVREventManager::FireEvent(nullptr,
                                   ZVREventManager::BookDownloadStatusDidChangedNotification,
                                   ZVREventManager::downloadStatusInfo(5, 3));
        // Besides the caption, the item's own book record takes the new state.
        QCOMPARE(a.downloadButton()->currentTitle(), QStringLiteral("暂停"));
        QCOMPARE(a.bookInfo()->bookDownload->downloadState, 3);
        // Book 6's item keeps its state-1 caption, "等待下载".
        QCOMPARE(b.downloadButton()->currentTitle(), QStringLiteral("等待下载"));
        ZVREventManager::FireEvent(nullptr,
                                   ZVREventManager::BookDownloadStatusDidChangedNotification,
                                   ZVREventManager::downloadStatusInfo(5, 4));
        // State 4 turns item a into a downloaded book: the download button is hidden and the title
        // is shown.
        QVERIFY(!shown(a.downloadButton()));
        QVERIFY(shown(a.bookName()));
    }

    // ---- touches ----

    void editModeTapSelectsAndDeselects() {
        // The delegate is set before updateViewContext, so the redraw can ask it whether the book
        // is chosen.
        Owner owner;
        ZVRBookshelfItemView item(QRectF(15, 15, 78, 145));
        item.setDelegate(&owner);
        // The second argument true draws the item in edit mode, where a tap selects instead of
        // opening or downloading.
        item.updateViewContext(shelfBook(5, 4), true);
        Posts posts(QStringLiteral("updateDeleteButton"));
        // Each tap flips the selection, shows or hides the delete button and mark together, and
        // posts updateDeleteButton.
        item.handleTap();
        QVERIFY(item.isSelect());
        QVERIFY(shown(item.deleteButton()) && shown(item.bookMarkView()));
        item.handleTap();
        QVERIFY(!item.isSelect());
        QVERIFY(!shown(item.deleteButton()) && !shown(item.bookMarkView()));
        // Two taps make two posts. Each post's map has "string" as "YES" or "NO" for the new
        // selection and "bookId" as the book's id.
        QCOMPARE(posts.seen.size(), 2);
        QCOMPARE(posts.seen[0].object.toMap().value("string").toString(), QStringLiteral("YES"));
        QCOMPARE(posts.seen[0].object.toMap().value("bookId").toLongLong(), qint64(5));
        QCOMPARE(posts.seen[1].object.toMap().value("string").toString(), QStringLiteral("NO"));
        // A selected book is shown selected when the row is drawn again.
        owner.selected.insert(5);
        // The item learns the selection only from the delegate's isBookSelectedToDelete during
        // this redraw; no tap is made.
        item.updateViewContext(shelfBook(5, 4), true);
        QVERIFY(shown(item.deleteButton()) && shown(item.bookMarkView()));
    }

    void sampleBookCannotBeSelected() {
        Owner owner;
        ZVRBookshelfItemView item(QRectF(15, 15, 78, 145));
        item.setDelegate(&owner);
        // Book id 0 is the one case tested here where an edit-mode tap must not select.
        item.updateViewContext(shelfBook(0, 4), true);
        Posts posts(QStringLiteral("updateDeleteButton"));
        // The tap neither flips the selection nor posts updateDeleteButton.
        item.handleTap();
        QVERIFY(posts.seen.isEmpty());
        QVERIFY(!item.isSelect());
        QVERIFY(!shown(item.deleteButton()));
    }

    void badgeAsksThenDeletes_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("确定") << "确定" << true;
        QTest::newRow("取消") << "取消" << false;
    }
    // The item starts outside edit mode, and willEntryEditeState alone makes the delete badge
    // show.
    void badgeAsksThenDeletes() {
        QFETCH(QString, answer);
        QFETCH(bool, deleted);
        Owner owner;
        ZVRBookshelfItemView item(QRectF(15, 15, 78, 145));
        item.setDelegate(&owner);
        item.updateViewContext(shelfBook(5, 4), false);
        item.willEntryEditeState();
        QVERIFY(shown(item.deleteButton()));
        // A touch on the badge does not delete: it opens a confirmation alert, and removal waits
        // for the answer.
        item.deleteButton()->sendTouchUpInside();
        auto &alerts = AlertCenter::shared();
        QCOMPARE(alerts.count(), 1);
        QCOMPARE(alerts.topAlert()->title(), QStringLiteral("提示"));
        QCOMPARE(alerts.topAlert()->message(), QStringLiteral("确定要删除么？"));
        // The alert carries tag 10000, and its button 0 is "确定".
        QCOMPARE(alerts.topAlert()->tag(), 10000);
        QCOMPARE(alerts.topAlert()->buttonTitleAtIndex(0), QStringLiteral("确定"));
        // Answering with a button title. Only "确定" makes the item call bookCoverViewWillRemove
        // with its book.
        QVERIFY(alerts.answer(answer));
        QCOMPARE(owner.removed, deleted ? QList<qint64>{5} : QList<qint64>{});
    }

    // A long press asks the owner to change edit mode but does not change the item itself. The
    // item changes only when the shelf-wide event arrives.
    void longPressFlipsEditModeThroughTheOwner() {
        Owner owner;
        ZVRBookshelfItemView item(QRectF(15, 15, 78, 145));
        item.setDelegate(&owner);
        item.updateViewContext(shelfBook(5, 4), false);
        item.handleLongGesturer();
        item.handleLongGesturer();
        // Two long presses from outside edit mode ask for true, then false. The item's state did
        // not change between them.
        QCOMPARE(owner.editStates, (QList<bool>{true, false}));
        // The event with no arguments reaches the item through the event manager, putting it into
        // edit mode and showing the delete badge.
        ZVREventManager::FireEvent(ZVREventManager::BookShelfEnteryEditeStateEvent);
        QVERIFY(item.isEditeState());
        QVERIFY(shown(item.deleteButton()));
        ZVREventManager::FireEvent(ZVREventManager::BookShelfExitEditeStateEvent);
        QVERIFY(!item.isEditeState());
        QVERIFY(!shown(item.deleteButton()));
    }

    // Taps outside edit mode, by download state and network. Book 5 is the tapped one; book 6 is
    // queued behind it on a server whose archive answers stall, so a started download stays
    // running.
    void tapByDownloadState_data() {
        // States as in the rows: 2 downloading, 3 paused, 4 downloaded, 7 failed. Network 0 is
        // none, 1 mobile data, 2 Wi‑Fi.
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("network");
        QTest::addColumn<QString>("alert");      // message of the alert shown, "" for none
        QTest::addColumn<qint64>("downloading"); // the book downloading afterwards
        QTest::addColumn<int>("storedState");    // book 5's stored state afterwards
        QTest::addColumn<bool>("opens");
        QTest::newRow("downloaded opens") << 4 << 2 << "" << qint64(-1) << 4 << true;
        QTest::newRow("paused, no network")
            << 3 << 0 << "当前网络连接失败！请检查你的网络状态" << qint64(-1) << 3 << false;
        QTest::newRow("paused, mobile data asks, 继续 starts")
            << 3 << 1 << "检测到您正在使用3G网络，需要继续下载吗？" << qint64(5) << 2 << false;
        QTest::newRow("paused, Wi-Fi starts") << 3 << 2 << "" << qint64(5) << 2 << false;
        // A tap on the running book pauses it (stored state 3), and the manager moves on to book
        // 6, queued behind it.
        QTest::newRow("downloading stops, next starts") << 2 << 2 << "" << qint64(6) << 3 << false;
        // A failed download is no dead end: a tap tries it again, as for a paused one.
        QTest::newRow("failed, Wi-Fi starts again") << 7 << 2 << "" << qint64(5) << 2 << false;
        QTest::newRow("failed, no network")
            << 7 << 0 << "当前网络连接失败！请检查你的网络状态" << qint64(-1) << 7 << false;
    }
    void tapByDownloadState() {
        QFETCH(int, state);
        QFETCH(int, network);
        QFETCH(QString, alert);
        QFETCH(qint64, downloading);
        QFETCH(int, storedState);
        QFETCH(bool, opens);
        // Server ids are the shelf ids plus 1000. Each archive is 256 KiB, matching the 0.25 MB
        // size stored for the books.
        for (qint64 id : {5, 6}) {
            zvrtest::ServerBook sb;
            sb.id = 1000 + id;
            sb.title = QStringLiteral("书%1").arg(id);
            m_server->addBook(sb);
            m_server->setBookArchive(1000 + id, QByteArray(256 * 1024, 'a'));
        }
        // Every download answer stops after 64 KiB of the 256 KiB body, so a started download
        // stays running until releaseStalls.
        m_server->inject(zvrtest::LoopbackServer::DownloadPath,
                         zvrtest::Fault::stallMidBody(64 * 1024), zvrtest::LoopbackServer::Always);
        // A "downloading" book is stored as waiting (1) and then started for real below, so the
        // manager really holds it. Only a downloaded book stores 0.25 of 0.25.
        QVERIFY(addBook(5, QStringLiteral("书5"), QString(), state == 2 ? 1 : state, 0.25,
                        state == 4 ? 0.25 : 0.0));
        QVERIFY(addBook(6, QStringLiteral("书6"), QString(), 1, 0.25, 0.0));
        auto &manager = ZVRDownloadManager::share();
        // The test waits until the server has the first request, so the tap meets a running
        // download.
        if (state == 2) {
            manager.startDownloadBook(5);
            QVERIFY(m_server->waitForRequests(zvrtest::LoopbackServer::DownloadPath, 1));
        }
        // The network status is set only after setup, so the download started above is not held
        // back by it.
        ZVRSharedValues::shared().currentNetworkStatus = network;

        ZVRBookshelfItemView item(QRectF(15, 15, 78, 145));
        // The item is drawn from the stored book, so it shows the state the store and manager
        // agreed on.
        item.updateViewContext(stored(5), false);
        Posts posts(QStringLiteral("StartReadingEvent"));
        // A tap outside edit mode acts by download state: open, resume, pause, or warn about the
        // network.
        item.handleTap();
        auto &alerts = AlertCenter::shared();
        if (alert.isEmpty()) {
            QCOMPARE(alerts.count(), 0);
        } else {
            QCOMPARE(alerts.count(), 1);
            QCOMPARE(alerts.topAlert()->message(), alert);
            QVERIFY(alerts.topAlert()->title().isEmpty());
            // On mobile data the alert has tag 10001 and buttons "继续", "取消". Answering 0 ("继续") is
            // what starts the download in that row.
            if (network == 1) {
                QCOMPARE(alerts.topAlert()->tag(), 10001);
                QCOMPARE(alerts.topAlert()->buttonTitles(),
                         (QStringList{QStringLiteral("继续"), QStringLiteral("取消")}));
                QVERIFY(alerts.answer(0));
            } else {
                QCOMPARE(alerts.topAlert()->buttonTitles(), QStringList{QStringLiteral("确定")});
                QVERIFY(alerts.answer(0));
            }
        }
        // −1 when no book is downloading afterwards.
        QCOMPARE(manager.downloadingBookID(), downloading);
        const auto after = db().queryBookByID(5);
        QVERIFY(after);
        // Read straight from the store, so the tap must have written the state, not only redrawn
        // the item.
        QCOMPARE(after->bookDownload->downloadState, storedState);
        QCOMPARE(posts.seen.size(), opens ? 1 : 0);
        if (opens)
            QCOMPARE(posts.seen[0].object.toMap(),
                     (QVariantMap{{QStringLiteral("bookID"), QStringLiteral("5")}}));
        // For the "downloading" row, one request was already made during setup, so two are
        // awaited. The last request's sourceId must name the server id of the book now
        // downloading.
        if (downloading != -1) {
            // The server really was asked for that book.
            QVERIFY(m_server->waitForRequests(zvrtest::LoopbackServer::DownloadPath,
                                              state == 2 ? 2 : 1));
            const auto last = m_server->lastRequest(zvrtest::LoopbackServer::DownloadPath);
            QCOMPARE(last.json().value(QStringLiteral("sourceId")).toVariant().toString(),
                     QString::number(1000 + downloading));
        } else if (state != 2) {
            // Without a started download, and with none running before, the server must not have
            // been asked at all.
            QCOMPARE(m_server->requestCount(zvrtest::LoopbackServer::DownloadPath), 0);
        }
        // Lets stalled answers finish before cleanup resets the manager and stops the server.
        m_server->releaseStalls();
    }

    // A failed book tapped again that fails again tells why; the next tap brings it.
    void failedBookTappedAgainTellsWhy() {
        zvrtest::ServerBook sb;
        sb.id = 1005;
        sb.title = QStringLiteral("书5");
        m_server->addBook(sb);
        // A 4096-byte archive, small enough that a download which is let through finishes at once.
        m_server->setBookArchive(1005, QByteArray(4096, 'a'));
        QVERIFY(addBook(5, QStringLiteral("书5"), QString(), 7, 0.25, 0.0));
        ZVRSharedValues::shared().currentNetworkStatus = 2;
        ZVRBookshelfItemView item(QRectF(15, 15, 78, 145));
        item.updateViewContext(stored(5), false);
        QCOMPARE(item.downloadButton()->currentTitle(), QStringLiteral("下载失败"));
        // The fault is injected without Always, and the second tap below then reaches state 4.
        m_server->inject(zvrtest::LoopbackServer::DownloadPath, zvrtest::Fault::errorCode(4));
        // The retry is seen at once: the caption switches to "下载中" before the server has answered.
        item.handleTap();
        QCOMPARE(item.downloadButton()->currentTitle(), QStringLiteral("下载中"));
        auto &alerts = AlertCenter::shared();
        // The failure arrives asynchronously. The alert takes the caption "下载失败" as its title and
        // the server's reason "请求验证失败" as its message.
        QTRY_COMPARE(alerts.count(), 1);
        QCOMPARE(alerts.topAlert()->title(), QStringLiteral("下载失败"));
        QCOMPARE(alerts.topAlert()->message(), QStringLiteral("请求验证失败"));
        QCOMPARE(item.downloadButton()->currentTitle(), QStringLiteral("下载失败"));
        // The alert is answered and closed before the next tap, so the later count of 0 shows the
        // second tap raised none.
        QVERIFY(alerts.answer(0));
        item.handleTap();
        // The second tap retries with no fault, and the stored state reaches 4.
        QTRY_COMPARE(db().queryBookByID(5)->bookDownload->downloadState, 4);
        QCOMPARE(alerts.count(), 0);
        // Across both taps exactly one alert was ever shown: the one for the failure.
        QCOMPARE(alerts.history().size(), 1);
    }

    // A bought book tapped on the shelf after the web service forgot the session: with the
    // re-login password kept it comes without a word; without one the reader is signed out and
    // told once, with the login offered, and the shelf adds no "下载失败" of its own.
    void aBoughtBookTappedAfterTheSessionLapsed_data() {
        QTest::addColumn<bool>("passwordKept");
        QTest::newRow("re-login") << true;
        QTest::newRow("no password kept") << false;
    }
    // The book is priced and granted to an account, whose session is created and then expired on
    // the server. The download must pass through the account's session handling.
    void aBoughtBookTappedAfterTheSessionLapsed() {
        QFETCH(bool, passwordKept);
        zvrtest::ServerBook sb;
        sb.id = 1005;
        sb.title = QStringLiteral("书5");
        sb.priceUSD = 1.99;
        m_server->addBook(sb);
        m_server->setBookArchive(1005, QByteArray(4096, 'a'));
        const QString email = QStringLiteral("shelf@zevrin.test");
        // The account named by the server is stored below as the reader's account id, next to the
        // email and session.
        const QString account = m_server->addAccount(email, QStringLiteral("pw"), "读者");
        m_server->grantBook(account, 1005);
        auto &defaults = platform::UserDefaults::standard();
        defaults.setObject(QStringLiteral("accountID"), account);
        defaults.setObject(QStringLiteral("email"), email);
        defaults.setObject(QStringLiteral("sessionID"), m_server->createSession(account));
        // Only with a kept password can the session be renewed without the reader.
        if (passwordKept)
            platform::Keychain::shared().writeText(ZVRAccountKeeper::ReloginPasswordKey,
                                                   QStringLiteral("pw"));
        // Done after the session id is stored, so the shelf holds a session the server no longer
        // knows.
        m_server->expireAllSessions();
        // It failed before (the tap tries again, so a failure would say why).
        QVERIFY(addBook(5, QStringLiteral("书5"), QString(), 7, 0.25, 0.0));
        // Wi‑Fi, so the tap goes straight to the server with no network alert.
        ZVRSharedValues::shared().currentNetworkStatus = 2;
        ZVRBookshelfItemView item(QRectF(15, 15, 78, 145));
        item.updateViewContext(stored(5), false);
        item.handleTap();
        auto &alerts = AlertCenter::shared();
        // With a kept password the download finishes (4) and no alert was ever shown. Without one,
        // the book stays failed (7).
        QTRY_COMPARE(db().queryBookByID(5)->bookDownload->downloadState, passwordKept ? 4 : 7);
        if (passwordKept) {
            QCOMPARE(alerts.history().size(), 0);
            return;
        }
        // Exactly one alert, the lapsed-session one, with login offered as "登录" after "取消"; no
        // separate download-failed alert appears.
        QCOMPARE(alerts.count(), 1);
        QCOMPARE(alerts.topAlert()->message(), ZVRSilentLogin::LapsedMessage);
        QCOMPARE(alerts.topAlert()->buttonTitles(),
                 (QStringList{QStringLiteral("取消"), QStringLiteral("登录")}));
        // The stored session id is cleared, signing the reader out.
        QVERIFY(defaults.stringForKey(QStringLiteral("sessionID")).isEmpty());
        QCOMPARE(item.downloadButton()->currentTitle(), QStringLiteral("下载失败"));
    }
};

// Builds the test executable's main, running every private slot of TestShelfItems with init and
// cleanup around each.
QTEST_MAIN(TestShelfItems)
#include "tst_shelfitems.moc"
