// What a tap on a shelf book does, from its download state, whether it is a full copy and the
// payment this device keeps for it; and what comes first (the network's questions). The kept
// payments come from real rows of the store of purchases. No web engine, no window.
#include "Logic/Bookshelf/ZVRShelfTap.h"
#include "Models/ZVRPurchaseData.h"
#include "Services/ZVRKeptReceipts.h"
#include "support/TestEnvironment.h"

#include "ShelfFixtures.h"

#include <QTest>

using namespace shelftest;
using Action = ZVRShelfTap::Action;
using Step = ZVRShelfTap::Step;
using Kept = ZVRKeptReceipts::KeptPayment;

// Registering the three enums lets QTest columns and QFETCH carry them as typed values; addColumn
// and QFETCH need a declared metatype for each.
Q_DECLARE_METATYPE(ZVRShelfTap::Action)
Q_DECLARE_METATYPE(ZVRShelfTap::Step)
Q_DECLARE_METATYPE(ZVRKeptReceipts::KeptPayment)

class TestShelfTap : public QObject {
    Q_OBJECT

private slots:
    // Every download state with every kind of kept payment, a trial, edit mode and the sample
    // book.
    void actionFor_data() {
        // One row per tap: the book id, the raw download state number, whether the copy is full
        // rather than a trial, the payment kept on this device, whether edit mode is on, and the
        // action expected.
        QTest::addColumn<qint64>("bookId");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("fullCopy");
        QTest::addColumn<Kept>("kept");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<Action>("action");
        // Id 5 is an ordinary book. The last rows use 0 for the sample book and -1 for no book.
        const qint64 b = 5;
        // State 4 is a whole copy. It opens whatever payment is kept, as the refused and withdrawn
        // rows also show, because the book was already delivered.
        QTest::newRow("whole opens") << b << 4 << true << Kept::None << false << Action::Read;
        QTest::newRow("whole and refused opens (it was delivered before)")
            << b << 4 << true << Kept::Refused << false << Action::Read;
        // States 1 (waiting) and 2 (downloading) both pause, even with a given-up payment. A
        // running download is stopped before any question about its payment.
        QTest::newRow("waiting pauses") << b << 1 << true << Kept::None << false << Action::Pause;
        QTest::newRow("downloading pauses")
            << b << 2 << true << Kept::None << false << Action::Pause;
        QTest::newRow("downloading a refused one pauses")
            << b << 2 << true << Kept::GivenUp << false << Action::Pause;
        // States 3 (paused) and 7 (failed) download again when nothing is kept or when the receipt
        // only waits for an answer.
        QTest::newRow("paused downloads")
            << b << 3 << true << Kept::None << false << Action::Download;
        QTest::newRow("failed downloads")
            << b << 7 << true << Kept::None << false << Action::Download;
        // No answer yet is no refusal: the receipt goes with the download.
        QTest::newRow("failed, receipt waiting, downloads")
            << b << 7 << true << Kept::Waiting << false << Action::Download;
        QTest::newRow("paused, receipt waiting, downloads")
            << b << 3 << true << Kept::Waiting << false << Action::Download;
        // A refused or given-up payment turns a paused, failed or never-delivered full copy into a
        // new question instead of a download.
        QTest::newRow("failed, refused, asks again")
            << b << 7 << true << Kept::Refused << false << Action::AskAgain;
        QTest::newRow("failed, given up, asks again")
            << b << 7 << true << Kept::GivenUp << false << Action::AskAgain;
        QTest::newRow("paused, refused, asks again")
            << b << 3 << true << Kept::Refused << false << Action::AskAgain;
        QTest::newRow("not delivered, refused, asks again")
            << b << 0 << true << Kept::Refused << false << Action::AskAgain;
        QTest::newRow("not delivered, given up, asks again")
            << b << 0 << true << Kept::GivenUp << false << Action::AskAgain;
        // Withdrawn by the web service: said, nothing started, nothing asked about.
        QTest::newRow("failed, withdrawn, says so")
            << b << 7 << true << Kept::Withdrawn << false << Action::SayWithdrawn;
        QTest::newRow("not delivered, withdrawn, says so")
            << b << 0 << true << Kept::Withdrawn << false << Action::SayWithdrawn;
        // Withdrawal does not stop a whole copy from opening. By the next row it also does not
        // stop a trial from downloading, since a trial's download carries no receipt.
        QTest::newRow("whole and withdrawn opens")
            << b << 4 << true << Kept::Withdrawn << false << Action::Read;
        QTest::newRow("trial of a withdrawn paid book downloads")
            << b << 7 << false << Kept::Withdrawn << false << Action::Download;
        // State 0 (not delivered) gives no action unless the payment was refused, given up or
        // withdrawn.
        QTest::newRow("not delivered, waiting: nothing (the program delivers it)")
            << b << 0 << true << Kept::Waiting << false << Action::None;
        QTest::newRow("not delivered, not paid here: nothing")
            << b << 0 << true << Kept::None << false << Action::None;
        // A trial's download goes with no receipt: the full copy's refusal is not its own.
        QTest::newRow("failed trial of a refused book downloads")
            << b << 7 << false << Kept::Refused << false << Action::Download;
        // States 5 and 6 (unpacking, unpacked) ignore the tap.
        QTest::newRow("unpacking: nothing")
            << b << 5 << true << Kept::None << false << Action::None;
        QTest::newRow("unpacked: nothing") << b << 6 << true << Kept::None << false << Action::None;
        // Edit mode wins over the download state and the payment: even a failed, refused book only
        // toggles its selection.
        QTest::newRow("edit mode selects")
            << b << 4 << true << Kept::None << true << Action::ToggleSelection;
        QTest::newRow("edit mode selects a refused one")
            << b << 7 << true << Kept::Refused << true << Action::ToggleSelection;
        // The sample book, id 0, cannot be selected in edit mode, but it opens outside it.
        QTest::newRow("edit mode, the sample book stays")
            << qint64(0) << 4 << true << Kept::None << true << Action::None;
        QTest::newRow("the sample book opens")
            << qint64(0) << 4 << true << Kept::None << false << Action::Read;
        // A negative id is no book, and the tap does nothing.
        QTest::newRow("no book") << qint64(-1) << 4 << true << Kept::None << false << Action::None;
    }
    void actionFor() {
        QFETCH(qint64, bookId);
        QFETCH(int, state);
        QFETCH(bool, fullCopy);
        QFETCH(Kept, kept);
        QFETCH(bool, editing);
        QFETCH(Action, action);
        // The facts are built by hand, without the database, so only the decision of actionFor is
        // checked here.
        ZVRShelfTap::Book book;
        book.bookId = bookId;
        book.downloadState = state;
        book.fullCopy = fullCopy;
        book.kept = kept;
        QCOMPARE(ZVRShelfTap::actionFor(book, editing), action);
    }

    // The network's questions come before a download; asking again only needs a network.
    void stepFor_data() {
        // The network column is 0 for none, 1 for mobile data and 2 for Wi-Fi, as the row names
        // give.
        QTest::addColumn<Action>("action");
        QTest::addColumn<int>("network");
        QTest::addColumn<Step>("step");
        // A download needs a network and asks before using mobile data; only Wi-Fi goes at once.
        QTest::newRow("download, no network") << Action::Download << 0 << Step::NoNetwork;
        QTest::newRow("download, mobile data") << Action::Download << 1 << Step::AskMobileData;
        QTest::newRow("download, Wi-Fi") << Action::Download << 2 << Step::Go;
        // Asking again needs some network, but mobile data goes without the question.
        QTest::newRow("ask again, no network") << Action::AskAgain << 0 << Step::NoNetwork;
        QTest::newRow("ask again, mobile data") << Action::AskAgain << 1 << Step::Go;
        QTest::newRow("ask again, Wi-Fi") << Action::AskAgain << 2 << Step::Go;
        // Reading, pausing and selecting go even with no network at all.
        QTest::newRow("read, no network") << Action::Read << 0 << Step::Go;
        QTest::newRow("pause, no network") << Action::Pause << 0 << Step::Go;
        QTest::newRow("select, no network") << Action::ToggleSelection << 0 << Step::Go;
    }
    void stepFor() {
        QFETCH(Action, action);
        QFETCH(int, network);
        QFETCH(Step, step);
        QCOMPARE(ZVRShelfTap::stepFor(action, network), step);
    }

    // The facts of a stored shelf book: the payment comes from the rows kept for its server
    // book (with or without an order, counted refusals), never for a trial or a book without a
    // server id.
    void factsOfAStoredBook_data() {
        QTest::addColumn<QString>("orderId"); // "" for a row without an order, "-" for no row
        QTest::addColumn<int>("refusals");
        QTest::addColumn<bool>("refusedAtDownload"); // in this run
        QTest::addColumn<int>("bookType");
        QTest::addColumn<qint64>("serverId");
        QTest::addColumn<Kept>("kept");
        QTest::addColumn<Action>("action");
        // The inserted purchase row's product id ends in 1005. Server id 1005 matches it, and the
        // last row's 1006 shows that another book's row gives None.
        QTest::newRow("nothing kept")
            << "-" << 0 << false << 1 << qint64(1005) << Kept::None << Action::Download;
        // An order with no refusals is waiting. By these rows, one or two refusals count as
        // refused and three as given up.
        QTest::newRow("order waiting")
            << "order-1" << 0 << false << 1 << qint64(1005) << Kept::Waiting << Action::Download;
        QTest::newRow("order refused once")
            << "order-1" << 1 << false << 1 << qint64(1005) << Kept::Refused << Action::AskAgain;
        QTest::newRow("order given up")
            << "order-1" << 3 << false << 1 << qint64(1005) << Kept::GivenUp << Action::AskAgain;
        // A row without an order id still carries its refusal count, so it is refused as well.
        QTest::newRow("no order, refused twice")
            << "" << 2 << false << 1 << qint64(1005) << Kept::Refused << Action::AskAgain;
        // A refusal counted at download in this run makes the payment refused even when the stored
        // count is 0.
        QTest::newRow("order waiting, refused at its download")
            << "order-1" << 0 << true << 1 << qint64(1005) << Kept::Refused << Action::AskAgain;
        QTest::newRow("no order, refused at its download now")
            << "" << 0 << true << 1 << qint64(1005) << Kept::Refused << Action::AskAgain;
        // Book type 2 is a trial. Its kept payment is None whatever the rows hold, so it
        // downloads.
        QTest::newRow("trial of a refused book")
            << "order-1" << 1 << false << 2 << qint64(1005) << Kept::None << Action::Download;
        QTest::newRow("another book's refusal")
            << "order-1" << 1 << false << 1 << qint64(1006) << Kept::None << Action::Download;
    }
    void factsOfAStoredBook() {
        QFETCH(QString, orderId);
        QFETCH(int, refusals);
        QFETCH(bool, refusedAtDownload);
        QFETCH(int, bookType);
        QFETCH(qint64, serverId);
        QFETCH(Kept, kept);
        QFETCH(Action, action);
        zvrtest::TestEnvironment env;
        // The database's merge and the run's record of download refusals are started before any
        // row goes in or any refusal is counted.
        db().startMergeData();
        ZVRKeptReceipts::beginRun();
        // "-" means no purchase row at all, so nothing is inserted or counted.
        if (orderId != QLatin1String("-")) {
            ZVRPurchaseData row;
            row.orderId = orderId;
            row.receiptData = QStringLiteral("cmVjZWlwdA==");
            row.status = 1;
            row.accountId = QStringLiteral("7");
            row.productId = QStringLiteral("com.zevrin.1005");
            QVERIFY(db().purchases().insertPurchaseData(row));
            // countRefusal returns the running count for the row. The check expects it to grow by
            // one each time, giving 1, 2, 3 for the given-up row.
            for (int i = 0; i < refusals; ++i)
                QCOMPARE(db().purchases().countRefusal(row), i + 1);
            // The download refusal is counted by the receipt data, apart from the stored count,
            // and only for this run.
            if (refusedAtDownload)
                ZVRKeptReceipts::countDownloadRefusal(row.receiptData);
        }
        ShelfBook entry;
        entry.id = 5;
        entry.title = QStringLiteral("书5");
        // State 7 (failed) is chosen because there the kept payment decides between downloading
        // and asking again.
        entry.state = 7;
        entry.downloadSize = 0;
        entry.serverId = serverId;
        QVERIFY(addBook(entry));
        // The book as the shelf lists it.
        std::shared_ptr<ZVRBook> book;
        // The book is read back through the shelf's own query, so the facts come from the stored
        // entry and not from the fixture.
        for (const auto &b : db().queryBooks(0, 1000))
            if (b->bookId == 5)
                book = b;
        QVERIFY(book);
        // The type is changed only on the listed object after loading. The fullCopy check shows
        // that 2 marks a trial.
        book->bookType = bookType;
        // of() derives every fact, including the kept payment looked up from the purchase rows.
        const ZVRShelfTap::Book facts = ZVRShelfTap::of(*book);
        QCOMPARE(facts.bookId, qint64(5));
        QCOMPARE(facts.downloadState, 7);
        QCOMPARE(facts.fullCopy, bookType != 2);
        QCOMPARE(facts.kept, kept);
        QCOMPARE(ZVRShelfTap::actionFor(facts, false), action);
    }
};

QTEST_MAIN(TestShelfTap)
#include "tst_shelftap.moc"
