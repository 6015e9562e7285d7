// The program's start, its life cycle, the network handler, the version check, the push token
// and the hub's switching between the bookshelf and the store: the real delegate with its real
// window, against the loopback web service over real HTTP.

#include "Models/Requests/ZVRRequest.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRBookDownload.h"
#include "Platform/Analytics.h"
#include "Platform/Clock.h"
#include "Platform/Folders.h"
#include "Platform/NotificationCenter.h"
#include "Platform/PushNotifications.h"
#include "Platform/Reachability.h"
#include "Platform/Screen.h"
#include "Platform/Strings.h"
#include "Platform/UserDefaults.h"
#include "Platform/ui/AlertCenter.h"
#include "Platform/ui/Animation.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/GestureRecognizer.h"
#include "Platform/ui/LifeCycle.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/Toast.h"
#include "Platform/ui/Transition.h"
#include "Platform/ui/ViewHelpers.h"
#include "Platform/ui/Window.h"
#include "Services/ZVRDownloadManager.h"
#include "Utils/ZVRCommon.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVRDataBase.h"
#include "Utils/ZVREventManager.h"
#include "Utils/ZVRFileManager.h"
#include "Utils/ZVRPlistUtil.h"
#include "Utils/ZVRSharedValues.h"
#include "Views/Search/ZVRSearchViewController.h"
#include "Views/Store/Tabbar/ALTabBarController.h"
#include "Views/Store/ZVRCatalogViewController.h"
#include "ZVRAppDelegate.h"
#include "ZVRRootViewController.h"

#include "support/LoopbackServer.h"
#include "support/RecordingPresentation.h"
#include "support/TestEnvironment.h"
#include "support/ZipBuilder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using zvrtest::Fault;
using zvrtest::LoopbackServer;
using namespace platform::ui;
using platform::Clock;
using platform::ManualClock;

namespace {

// Path the loopback server counts version-check requests under; the network and version tests
// compare its request count with 0 or 1 to tell whether a check was made.
const QString kVersionPath = QStringLiteral("/Version.svc/VersionController");
// Path of the push-token upload; the push tests count requests on it to tell a first upload, a
// retry and a skipped upload apart.
const QString kApnsPath = QStringLiteral("/APNSService.svc/UploadApnsToken");
// Written into the user's configuration as "App URL"; the update button of a version alert is
// expected to open exactly this URL and nothing else.
const QString kAppUrl = QStringLiteral("https://store.zevrin.test/app/1");

// Notifications of the given names, in the order they were posted.
class Recorder : public QObject {
public:
    // Registers one observer per listed name with the recorder itself as the observer object;
    // notifications under other names are never recorded.
    explicit Recorder(const QStringList &names) {
        for (const QString &name : names)
            platform::NotificationCenter::defaultCenter().addObserver(
                this, name, [this](const platform::Notification &n) { posted << n.name; });
    }
    // Appended in the order the notifications arrive; tests compare whole lists and clear it
    // between phases, so an extra, missing or reordered notification fails the comparison.
    QStringList posted;
};

// The user's configuration file: overrides of the built-in keys.
void writeUserConfig(const QVariantMap &values) {
    // Builds the property-list text by hand; every value goes through toString, so the file holds
    // only string entries whatever the variant type was.
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist "
                                 "version=\"1.0\">\n<dict>\n");
    // QVariantMap iterates in key order, so the entries come out sorted; keys and values are
    // HTML-escaped so a character such as & or < in a URL keeps the XML well formed.
    for (auto it = values.begin(); it != values.end(); ++it)
        xml += QStringLiteral("<key>%1</key><string>%2</string>\n")
                   .arg(it.key().toHtmlEscaped(), it.value().toString().toHtmlEscaped());
    xml += QStringLiteral("</dict>\n</plist>\n");
    QFile f(ZVRPlistUtil::userPlistPath(QStringLiteral("Info")));
    // QVERIFY on failure returns only from this helper, not from the calling test, which goes on
    // with the configuration unwritten.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(xml.toUtf8());
}

// The sample book is book 0; this gives the place of its files, such as "0.zip" and "0Image", in
// the cover folder the life-cycle tests check.
QString samplePath(const QString &name) {
    return ZVRFileManager::getBookCoverFilePath(0, name);
}

// An unreadable or missing file gives an empty array, so two missing files compare equal; the copy
// checks rely on the resource side being present.
QByteArray resourceBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Each test function (and each data row) gets a fresh environment and loopback server from init,
// and cleanup drops them again, so no state carries from one test to the next.
class TestApp : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<zvrtest::TestEnvironment> m_env;
    std::unique_ptr<LoopbackServer> m_server;
    // Set only by tests that start the whole program; tests that need just the launch step use a
    // local delegate instead and leave this empty.
    std::unique_ptr<ZVRAppDelegate> m_delegate;

    ZVRDBAction &db() { return ZVRDBAction::sharedDBAction(); }
    // Reads through m_delegate, so it and hub() may be called only after startProgram has set it.
    NavigationController *nav() { return m_delegate->navigationController(); }
    ZVRRootViewController *hub() { return m_delegate->rootViewController(); }

    // The whole program: main interface, launch, window on screen, the activation sequence.
    void startProgram() {
        // run() builds and shows the program; settleNow then completes the life-cycle settling at
        // once, so the activation sequence has happened before the test asserts on it.
        m_delegate = std::make_unique<ZVRAppDelegate>();
        QVERIFY(m_delegate->run());
        m_delegate->lifeCycle()->settleNow();
        QVERIFY(m_delegate->lifeCycle()->isActive());
    }

    // A free book on the server and its stored record (waiting).
    void addBook(qint64 localId, qint64 serverId) {
        // Titles follow the server id, so server book 1007 is listed as "书1007" and "Book 1007",
        // and the stored record copies them.
        zvrtest::ServerBook serverBook;
        serverBook.id = serverId;
        serverBook.title = QStringLiteral("书%1").arg(serverId);
        serverBook.englishTitle = QStringLiteral("Book %1").arg(serverId);
        m_server->addBook(serverBook);
        zvrtest::ZipBuilder zip;
        // Stored, so the archive is as large as its entries and a stall after the first
        // kilobyte really holds the download mid-way.
        zip.addFile(QStringLiteral("bzh.epub"), QByteArray(200000, 'z'),
                    zvrtest::ZipBuilder::Method::Stored);
        // Two stored entries of 200000 bytes each make an archive of about 400000 bytes, far
        // beyond the 1000 bytes after which holdDownloadOf stalls it.
        zip.addFile(QStringLiteral("ben.epub"), QByteArray(200000, 'e'),
                    zvrtest::ZipBuilder::Method::Stored);
        // The archive bytes the server sends for this server id when the download path is asked
        // for it.
        m_server->setBookArchive(serverId, zip.toBytes());
        ZVRBook book;
        book.bookId = localId;
        book.bookServerId = serverId;
        // Type 1 is the kind of book addBook stores; addTrial changes it to 2 afterwards.
        book.bookType = 1;
        book.bookChineseTitle = serverBook.title;
        book.bookEnglishTitle = serverBook.englishTitle;
        // The record is saved under the local id with no finished download, which is the waiting
        // state (1) the network rows expect for an idle book.
        QVERIFY(db().saveBook(book));
    }
    // Gives -1 when the record or its download part is absent, so a deleted trial and a book never
    // queued read the same.
    int stateOf(qint64 bookId) {
        const auto book = db().queryBookByID(bookId);
        return book && book->bookDownload ? book->bookDownload->downloadState : -1;
    }
    // Starts the book's download and holds it mid-way on the server.
    void holdDownloadOf(qint64 bookId) {
        // Always applies the stall to every download request, so a resumed or restarted download
        // is held mid-way too.
        m_server->inject(LoopbackServer::DownloadPath, Fault::stallMidBody(1000),
                         LoopbackServer::Always);
        ZVRDownloadManager::share().startDownloadBook(bookId);
        // Waits until the request has reached the server before asking the manager, so the held
        // book is really the one being downloaded.
        QVERIFY(m_server->waitForRequests(LoopbackServer::DownloadPath, 1));
        QCOMPARE(ZVRDownloadManager::share().downloadingBookID(), bookId);
    }
    // A reachability report with the given status, as the watch posts it.
    void report(int status) {
        // Sets the status the reachability check will report and then posts the change
        // notification the way the watch does; the values are 0 offline, 1 mobile data and 2 Wi-Fi
        // in the rows below.
        platform::Reachability::setFakeStatus(status);
        platform::NotificationCenter::defaultCenter().post(
            ZVREventManager::NetworkReachabilityChangedNotification);
    }

private slots:
    // Runs before every test function and every data row, so each starts from an empty data folder
    // and a new server.
    void init() {
        m_env = std::make_unique<zvrtest::TestEnvironment>();
        m_server = std::make_unique<LoopbackServer>();
        // As a first start does: no web service configured, the loopback one in its place.
        QVERIFY(zvrtest::startAsWebService(*m_server, true));
        // Latest and minimum version 1.0 with no notes, equal to the 1.0 the launch test reads as
        // the program's version, so a check made during other tests asks for no update.
        m_server->setVersionInfo(QStringLiteral("1.0"), QStringLiteral("1.0"), QString());
    }

    // Teardown runs roughly in reverse of set-up: the delegate and the download manager, which use
    // the server and the data folder, go before the server, the web-service setting and the
    // environment.
    void cleanup() {
        m_delegate.reset();
        ZVRDownloadManager::reset();
        m_server.reset();
        zvrtest::forgetWebService();
        // Tests install a ManualClock living on their own stack; the current clock is reset here
        // so it does not point at a destroyed object in the next test.
        Clock::setCurrent(nullptr);
        m_env.reset();
    }

    // ---- launch and start ----

    void launchStartsTheKitsBeforeAnythingIsShown() {
        // Names the launch step alone must not post; the interface build and activation post them
        // later in startProgram.
        Recorder recorder({QStringLiteral("hangUp"), QStringLiteral("goBookshelfView"),
                           QStringLiteral("updateStore")});
        // Only the launch step runs here, with no run() call, so no window is built or shown.
        ZVRAppDelegate delegate;
        QVERIFY(delegate.didFinishLaunchingWithOptions({}));

        // All three kinds are expected together, not just one of them.
        QCOMPARE(platform::PushNotifications::shared().registeredTypes(),
                 platform::PushNotifications::Badge | platform::PushNotifications::Sound |
                     platform::PushNotifications::Alert);
        QVERIFY(platform::Analytics::shared().isStarted());
        QCOMPARE(platform::Analytics::shared().appVersion(), QStringLiteral("1.0"));
        // The store is in place and upgraded: the sample book's record is there.
        QVERIFY(db().queryBookByID(0));
        // Nothing is shown or announced by the launch itself.
        QVERIFY(recorder.posted.isEmpty());
        QCOMPARE(AlertCenter::shared().count(), 0);

        // The delegate hears the network watch from now on.
        report(platform::Reachability::ReachableViaWWAN);
        // A mobile-data report is expected to set the shared status to 1 and post exactly one
        // updateStore, which shows the delegate watches reachability right after launch.
        QCOMPARE(ZVRSharedValues::shared().currentNetworkStatus, 1);
        QCOMPARE(recorder.posted, QStringList{QStringLiteral("updateStore")});
    }

    // The order of the start: every kit is started and the store upgraded BEFORE the main
    // interface is built (the hub's screens read the store as they load) and before the window
    // is shown. Snapshots taken at the moment the hub asks for the bookshelf and at the moment
    // the window shows tell the order; the state after the start could not.
    void launchRunsBeforeTheInterfaceIsBuiltAndShown() {
        // One snapshot of the start's state at one moment; taken tells whether the moment came at
        // all, so a missing notification cannot pass as a snapshot of false values.
        struct Snapshot {
            bool taken = false, push = false, analytics = false, watched = false, upgraded = false,
                 windowShown = false;
        };
        auto take = [this](Snapshot &s) {
            s.taken = true;
            s.push = platform::PushNotifications::shared().registeredTypes() != 0;
            s.analytics = platform::Analytics::shared().isStarted();
            // A registered observer on the reachability notification counts as the watch being in
            // place.
            s.watched = platform::NotificationCenter::defaultCenter().observerCount(
                            ZVREventManager::NetworkReachabilityChangedNotification) > 0;
            // The launch's upgrade creates the note table; the template has none.
            s.upgraded = !ZVRDataBase::share()
                              .queryDB("SELECT name FROM sqlite_master WHERE "
                                       "type = 'table' AND name = 'ZVRNote'")
                              .isEmpty();
            // Guarded because m_delegate is assigned only after make_unique returns and the window
            // may not exist yet when the first notification arrives.
            s.windowShown = m_delegate && m_delegate->window() && m_delegate->window()->isVisible();
        };
        Snapshot atBuild, atShow;
        QObject probe;
        platform::NotificationCenter::defaultCenter().addObserver(
            &probe, QStringLiteral("goBookshelfView"), [&](const platform::Notification &) {
                // Only the first post of each name is kept, so a later bookshelf switch or
                // reactivation cannot overwrite the moment being measured.
                if (!atBuild.taken)
                    take(atBuild);
            });
        platform::NotificationCenter::defaultCenter().addObserver(
            &probe, QStringLiteral("hangUp"), [&](const platform::Notification &) {
                if (!atShow.taken)
                    take(atShow);
            });
        m_delegate = std::make_unique<ZVRAppDelegate>();
        QVERIFY(m_delegate->run());
        // Settles the life cycle so the activation (hangUp) happens before the checks below read
        // the snapshots.
        m_delegate->lifeCycle()->settleNow();

        QVERIFY(atBuild.taken);
        QVERIFY(atBuild.push);
        QVERIFY(atBuild.analytics);
        QVERIFY(atBuild.watched);
        QVERIFY(atBuild.upgraded);
        // At the moment the hub asks for the bookshelf the window must still be hidden, which
        // fixes the order build-then-show.
        QVERIFY(!atBuild.windowShown);
        // Becoming active follows the window's showing.
        QVERIFY(atShow.taken);
        QVERIFY(atShow.windowShown);
    }

    void startShowsTheBookshelfAboveTheStoreThenBecomesActive() {
        Recorder recorder({QStringLiteral("goBookshelfView"), QStringLiteral("hangUp"),
                           QStringLiteral("updateStore"), QStringLiteral("EnterForeground")});
        startProgram();

        // The hub's build comes first, then the activation; the watch's first report later.
        QCOMPARE(recorder.posted,
                 (QStringList{QStringLiteral("goBookshelfView"), QStringLiteral("hangUp")}));
        // The watch's first report arrives asynchronously, so the third notification is waited for
        // rather than expected at once.
        QTRY_COMPARE(recorder.posted.size(), 3);
        QCOMPARE(recorder.posted.last(), QStringLiteral("updateStore"));
        // The first report after start is expected to give status 2, the value the Wi-Fi rows use.
        QCOMPARE(ZVRSharedValues::shared().currentNetworkStatus, 2);

        Window *window = m_delegate->window();
        QVERIFY(window->isVisible());
        // Width fixed at 320, height taken from the screen.
        QCOMPARE(window->size(), QSize(320, platform::Screen::height()));
        const auto stack = nav()->viewControllers();
        // Bottom to top: the hub, the store tab controller, then the bookshelf, so leaving the
        // bookshelf reveals the store.
        QCOMPARE(stack.size(), 3);
        QCOMPARE(stack.at(0), hub());
        QCOMPARE(stack.at(1), hub()->storeTabBarController());
        QCOMPARE(stack.at(2), hub()->bookshelfViewController());
        QVERIFY(hub()->bookshelfViewController()->isVisible());
        // The shelf lists the sample book.
        QVERIFY(hub()->bookshelfViewController()->itemViewForBook(0));
        QVERIFY(nav()->isNavigationBarHidden());
        QVERIFY(m_delegate->hostReach());
        QVERIFY(m_delegate->hostReach()->isNotifying());
    }

    // Started with no web service at all: one plain message, said once, and the failures of
    // the calls that cannot be made raise no alerts of their own; other failures still do.
    void withoutAWebServiceTheStartSaysSoOnce() {
        // Drops the loopback server and the web-service setting init made, so the start has no
        // service at all.
        m_server.reset();
        zvrtest::forgetWebService();
        startProgram();
        // Waited for, since the message appears after the start; exactly one alert means the calls
        // that failed for want of a service added none.
        QTRY_COMPARE(AlertCenter::shared().count(), 1);
        QCOMPARE(AlertCenter::shared().topAlert()->message(), ZVRCommon::NoWebServiceMessage);
        // Dismisses the one alert so that a count of 0 after reactivation shows no new alert was
        // raised.
        QVERIFY(AlertCenter::shared().answer(0));
        // Becoming active again says nothing more.
        m_delegate->applicationWillResignActive();
        m_delegate->applicationDidBecomeActive();
        QCOMPARE(AlertCenter::shared().count(), 0);
    }

    void failuresWithoutAWebServiceRaiseNoAlert_data() {
        QTest::addColumn<bool>("webService");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("alerts");
        // Expected alerts: a request failure without a service is silent (0) while another code
        // such as 5 still alerts (1); with a service a request failure alerts (1), and a lapsed
        // sign-in or success gives none.
        QTest::newRow("none: not reached") << false << int(ZVRErrorCode::RequestFailed) << 0;
        QTest::newRow("none: another code") << false << 5 << 1;
        QTest::newRow("one: not reached") << true << int(ZVRErrorCode::RequestFailed) << 1;
        QTest::newRow("one: lapsed sign-in") << true << int(ZVRErrorCode::LoginExpired) << 0;
        QTest::newRow("one: success") << true << 0 << 0;
    }

    void failuresWithoutAWebServiceRaiseNoAlert() {
        QFETCH(bool, webService);
        QFETCH(int, code);
        QFETCH(int, alerts);
        // Only the rows without a service drop the one init configured.
        if (!webService)
            zvrtest::forgetWebService();
        ZVRRequest record;
        record.setErrorCode(ZVRErrorCode(code));
        // Fed a bare request record carrying just the error code, so only the code and the
        // presence of a service decide whether an alert is raised.
        ZVRCommon::alterErrorMessage(record);
        QCOMPARE(AlertCenter::shared().count(), alerts);
    }

    // ---- life cycle ----

    void becomingActiveCopiesTheSampleBookBackWhenMissing() {
        // A manual clock moves only on advance, so the settling windows below are measured exactly
        // instead of with real waits.
        ManualClock clock;
        Clock::setCurrent(&clock);
        m_delegate = std::make_unique<ZVRAppDelegate>();
        // Created before run() so the activation posts of the first start are recorded too.
        Recorder recorder({QStringLiteral("Inactive"), QStringLiteral("Enterbackground"),
                           QStringLiteral("EnterForeground"), QStringLiteral("hangUp"),
                           QStringLiteral("RefreshBook")});
        QVERIFY(m_delegate->run());
        // One full settling time lets the first activation complete; on this first start the copy
        // adds RefreshBook after hangUp.
        clock.advance(LifeCycle::kSettleMs);
        // The shelf drawn before the copy is told to read the book again.
        QCOMPARE(recorder.posted,
                 (QStringList{QStringLiteral("hangUp"), QStringLiteral("RefreshBook")}));
        // Byte-for-byte equal to the built-in resource, so the copy came from the program's
        // resources.
        QCOMPARE(resourceBytes(samplePath(QStringLiteral("0.zip"))),
                 resourceBytes(QStringLiteral(":/samplebook/0.zip")));
        QCOMPARE(resourceBytes(samplePath(QStringLiteral("0Image"))),
                 resourceBytes(QStringLiteral(":/samplebook/0Image")));

        // Both sample files are removed so the later reactivation has something to copy back.
        QVERIFY(QFile::remove(samplePath(QStringLiteral("0.zip"))));
        QVERIFY(QFile::remove(samplePath(QStringLiteral("0Image"))));
        recorder.posted.clear();

        // A focus change is no life-cycle change.
        Window *window = m_delegate->window();
        // Window focus events alone, followed by a full settling time, must post nothing and copy
        // nothing back.
        QEvent deactivate(QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(window, &deactivate);
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(window, &activate);
        clock.advance(LifeCycle::kSettleMs);
        QVERIFY(recorder.posted.isEmpty());
        QVERIFY(!QFileInfo::exists(samplePath(QStringLiteral("0.zip"))));

        // Minimised and restored within the settling time: nothing happened.
        window->setWindowState(Qt::WindowMinimized);
        // Restored after half the settling time: the minimise never settled, so no background or
        // foreground notification is expected.
        clock.advance(LifeCycle::kSettleMs / 2);
        window->setWindowState(Qt::WindowNoState);
        clock.advance(LifeCycle::kSettleMs);
        QVERIFY(recorder.posted.isEmpty());

        // Minimised: the background; restored: the foreground, active again, files back.
        window->setWindowState(Qt::WindowMinimized);
        // Left minimised for the full settling time, the window counts as gone to the background:
        // Inactive then Enterbackground.
        clock.advance(LifeCycle::kSettleMs);
        QCOMPARE(recorder.posted,
                 (QStringList{QStringLiteral("Inactive"), QStringLiteral("Enterbackground")}));
        window->setWindowState(Qt::WindowNoState);
        // Restored and settled: the foreground, activation and refresh follow the background
        // posts, and both missing files are back.
        clock.advance(LifeCycle::kSettleMs);
        QCOMPARE(recorder.posted,
                 (QStringList{QStringLiteral("Inactive"), QStringLiteral("Enterbackground"),
                              QStringLiteral("EnterForeground"), QStringLiteral("hangUp"),
                              QStringLiteral("RefreshBook")}));
        QVERIFY(QFileInfo::exists(samplePath(QStringLiteral("0.zip"))));
        QVERIFY(QFileInfo::exists(samplePath(QStringLiteral("0Image"))));

        // Hidden and shown again counts the same way.
        recorder.posted.clear();
        // Only the image is removed this time: one missing file is enough to bring the copy and
        // RefreshBook.
        QVERIFY(QFile::remove(samplePath(QStringLiteral("0Image"))));
        window->hide();
        clock.advance(LifeCycle::kSettleMs);
        window->show();
        clock.advance(LifeCycle::kSettleMs);
        // Only the last entry is checked, since hiding posts its own background notifications
        // before it.
        QCOMPARE(recorder.posted.last(), QStringLiteral("RefreshBook"));
        QVERIFY(QFileInfo::exists(samplePath(QStringLiteral("0Image"))));
    }

    void becomingActiveKeepsSampleFilesThatArePresent() {
        // A reader's file that differs from the resource; it must survive the start unchanged,
        // which shows present files are never overwritten.
        const QByteArray mine("the reader's own copy");
        QVERIFY(platform::Folders::writeFileAtomically(samplePath(QStringLiteral("0Image")), mine));
        QVERIFY(platform::Folders::writeFileAtomically(samplePath(QStringLiteral("0.zip")),
                                                       resourceBytes(":/samplebook/0.zip")));
        Recorder recorder({QStringLiteral("RefreshBook")});
        startProgram();
        // Both files were present at the start, so nothing was copied and no refresh was asked
        // for.
        QVERIFY(recorder.posted.isEmpty()); // nothing new to show
        QCOMPARE(resourceBytes(samplePath(QStringLiteral("0Image"))), mine);
        QVERIFY(QFileInfo::exists(samplePath(QStringLiteral("0.zip"))));
    }

    void terminationClosesTheDatabase() {
        startProgram();
        QVERIFY(ZVRDataBase::share().isOpen());
        m_delegate->applicationWillTerminate();
        // The database is expected open during the run and closed by termination alone.
        QVERIFY(!ZVRDataBase::share().isOpen());
    }

    // ---- network handler ----

    void networkHandler_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("downloading");
        QTest::addColumn<bool>("toast");
        QTest::addColumn<bool>("question");
        QTest::addColumn<bool>("versionCheck");
        QTest::addColumn<qint64>("downloadingAfter");
        QTest::addColumn<int>("stateAfter");
        // Rows: status 0, 1 or 2; whether book 7 was held mid-download; then the expected toast,
        // mobile-data question, version check, downloading book (-1 for none) and its state: 1
        // waiting, 2 downloading, 3 paused.
        QTest::newRow("offline while downloading: toast, paused")
            << 0 << true << true << false << false << qint64(-1) << 3;
        QTest::newRow("offline, idle: toast only")
            << 0 << false << true << false << false << qint64(-1) << 1;
        QTest::newRow("mobile data while downloading: paused and asked")
            << 1 << true << false << true << true << qint64(-1) << 3;
        QTest::newRow("mobile data, idle: nothing asked, version checked")
            << 1 << false << false << false << true << qint64(-1) << 1;
        // Nothing is downloading here, yet book 7's record from addBook is waiting, so a Wi-Fi
        // report is expected to start it (state 2).
        QTest::newRow("Wi-Fi: the waiting book resumes")
            << 2 << false << false << false << true << qint64(7) << 2;
    }

    void networkHandler() {
        QFETCH(int, status);
        QFETCH(bool, downloading);
        QFETCH(bool, toast);
        QFETCH(bool, question);
        QFETCH(bool, versionCheck);
        QFETCH(qint64, downloadingAfter);
        QFETCH(int, stateAfter);

        // Launch only, with no window, so the handler is tested without the interface built.
        ZVRAppDelegate delegate;
        QVERIFY(delegate.didFinishLaunchingWithOptions({}));
        addBook(7, 1007);
        if (downloading)
            holdDownloadOf(7);
        // Created before the report so an answer that comes quickly is still counted.
        QSignalSpy answered(&delegate, &ZVRAppDelegate::versionCheckAnswered);
        Recorder recorder({QStringLiteral("updateStore")});
        // Clears earlier toasts so only this report's offline toast is looked for.
        Toast::reset();

        report(status);

        QCOMPARE(ZVRSharedValues::shared().currentNetworkStatus, status);
        // Every status, whatever else happens, posts exactly one updateStore.
        QCOMPARE(recorder.posted, QStringList{QStringLiteral("updateStore")});
        QCOMPARE(Toast::history().contains(ZVRAppDelegate::OfflineMessage), toast);
        QCOMPARE(ZVRDownloadManager::share().downloadingBookID(), downloadingAfter);
        QCOMPARE(stateOf(7), stateAfter);
        if (question) {
            AlertBase *alert = AlertCenter::shared().topAlert();
            QVERIFY(alert);
            QCOMPARE(alert->title(), QString());
            QCOMPARE(alert->message(), platform::Strings::localizedString(
                                           QStringLiteral("OP_Network_3G_Download_Message")));
            QCOMPARE(
                alert->buttonTitles(),
                (QStringList{platform::Strings::localizedString(QStringLiteral("QP_Continue")),
                             platform::Strings::localizedString(QStringLiteral("QP_Cancel"))}));
            // The question carries the paused book's id (7) as its tag, which is how the answer
            // knows which book to resume.
            QCOMPARE(alert->tag(), 7);
        } else {
            QCOMPARE(AlertCenter::shared().count(), 0);
        }
        // The version check is asynchronous: its answer is waited for and exactly one request is
        // expected.
        if (versionCheck) {
            QTRY_COMPARE(answered.size(), 1);
            QCOMPARE(m_server->requestCount(kVersionPath), 1);
        } else {
            // A short wait gives a stray request time to reach the server; it can only show that
            // none came within 50 ms.
            QTest::qWait(50);
            QCOMPARE(m_server->requestCount(kVersionPath), 0);
        }
    }

    void mobileDataQuestionAnswers_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<qint64>("downloadingAfter");
        QTest::addColumn<int>("stateAfter");
        // Button 0 continues and resumes book 7 (state 2); button 1 cancels and leaves it paused
        // (3) with nothing downloading.
        QTest::newRow("continue resumes that book") << 0 << qint64(7) << 2;
        QTest::newRow("cancel leaves it paused") << 1 << qint64(-1) << 3;
    }

    void mobileDataQuestionAnswers() {
        QFETCH(int, button);
        QFETCH(qint64, downloadingAfter);
        QFETCH(int, stateAfter);
        ZVRAppDelegate delegate;
        // Records URL openings instead of performing them, so an answer that opened a store page
        // would show in urls.opened.
        zvrtest::RecordingPresentation urls(zvrtest::RecordingPresentation::Urls);
        QVERIFY(delegate.didFinishLaunchingWithOptions({}));
        addBook(7, 1007);
        holdDownloadOf(7);
        report(platform::Reachability::ReachableViaWWAN);
        // Mobile data while downloading pauses the book first (3) and leaves the question on top.
        QCOMPARE(stateOf(7), 3);
        // The book id in the tag may equal a version alert's tag: the question is told apart
        // as the alert itself, and its answer opens no store page.
        QVERIFY(AlertCenter::shared().answer(button));
        QCOMPARE(ZVRDownloadManager::share().downloadingBookID(), downloadingAfter);
        QCOMPARE(stateOf(7), stateAfter);
        // No store page was opened, whichever button was pressed.
        QVERIFY(urls.opened.isEmpty());
    }

    // ---- version check ----

    void versionCheck_data() {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("latest");
        QTest::addColumn<QString>("minimum");
        QTest::addColumn<int>("alertTag"); // 0: no alert
        // Version parts are compared as numbers: 1.10 against 1.9 compares 10 with 9, so the
        // current version is newer and no alert is expected, though as text "1.10" sorts before
        // "1.9".
        QTest::newRow("1.10 is newer than 1.9") << "1.10"
                                                << "1.9"
                                                << "1.0" << 0;
        // The reverse case: 9 is below 10, so the current version is behind the latest and the
        // optional update alert (tag 4) is expected.
        QTest::newRow("1.9 is older than 1.10") << "1.9"
                                                << "1.10"
                                                << "1.0" << 4;
        // Equal to the latest yet below the minimum: no alert is expected, so being up to date
        // with the latest wins over the minimum.
        QTest::newRow("equal to the latest, below the minimum") << "1.0"
                                                                << "1.0"
                                                                << "2.0" << 0;
        QTest::newRow("newer than the latest") << "2.0"
                                               << "1.5"
                                               << "1.0" << 0;
        QTest::newRow("behind the latest") << "1.0"
                                           << "1.2"
                                           << "1.0" << 4;
        // Behind both the latest 2.0 and the minimum 1.5, the alert is the forced one (tag 5).
        QTest::newRow("below the minimum") << "1.0"
                                           << "2.0"
                                           << "1.5" << 5;
        // The minimum is compared part by part as well: 9 against 10 puts 1.9 below 1.10, so the
        // forced alert is expected.
        QTest::newRow("below a minimum of 1.10") << "1.9"
                                                 << "1.11"
                                                 << "1.10" << 5;
    }

    void versionCheck() {
        QFETCH(QString, current);
        QFETCH(QString, latest);
        QFETCH(QString, minimum);
        QFETCH(int, alertTag);
        // The configuration is written before the delegate exists, so the check reads this version
        // and URL.
        writeUserConfig({{QStringLiteral("CFBundleShortVersionString"), current},
                         {QStringLiteral("App URL"), kAppUrl}});
        // The notes text given here is expected back as the alert's message.
        m_server->setVersionInfo(latest, minimum, QStringLiteral("新版本的说明"));
        ZVRAppDelegate delegate;
        QSignalSpy answered(&delegate, &ZVRAppDelegate::versionCheckAnswered);
        delegate.checkUpDate();
        // versionCheckAnswered is emitted once per check whatever the outcome, so the test waits
        // on it rather than on an alert that may never come.
        QTRY_COMPARE(answered.size(), 1);
        if (alertTag == 0) {
            QCOMPARE(AlertCenter::shared().count(), 0);
            return;
        }
        AlertBase *alert = AlertCenter::shared().topAlert();
        QVERIFY(alert);
        QCOMPARE(alert->tag(), alertTag);
        QCOMPARE(alert->title(), QStringLiteral("更新提示"));
        QCOMPARE(alert->message(), QStringLiteral("新版本的说明"));
        // The tag decides the expected buttons: the forced tag offers only the update button, any
        // other tag offers later and update.
        QCOMPARE(alert->buttonTitles(),
                 alertTag == ZVRAppDelegate::kForcedUpdateTag
                     ? QStringList{QStringLiteral("立刻更新")}
                     : (QStringList{QStringLiteral("以后再说"), QStringLiteral("立刻更新")}));
    }

    void versionAlertAnswers_data() {
        QTest::addColumn<QString>("minimum");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("opened");
        // The current version is 1.0 and the latest 2.0 in every row; a minimum of 1.0 gives the
        // optional alert, 1.5 the forced one.
        QTest::newRow("optional: later") << "1.0"
                                         << "以后再说" << false;
        QTest::newRow("optional: update") << "1.0"
                                          << "立刻更新" << true;
        QTest::newRow("forced: update") << "1.5"
                                        << "立刻更新" << true;
    }

    void versionAlertAnswers() {
        QFETCH(QString, minimum);
        QFETCH(QString, button);
        QFETCH(bool, opened);
        writeUserConfig({{QStringLiteral("CFBundleShortVersionString"), QStringLiteral("1.0")},
                         {QStringLiteral("App URL"), kAppUrl}});
        m_server->setVersionInfo(QStringLiteral("2.0"), minimum, QStringLiteral("说明"));
        ZVRAppDelegate delegate;
        zvrtest::RecordingPresentation urls(zvrtest::RecordingPresentation::Urls);
        QSignalSpy answered(&delegate, &ZVRAppDelegate::versionCheckAnswered);
        delegate.checkUpDate();
        QTRY_COMPARE(answered.size(), 1);
        // The alert is answered by its button title, so the same code serves both the one-button
        // and the two-button alert.
        QVERIFY(AlertCenter::shared().answer(button));
        // Update opens exactly the configured URL once; later opens nothing.
        QCOMPARE(urls.opened, opened ? QList<QUrl>{QUrl(kAppUrl)} : QList<QUrl>{});
    }

    void failedVersionCheckShowsNothing() {
        // A server error answers the check; the answer signal still comes, and no alert follows.
        m_server->inject(kVersionPath, Fault::status(500));
        ZVRAppDelegate delegate;
        QSignalSpy answered(&delegate, &ZVRAppDelegate::versionCheckAnswered);
        delegate.checkUpDate();
        QTRY_COMPARE(answered.size(), 1);
        QCOMPARE(AlertCenter::shared().count(), 0);
    }

    // ---- push token ----

    void pushTokenIsStoredAfterItsUploadAndNotSentAgain() {
        // The text form of the device token, which the upload and the stored value are compared
        // with.
        const QString token = platform::PushNotifications::tokenText(
            platform::PushNotifications::shared().deviceToken());
        QVERIFY(!token.isEmpty());
        {
            ZVRAppDelegate delegate;
            QVERIFY(delegate.didFinishLaunchingWithOptions({}));
            QVERIFY(m_server->waitForRequests(kApnsPath, 1));
            QCOMPARE(m_server->lastRequest(kApnsPath).json().value(QStringLiteral("apnsToken")),
                     token);
            QCOMPARE(delegate.ApnsToken(), token);
            // Stored only after the upload has been answered, so the stored value is waited for.
            QTRY_COMPARE(platform::UserDefaults::standard().stringForKey(QStringLiteral("token")),
                         token);
            QCOMPARE(platform::Analytics::shared().events().size(), 1);
            QCOMPARE(platform::Analytics::shared().events().first().name,
                     QStringLiteral("deviceToken"));
            // One deviceToken event is reported and its label does not contain the token.
            QVERIFY(!platform::Analytics::shared().events().first().label.contains(token));
        }
        // The next launch gets the same token: nothing is reported or uploaded.
        ZVRAppDelegate delegate;
        // The registration signal tells when the second launch has its token, so the checks below
        // are not made before the delegate could act on it.
        QSignalSpy registered(&platform::PushNotifications::shared(),
                              &platform::PushNotifications::didRegisterForRemoteNotifications);
        QVERIFY(delegate.didFinishLaunchingWithOptions({}));
        QTRY_COMPARE(registered.size(), 1);
        QTest::qWait(50);
        // Still the one request from the first launch: the same stored token is not uploaded
        // again, and no second event is reported.
        QCOMPARE(m_server->requestCount(kApnsPath), 1);
        QCOMPARE(platform::Analytics::shared().events().size(), 1);
    }

    void failedPushTokenUploadIsTriedAgainAtTheNextLaunch() {
        // The upload is answered with error code 5, so the token must not be stored.
        m_server->inject(kApnsPath, Fault::errorCode(5));
        {
            ZVRAppDelegate delegate;
            QVERIFY(delegate.didFinishLaunchingWithOptions({}));
            QVERIFY(m_server->waitForRequests(kApnsPath, 1));
            QTest::qWait(50);
            QVERIFY(!platform::UserDefaults::standard().hasKey(QStringLiteral("token")));
        }
        ZVRAppDelegate delegate;
        QVERIFY(delegate.didFinishLaunchingWithOptions({}));
        // A second request in all shows the unstored token is uploaded again at the next launch,
        // and succeeds this time.
        QVERIFY(m_server->waitForRequests(kApnsPath, 2));
        QTRY_VERIFY(platform::UserDefaults::standard().hasKey(QStringLiteral("token")));
    }

    void remoteNotificationShowsItsAlertText() {
        ZVRAppDelegate delegate;
        QVERIFY(delegate.didFinishLaunchingWithOptions({}));
        // The payload's aps.alert text is shown as the alert message, under a fixed title with one
        // button.
        platform::PushNotifications::shared().receiveRemoteNotification(
            {{QStringLiteral("aps"),
              QVariantMap{{QStringLiteral("alert"), QStringLiteral("新书上架")}}}});
        QTRY_COMPARE(AlertCenter::shared().count(), 1);
        AlertBase *alert = AlertCenter::shared().topAlert();
        QCOMPARE(alert->title(), QStringLiteral("通知"));
        QCOMPARE(alert->message(), QStringLiteral("新书上架"));
        QCOMPARE(alert->buttonTitles(), QStringList{QStringLiteral("取消")});
    }

    // ---- the hub ----

    void firstRunDefaults_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("reachable") << int(platform::Reachability::ReachableViaWiFi);
        QTest::newRow("offline") << int(platform::Reachability::NotReachable);
    }

    void firstRunDefaults() {
        QFETCH(int, status);
        // Set before the start because the hub reads the status as it loads and keeps it as
        // networkStatusAtLoad.
        platform::Reachability::setFakeStatus(status);
        auto &defaults = platform::UserDefaults::standard();
        startProgram();
        QCOMPARE(hub()->networkStatusAtLoad(), status);
        QCOMPARE(defaults.stringForKey(QStringLiteral("firstLoad")), QStringLiteral("Yes"));
        // Written whatever the network does: sync and notifications start switched on.
        QCOMPARE(defaults.stringForKey(QStringLiteral("isFirst")), QStringLiteral("Yes"));
        QVERIFY(defaults.boolForKey(QStringLiteral("autoPush")));
        QVERIFY(defaults.boolForKey(QStringLiteral("autoSync")));
        QCOMPARE(defaults.integerForKey(QStringLiteral("gestureType")), 0);

        // A later start keeps what the reader chose since.
        defaults.setObject(QStringLiteral("autoSync"), false);
        // A second start on the same defaults, now with the network reachable.
        m_delegate.reset();
        platform::Reachability::setFakeStatus(platform::Reachability::ReachableViaWiFi);
        startProgram();
        // The reader's autoSync choice survives the second start while autoPush keeps its
        // first-run value.
        QVERIFY(!defaults.boolForKey(QStringLiteral("autoSync")));
        QVERIFY(defaults.boolForKey(QStringLiteral("autoPush")));
    }

    void firstRunDefaultsAreNotWrittenTwice() {
        auto &defaults = platform::UserDefaults::standard();
        // isFirst already set means the first-run defaults are not written, so the preset
        // gestureType 2 and autoSync false stay.
        defaults.setObject(QStringLiteral("isFirst"), QStringLiteral("Yes"));
        defaults.setObject(QStringLiteral("gestureType"), 2);
        defaults.setObject(QStringLiteral("autoSync"), false);
        startProgram();
        QCOMPARE(defaults.integerForKey(QStringLiteral("gestureType")), 2);
        QVERIFY(!defaults.boolForKey(QStringLiteral("autoSync")));
    }

    void goBookshelfView_data() {
        QTest::addColumn<QVariantMap>("userInfo");
        // Whatever the userInfo, even none, the bookshelf comes back to the top.
        QTest::newRow("home 10") << QVariantMap{{QStringLiteral("home"), QStringLiteral("10")}};
        QTest::newRow("home 20") << QVariantMap{{QStringLiteral("home"), QStringLiteral("20")}};
        QTest::newRow("nothing") << QVariantMap();
    }

    void goBookshelfView() {
        QFETCH(QVariantMap, userInfo);
        startProgram();
        ViewController *shelf = hub()->bookshelfViewController();
        // A screen above the bookshelf, as the start menu is.
        auto *above = new ViewController();
        // Pushed without animation so the stack is four deep at once.
        nav()->pushViewController(above, false);
        QCOMPARE(nav()->topViewController(), above);

        platform::NotificationCenter::defaultCenter().post(QStringLiteral("goBookshelfView"),
                                                           QVariant(), userInfo);
        // The screen above is removed, the bookshelf is on top and listed once, and the stack is
        // back to three.
        QCOMPARE(nav()->topViewController(), shelf);
        QCOMPARE(nav()->viewControllers().count(shelf), 1);
        QCOMPARE(nav()->viewControllers().size(), 3);
    }

    void exitBookshelf_data() {
        QTest::addColumn<QVariantMap>("userInfo");
        // With a "tab" entry or without one, the result is the store at tab 0.
        QTest::newRow("store button") << QVariantMap{{QStringLiteral("tab"), QStringLiteral("10")}};
        QTest::newRow("back or swipe") << QVariantMap();
    }

    void exitBookshelf() {
        QFETCH(QVariantMap, userInfo);
        startProgram();
        ALTabBarController *store = hub()->storeTabBarController();
        // A guarded pointer so the old bookshelf's destruction can be seen.
        QPointer<ZVRBookshelfViewController> leaving = hub()->bookshelfViewController();

        platform::NotificationCenter::defaultCenter().post(QStringLiteral("exitBookshelf"),
                                                           QVariant(), userInfo);
        QCOMPARE(nav()->topViewController(), store);
        QCOMPARE(store->selectedIndex(), 0);
        QVERIFY(hub()->bookshelfViewController());
        // A new bookshelf is made to replace the one that left.
        QVERIFY(hub()->bookshelfViewController() != leaving.data());
        // Waited for, since the leaving screen is not necessarily destroyed during the post.
        QTRY_VERIFY(leaving.isNull()); // the screen that left is gone

        // A second request, with the bookshelf already gone, leaves the store in place.
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("exitBookshelf"),
                                                           QVariant(), userInfo);
        // With no bookshelf on the stack a second exit changes nothing: the store stays on top of
        // two.
        QCOMPARE(nav()->topViewController(), store);
        QCOMPARE(nav()->viewControllers().size(), 2);

        // Coming back pushes the fresh bookshelf above the store, with the list read afresh.
        addBook(8, 1008);
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("goBookshelfView"));
        QCOMPARE(nav()->topViewController(), hub()->bookshelfViewController());
        QCOMPARE(nav()->viewControllers().size(), 3);
        // The new bookshelf reads the list when it comes back, so book 8, saved after the exit, is
        // shown.
        QVERIFY(hub()->bookshelfViewController()->itemViewForBook(8));
    }

    void bookshelfAndStoreChangeWithTheHalfSecondCube() {
        startProgram();
        // Real animations for this test; the other tests run with instant ones.
        Animation::setInstant(false);
        for (const QString &name :
             {QStringLiteral("exitBookshelf"), QStringLiteral("goBookshelfView")}) {
            platform::NotificationCenter::defaultCenter().post(name);
            // Exactly one transition runs for each switch.
            QCOMPARE(Transition::running(), 1);
            QElapsedTimer elapsed;
            elapsed.start();
            QTRY_COMPARE(Transition::running(), 0);
            // Longer than the 0.35 s slide of a plain push or pop.
            QVERIFY2(elapsed.elapsed() >= 450, qPrintable(name));
        }
        // Instant animations back for the rest of the test.
        Animation::setInstant(true);
        QCOMPARE(nav()->topViewController(), hub()->bookshelfViewController());
    }

    void bookshelfTabShowsTheBookshelfOnce() {
        startProgram();
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("exitBookshelf"));
        ALTabBarController *store = hub()->storeTabBarController();
        QCOMPARE(nav()->topViewController(), store);
        // The pair of calls the tab bar makes on a touch; choosing the bookshelf tab shows the
        // bookshelf above the store.
        store->tabWillSelect(ZVRRootViewController::kBookshelfTabIndex);
        store->tabWasSelected(ZVRRootViewController::kBookshelfTabIndex);
        QCOMPARE(nav()->topViewController(), hub()->bookshelfViewController());
        QCOMPARE(nav()->viewControllers().size(), 3);
        // The hub's current tab stays 0, the store tab it was on.
        QCOMPARE(hub()->currentTab(), 0);
    }

    // The store with four plain tabs in place of its screens, shown above the bookshelf's
    // place (the bookshelf has left), at `tab`.
    ALTabBarController *storeWithTabs(int tab) {
        // The bookshelf leaves first so the store is on top when the tab is chosen.
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("exitBookshelf"));
        ALTabBarController *store = hub()->storeTabBarController();
        // Four plain screens in place of the store's own, so choosing a tab loads nothing from the
        // service.
        store->setViewControllers({new ViewController(), new ViewController(), new ViewController(),
                                   new ViewController()});
        // Chosen the way a touch chooses it, so the hub's current tab follows too.
        store->tabWillSelect(tab);
        store->tabWasSelected(tab);
        return store;
    }
    // Signed in means account id "7" with a session id; signed out means account "0" and no
    // session.
    void signIn(bool signedIn) {
        auto &d = platform::UserDefaults::standard();
        d.setObject(QStringLiteral("accountID"),
                    signedIn ? QStringLiteral("7") : QStringLiteral("0"));
        if (signedIn)
            d.setObject(QStringLiteral("sessionID"), QStringLiteral("s"));
        else
            d.removeObjectForKey(QStringLiteral("sessionID"));
    }

    void bookshelfButtonIsClickedFromTheStore() {
        startProgram();
        // The store at tab 1 with the bookshelf gone.
        ALTabBarController *store = storeWithTabs(1);
        QCOMPARE(nav()->topViewController(), store);
        QCOMPARE(hub()->currentTab(), 1);
        Button *shelfButton =
            store->customTabBarView()->buttonWithTag(ZVRRootViewController::kBookshelfTabIndex);
        QVERIFY(shelfButton);
        QVERIFY(shelfButton->isVisible());
        // Usable without a network too: the bookshelf needs none.
        report(0);
        // Even offline the bookshelf button stays usable.
        QVERIFY(shelfButton->isEnabled());
        // Clicked at its middle so the press lands inside the button.
        QTest::mouseClick(shelfButton, Qt::LeftButton, {}, shelfButton->rect().center());
        QCOMPARE(nav()->topViewController(), hub()->bookshelfViewController());
        QCOMPARE(nav()->viewControllers().size(), 3);
        // The store stays at the tab it was on, and shows it selected.
        QCOMPARE(store->selectedIndex(), 1);
        // Showing the bookshelf does not change the store's tab: it stays 1 and its button stays
        // selected.
        QCOMPARE(hub()->currentTab(), 1);
        QCOMPARE(store->customTabBarView()->selectedButton(),
                 store->customTabBarView()->secondButton());
    }

    void storeNotificationsSelectTheirTab_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("tab");
        // Rows: notification name, starting tab and expected tab; the store view and a cancelled
        // login go to tab 0, a successful login goes to tab 2.
        QTest::newRow("goBookStoreView") << "goBookStoreView" << 3 << 0;
        QTest::newRow("CogradientLoginSuccess") << "CogradientLoginSuccess" << 0 << 2;
        QTest::newRow("cancelLoginFromCogradientView") << "cancelLoginFromCogradientView" << 3 << 0;
    }

    void storeNotificationsSelectTheirTab() {
        QFETCH(QString, name);
        QFETCH(int, from);
        QFETCH(int, tab);
        startProgram();
        ALTabBarController *store = storeWithTabs(from);
        platform::NotificationCenter::defaultCenter().post(name);
        QCOMPARE(store->selectedIndex(), tab);
        QCOMPARE(hub()->currentTab(), tab);
        // The selected button's tag equals the tab's index.
        QCOMPARE(store->customTabBarView()->selectedButton()->tag(), tab);
    }

    void goBookStoreViewComesBackFromAboveTheBookshelf() {
        startProgram();
        // The start menu's store button: above the bookshelf, back to the store at tab 0.
        nav()->pushViewController(new ViewController(), false);
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("goBookStoreView"));
        // Both the screen above and the bookshelf are gone, leaving hub and store.
        QCOMPARE(nav()->topViewController(), hub()->storeTabBarController());
        QCOMPARE(nav()->viewControllers().size(), 2);
        QCOMPARE(hub()->storeTabBarController()->selectedIndex(), 0);
    }

    void swipeTabBar_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("direction");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("network");
        QTest::addColumn<int>("tab");
        // Direction 2 is a left swipe and 1 a right one; from tab 1 a left swipe reaches tab 2
        // only when signed in and online, otherwise the store ends at tab 0.
        QTest::newRow("left 1 signed in") << 1 << 2 << true << 2 << 2;
        QTest::newRow("left 1 signed out") << 1 << 2 << false << 2 << 0;
        QTest::newRow("right 0 signed out") << 0 << 1 << false << 1 << 1;
        QTest::newRow("offline") << 1 << 2 << true << 0 << 0;
    }

    void swipeTabBar() {
        QFETCH(int, from);
        QFETCH(int, direction);
        QFETCH(bool, signedIn);
        QFETCH(int, network);
        QFETCH(int, tab);
        startProgram();
        ALTabBarController *store = storeWithTabs(from);
        signIn(signedIn);
        report(network);
        // The store screen's recogniser as the object, as its screens post it.
        SwipeGestureRecognizer swipe(
            store->view(), [](GestureRecognizer *) {}, direction);
        // The recogniser is the notification's object; the hub reads the direction from it.
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("swipeTabBar"),
                                                           QVariant::fromValue<QObject *>(&swipe));
        QCOMPARE(store->selectedIndex(), tab);
        QCOMPARE(hub()->currentTab(), tab);
        // The store stays on top whatever tab results.
        QCOMPARE(nav()->topViewController(), store);
    }

    void swipeLeftFromTheLastTabShowsTheBookshelfOnce() {
        startProgram();
        ALTabBarController *store = storeWithTabs(3);
        // Here the direction comes as a plain value; a left swipe from the last tab (3) shows the
        // bookshelf once instead of moving the tab.
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("swipeTabBar"),
                                                           QVariant(2));
        QCOMPARE(nav()->topViewController(), hub()->bookshelfViewController());
        QCOMPARE(nav()->viewControllers().size(), 3);
        QCOMPARE(store->selectedIndex(), 3);
        // The store keeps tab 3 beneath the bookshelf.
        QCOMPARE(hub()->currentTab(), 3);
    }

    // A stored, downloaded trial of a free server book (its archives on the server).
    qint64 addTrial(qint64 localId, qint64 serverId) {
        addBook(localId, serverId);
        // The archive addBook stored under 1 is set again under 2, so the server holds the same
        // bytes for both.
        m_server->setBookArchive(serverId, m_server->bookArchive(serverId, 1), 2);
        auto book = db().queryBookByID(localId);
        // Type 2 marks the stored book as a trial.
        book->bookType = 2;
        db().saveBook(*book);
        // Marks the trial as downloaded, as a trial on the device would be.
        db().updateBookDownloadFinish(localId, 1);
        return localId;
    }

    // The trial bar posts its request while its reader is still open (it leaves right after):
    // the hub handles it on the next turn of the event loop, after the reader has saved its
    // position, so the trial it replaces is not deleted under the reader.
    void fullCopyRequestIsHandledOnTheNextTurn() {
        startProgram();
        signIn(true);
        report(2);
        // Local id 9 for server book 1009, signed in and on Wi-Fi so the full copy may be fetched.
        const qint64 trial = addTrial(9, 1009);
        platform::NotificationCenter::defaultCenter().post(
            QStringLiteral("buyOrDownloadOfficialBook"), QVariant::fromValue(trial));
        // Where the reader goes on right after posting: its book is still there.
        QVERIFY(db().queryBookByID(trial));
        QTRY_VERIFY(!db().queryBookByID(trial));
        const auto full = db().queryBookByServerID(1009, 1);
        QVERIFY(full);
        // The full copy is stored as a new record with local id 10, under server id 1009 and type
        // 1.
        QCOMPARE(full->bookId, qint64(10));
        // The hub remembers which trial the full copy replaces.
        QCOMPARE(hub()->trialFullCopy()->trialBookId(), trial);
        // The full copy's state is waited for, since the download runs after the request.
        QTRY_COMPARE(stateOf(full->bookId), 4);
    }

    // The purchase manager's notifications reach the hub: a verified purchase of a book whose
    // trial is on the device fetches the full copy.
    void verifiedPurchaseFetchesTheFullCopyOfATrial() {
        startProgram();
        signIn(true);
        report(2);
        const qint64 trial = addTrial(9, 1009);
        // A verified purchase names the book by its server id, with a receipt in the user info.
        platform::NotificationCenter::defaultCenter().post(
            QStringLiteral("IAP_VERIFYPURCHASESUCCESS"), QVariant(),
            QVariantMap{{QStringLiteral("IAP_BOOKID"), 1009},
                        {QStringLiteral("IAP_PURCHASERECEIPT"), QStringLiteral("cmVjZWlwdA==")}});
        // Unlike the trial bar's request, this path removes the trial before the post returns, so
        // no waiting is needed.
        QVERIFY(!db().queryBookByID(trial));
        QVERIFY(m_server->waitForRequests(LoopbackServer::DownloadPath, 1));
        // Signed in: the account owns the book, no receipt goes with the download.
        QVERIFY(
            !m_server->lastRequest(LoopbackServer::DownloadPath).json().contains("receiptData") ||
            m_server->lastRequest(LoopbackServer::DownloadPath)
                .json()
                .value("receiptData")
                .toString()
                .isEmpty());
        // The full copy gets local id 10 and its state is waited for.
        QTRY_COMPARE(stateOf(10), 4);
    }

    void updateStoreEnablesTheTabsThatNeedTheNetwork_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("enabled");
        // Offline the network tabs are disabled; mobile data and Wi-Fi both enable them.
        QTest::newRow("offline") << 0 << false;
        QTest::newRow("mobile data") << 1 << true;
        QTest::newRow("Wi-Fi") << 2 << true;
    }

    void updateStoreEnablesTheTabsThatNeedTheNetwork() {
        QFETCH(int, status);
        QFETCH(bool, enabled);
        startProgram();
        report(status);
        ALTabBarView *bar = hub()->storeTabBarController()->customTabBarView();
        // The first button is enabled whatever the network; the other three follow it.
        QVERIFY(bar->firstButton()->isEnabled());
        QCOMPARE(bar->secondButton()->isEnabled(), enabled);
        QCOMPARE(bar->thirdButton()->isEnabled(), enabled);
        QCOMPARE(bar->SpecialButton()->isEnabled(), enabled);
    }

    // "书城" in the settings goes to the store: back to the tab it was opened from, or, opened
    // from the start menu, past the start menu to the store's first tab.
    void settingsStoreButtonGoesToTheStore_data() {
        QTest::addColumn<bool>("fromStartMenu");
        QTest::addColumn<int>("tab");
        // Opened from the store at tab 2 it goes back to tab 2; opened from the start menu it goes
        // to tab 0.
        QTest::newRow("from the store") << false << 2;
        QTest::newRow("from the start menu") << true << 0;
    }
    void settingsStoreButtonGoesToTheStore() {
        QFETCH(bool, fromStartMenu);
        QFETCH(int, tab);
        startProgram();
        ALTabBarController *store = storeWithTabs(2);
        auto &center = platform::NotificationCenter::defaultCenter();
        if (fromStartMenu) {
            // From the store to the bookshelf and then to the start menu, whose screen must be on
            // top first.
            center.post(QStringLiteral("goBookshelfView"));
            center.post(QStringLiteral("goHomeView"));
            QTRY_COMPARE(nav()->topViewController(), hub()->homePageViewController());
        }
        // Recorded only from here, so the one exitSetting counted is the settings screen's own.
        Recorder exits({QStringLiteral("exitSetting")});
        // The string object tells the hub where the settings were opened from.
        center.post(QStringLiteral("goSettingView"), QStringLiteral("fromHome"));
        ZVRSettingViewController *settings = hub()->settingViewController();
        QTRY_COMPARE(nav()->topViewController(), settings);
        QTest::mouseClick(settings->storeButton(), Qt::LeftButton);
        QTRY_COMPARE(nav()->topViewController(), store);
        QCOMPARE(store->selectedIndex(), tab);
        // Exactly one exitSetting per store press.
        QCOMPARE(exits.posted, QStringList{QStringLiteral("exitSetting")});
        // The settings screen is removed from the stack, not just covered.
        QTRY_VERIFY(!nav()->viewControllers().contains(settings));
    }

    // A tab the network keeps closed answers its touch: without the service the network message
    // says so and the tab stays; with the service back the same touch opens the tab, and the
    // bar opens again.
    void closedTabAnswersItsTouch() {
        startProgram();
        ALTabBarController *store = storeWithTabs(0);
        report(0);
        ALTabBarView *bar = store->customTabBarView();
        Button *catalog = bar->secondButton();
        QVERIFY(!catalog->isEnabled());
        // The closed button's picture is drawn faded.
        QVERIFY(!catalog->imageForState(platform::ui::StateDisabled).isNull());
        // The disabled picture must exist and differ from the normal one.
        QVERIFY(!(catalog->imageForState(platform::ui::StateDisabled) ==
                  catalog->imageForState(platform::ui::StateNormal)));
        // Taken while the button is in place, so both clicks land at the same point.
        const QPoint at = catalog->rect().center();
        // Records overlays and messages instead of showing them, so the test can read the texts
        // said.
        zvrtest::RecordingPresentation presenter(zvrtest::RecordingPresentation::Overlays);
        // Real probes of the loopback service from here on.
        platform::Reachability::clearFakeStatus();
        // Kept so the server can start again at the same port and the service address stays valid.
        const quint16 port = m_server->port();
        m_server->stop();
        // A disabled button still answers its touch: the store probes the service and, finding it
        // gone, says the network message.
        QTest::mouseClick(catalog, Qt::LeftButton, {}, at);
        QTRY_COMPARE(presenter.texts, QStringList{ZVRStoreTabProbe::Message});
        // The probe has ended, no overlay is left showing, the tab is unchanged and the button
        // stays disabled.
        QVERIFY(!hub()->storeTabProbe()->isProbing());
        QVERIFY(!presenter.overlayShown());
        QCOMPARE(store->selectedIndex(), 0);
        QVERIFY(!catalog->isEnabled());

        // The service is back at the same address.
        QVERIFY(m_server->start(port));
        QTest::mouseClick(catalog, Qt::LeftButton, {}, at);
        // The same touch now probes successfully, opens tab 1 and enables the bar again.
        QTRY_COMPARE(store->selectedIndex(), 1);
        QCOMPARE(hub()->currentTab(), 1);
        QCOMPARE(bar->selectedButton(), catalog);
        QVERIFY(catalog->isEnabled());
        QVERIFY(bar->SpecialButton()->isEnabled());
        // Still the single message from the failed touch: the successful one said nothing.
        QCOMPARE(presenter.texts.size(), 1);
        QVERIFY(!presenter.overlayShown());
    }

    // A store tab whose load failed while the network still looked sound (a service that stopped
    // answering): the failure is said, and touching the tab again, once the service is back,
    // loads what was missing.
    void shownTabTouchedAgainLoadsWhatFailed_data() {
        QTest::addColumn<bool>("search");
        // The catalogue tab and the search tab are each tested.
        QTest::newRow("categories") << false;
        QTest::newRow("search") << true;
    }
    void shownTabTouchedAgainLoadsWhatFailed() {
        QFETCH(bool, search);
        m_server->addCatalog(1, QStringLiteral("文学"));
        // Catalogue 11 is under catalogue 1, so the catalogue tab has something to list once
        // loaded.
        m_server->addCatalog(11, QStringLiteral("小说"), 1);
        m_server->setKeywords({QStringLiteral("小王子")});
        startProgram();
        // Mobile data, so the network looks sound and the tabs are enabled while the service is
        // down.
        report(1);
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("exitBookshelf"));
        ALTabBarController *store = hub()->storeTabBarController();
        ALTabBarView *bar = store->customTabBarView();
        // The search button or the catalogue button, both tabs that load from the service.
        Button *button = search ? bar->searchButton() : bar->secondButton();
        // (loaded, asking) of the tab's screen.
        auto state = [store, search]() -> std::pair<bool, bool> {
            if (search) {
                // The cast gives null when the selected screen is not of that type, which counts
                // as neither loaded nor asking.
                auto *s = qobject_cast<ZVRSearchViewController *>(store->selectedViewController());
                if (!s)
                    return {false, false};
                // The search screen counts as loaded once it has keywords.
                return {!s->model()->keywordsArray().isEmpty(), s->model()->isLoading()};
            }
            auto *c = qobject_cast<ZVRCatalogViewController *>(store->selectedViewController());
            if (!c)
                return {false, false};
            // The catalogue screen counts as loaded once it has catalogue buttons.
            return {!c->catalogButtons().isEmpty(), c->model()->isLoading()};
        };
        auto loaded = [&state] { return state().first; };
        zvrtest::RecordingPresentation presenter(zvrtest::RecordingPresentation::Alerts);
        const quint16 port = m_server->port();
        m_server->stop();
        QTest::mouseClick(button, Qt::LeftButton);
        // The tab is switched to even though its load will fail.
        QCOMPARE(store->selectedViewController(), store->viewControllers().value(button->tag()));
        // Waits until the screen stops asking before checking it loaded nothing.
        QTRY_VERIFY(!state().second);
        QVERIFY(!loaded());
        QTRY_VERIFY(presenter.messages().contains(QStringLiteral("请求服务器失败")));
        // The button stays enabled, so the tab can be touched again.
        QVERIFY(button->isEnabled());

        QVERIFY(m_server->start(port));
        QTest::mouseClick(button, Qt::LeftButton);
        // Touching the already shown tab again loads what was missing, now that the service
        // answers.
        QTRY_VERIFY(loaded());
    }

    // ---- the string table ----

    void stringTable_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariantMap>("expected");
        // Block and line comments are skipped; spaces around = are optional.
        QTest::newRow("entries and comments") << "/* c */\n\"a\" = \"一\";\n// line\n\"b\"=\"two\";"
                                              << QVariantMap{{"a", "一"}, {"b", "two"}};
        // Escaped quotes and \n become a quote character and a newline in the value.
        QTest::newRow("escapes") << "\"q\" = \"say \\\"hi\\\"\\n\";"
                                 << QVariantMap{{"q", "say \"hi\"\n"}};
        // A line with no value is dropped and the next line is still read.
        QTest::newRow("a broken line is skipped")
            << "\"x\" = ;\n\"y\" = \"ok\";" << QVariantMap{{"y", "ok"}};
    }

    void stringTable() {
        QFETCH(QString, text);
        QFETCH(QVariantMap, expected);
        const auto table = platform::Strings::parse(text);
        QVariantMap got;
        // Copied into a QVariantMap so it can be compared directly with the row's expected map.
        for (auto it = table.begin(); it != table.end(); ++it)
            got.insert(it.key(), it.value());
        QCOMPARE(got, expected);
        // The built-in table has the mobile-data question's texts.
        for (const QString &key : {QStringLiteral("OP_Network_3G_Download_Message"),
                                   QStringLiteral("QP_Continue"), QStringLiteral("QP_Cancel")})
            QVERIFY(platform::Strings::localizedString(key) != key);
    }
};

// Builds the application and runs every private slot as a test, with init and cleanup around each.
QTEST_MAIN(TestApp)
#include "tst_app.moc"
