// The reading screen and the hub's route to it: a book opened by "StartReadingEvent" is shown in
// one reading screen, whose widgets give the user's input to the session (taps, drags, keys, the
// bars' buttons) and follow its state; a font change replaces the screen, a failed reopening
// takes it away. Against a scripted layout (page height H = 380) and a page area that records
// what it is asked.

#include "Models/Layout/ZVRChapter.h"
#include "Models/Requests/ZVRBookState.h"
#include "Models/ZVRAccount.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRBookEdition.h"
#include "Models/ZVRBookMark.h"
#include "Models/ZVRCurrentBookState.h"
#include "Models/ZVRPage.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Screen.h"
#include "Platform/UserDefaults.h"
#include "Platform/ui/AlertCenter.h"
#include "Platform/ui/Animation.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/Window.h"
#include "Services/ZVRReadingStateUpload.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVRData.h"
#include "Utils/ZVRFileManager.h"
#include "Views/Reading/ZVRBottomViewController.h"
#include "Views/Reading/ZVRReadingViewController.h"
#include "ZVRRootViewController.h"

#include "Utils/ZVRCommon.h"
#include "Utils/ZVRURLUtil.h"

#include "Logic/Reading/ZVRBookOpener.h"
#include "Logic/Reading/ZVRReadingSession.h"
#include "ReadingFixtures.h"
#include "ScriptedReading.h"
#include "support/EpubBuilder.h"
#include "support/LoopbackServer.h"
#include "support/TestEnvironment.h"
#include "support/ZipBuilder.h"

#include "Platform/ui/ReferenceLibraryViewController.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

using namespace readingtest;
using platform::ui::AlertCenter;

class TestReading : public QObject {
    Q_OBJECT
    std::unique_ptr<zvrtest::TestEnvironment> m_env;
    std::unique_ptr<platform::ui::Window> m_window;
    QPointer<platform::ui::NavigationController> m_nav;
    QPointer<ZVRRootViewController> m_hub;
    int m_base = 1;

    ZVRReadingViewController *reading() const {
        return m_nav ? qobject_cast<ZVRReadingViewController *>(m_nav->topViewController())
                     : nullptr;
    }
    void open(qint64 id) {
        platform::NotificationCenter::defaultCenter().post(
            QStringLiteral("StartReadingEvent"),
            QVariantMap{{QStringLiteral("bookID"), QString::number(id)}});
    }

private slots:
    void init() {
        m_env = std::make_unique<zvrtest::TestEnvironment>();
        ZVRDBAction::sharedDBAction().startMergeData();
        platform::Screen::setHeight(480);
        platform::ui::Animation::setInstant(true);
        AlertCenter::shared().reset();
        platform::UserDefaults::standard().setObject(QStringLiteral("firstRead"),
                                                     QStringLiteral("Yes"));
        ZVRLayoutEngine::setFactory(
            [](const QSizeF &s) { return std::make_shared<ScriptedEngine>(s); });
        ZVRReadingPageArea::setFactory([](ZVRReadingViewController *screen) {
            return std::make_unique<ScriptedPageArea>(screen);
        });
        m_hub = new ZVRRootViewController();
        m_nav = new platform::ui::NavigationController(m_hub);
        m_window = std::make_unique<platform::ui::Window>();
        m_window->setRootViewController(m_nav);
        m_window->makeKeyAndVisible();
        // The screens the hub puts under any book it opens.
        m_base = int(m_nav->viewControllers().size());
    }
    void cleanup() {
        m_window.reset();
        delete m_nav;
        ZVRLayoutEngine::setFactory({});
        ZVRReadingPageArea::setFactory({});
        AlertCenter::shared().reset();
        platform::Screen::setHeight(568);
        m_env.reset();
    }

    // ---- The hub's route ----

    void openingPushesOneReadingScreen() {
        storeBook(5, switchBook());
        storePosition(5, 1, 1001, 3, 2);
        open(5);
        QTRY_VERIFY(reading());
        auto *r = reading();
        auto *s = r->session();
        QCOMPARE(s->currentIndex(), 2);
        QCOMPARE(ScriptedPageArea::last()->page(), s->currentBookEdition()->pageArray.at(2));
        // The number under the first page shown.
        QCOMPARE(ScriptedPageArea::last()->pageLabelText(), QStringLiteral("3"));
        QVERIFY(m_hub->bookOpener()->isReading());
        QCOMPARE(m_nav->viewControllers().size(), m_base + 1);
        QCOMPARE(m_hub->readingViewController(), r);
    }

    void secondRequestIgnoredUntilExit() {
        storeBook(5, switchBook());
        open(5);
        open(5);
        QTRY_VERIFY(reading());
        QCOMPARE(m_nav->viewControllers().size(), m_base + 1);
        // A request while the book is open is refused at once: no second screen, no unpacking.
        ZVRData *driver = m_hub->bookOpener()->dataChinese();
        open(5);
        QCOMPARE(m_hub->bookOpener()->dataChinese(), driver);
        QCOMPARE(m_nav->viewControllers().size(), m_base + 1);
        reading()->session()->backAction();
        QTRY_COMPARE(m_nav->viewControllers().size(), m_base);
        QVERIFY(!m_hub->bookOpener()->isReading());
        open(5);
        QTRY_VERIFY(reading());
        QCOMPARE(m_nav->viewControllers().size(), m_base + 1);
    }

    void failureLeavesTheStackAlone() {
        open(42); // no such book
        QTRY_COMPARE(m_hub->bookOpener()->messages(),
                     QStringList({QStringLiteral("书本解压错误")}));
        QVERIFY(!m_hub->bookOpener()->isReading());
        QCOMPARE(m_nav->viewControllers().size(), m_base);
    }

    void fontChangeReplacesTheScreen() {
        storeBook(5, switchBook());
        open(5);
        QTRY_VERIFY(reading());
        QPointer<ZVRReadingViewController> first = reading();
        first->session()->gotoNextPage();
        first->session()->gotoNextPage();
        QCOMPARE(first->session()->currentIndex(), 2);
        platform::NotificationCenter::defaultCenter().post(
            QStringLiteral("FONTSIZECHANGED"), QVariant(), {{QStringLiteral("fontSize"), 20}});
        QCOMPARE(ZVRDBAction::sharedDBAction().queryAccountByAccountID("0")->fontSize, 20);
        const auto saved = ZVRDBAction::sharedDBAction().queryBookState(5, "0");
        QVERIFY(saved);
        QCOMPARE(saved->paragraphNo, 4); // paragraph 4 ends first on page 2 (760..1140)
        QTRY_VERIFY(reading() && reading() != first);
        QTRY_VERIFY(!first);
        QCOMPARE(m_nav->viewControllers().size(), m_base + 1);
        // Paragraph 4 starts at 600: page 1 of the new layout (the scripted heights keep).
        QCOMPARE(reading()->session()->currentIndex(), 1);
        QCOMPARE(reading()->session()->readingBook()->bookAccount->fontSize, 20);
    }

    // A reopening after a font change that fails goes back to the shelf with the message.
    void failedReopeningGoesBackToTheShelf() {
        storeBook(5, switchBook());
        open(5);
        QTRY_VERIFY(reading());
        QPointer<ZVRReadingViewController> first = reading();
        const QString zip = ZVRFileManager::getBookSavePath(5) + QStringLiteral("/5.zip");
        QVERIFY(QFile::remove(zip));
        platform::NotificationCenter::defaultCenter().post(
            QStringLiteral("FONTSIZECHANGED"), QVariant(), {{QStringLiteral("fontSize"), 16}});
        QTRY_VERIFY(!first);
        QCOMPARE(m_nav->viewControllers().size(), m_base);
        QCOMPARE(m_hub->bookOpener()->messages(), QStringList({QStringLiteral("书本解压错误")}));
        QVERIFY(!m_hub->bookOpener()->isReading());
    }

    // ---- The screen's widgets and the session ----

    void tapsDragsAndKeys() {
        storeBook(5, switchBook());
        open(5);
        QTRY_VERIFY(reading());
        auto *r = reading();
        auto *s = r->session();
        auto *area = ScriptedPageArea::last();
        r->triggerMenu(QPointF(220, 300)); // on the page: the page hands the tap back
        QCOMPARE(s->currentIndex(), 1);
        QCOMPARE(area->scrolls, 1); // same chapter: scrolled, not reloaded
        QCOMPARE(area->pageLabelText(), QStringLiteral("2"));
        r->triggerMenu(QPointF(100, 20)); // above the page: the tap zones at once
        QCOMPARE(s->currentIndex(), 0);
        r->triggerMenu(QPointF(160, 300));
        QVERIFY(!s->menuHidden());
        QCOMPARE(platform::ui::frame(r->topView()).y(), 0.0);
        QCOMPARE(platform::ui::frame(r->bottomView()).y(), 44.0);
        r->triggerMenu(std::nullopt); // the bottom bar's view asks to hide the bars
        QVERIFY(s->menuHidden());
        QCOMPARE(platform::ui::frame(r->topView()).y(), -44.0);
        // Drags and keys.
        QWidget *v = r->view();
        QTest::mousePress(v, Qt::LeftButton, {}, QPoint(250, 300));
        QTest::mouseRelease(v, Qt::LeftButton, {}, QPoint(150, 305));
        QCOMPARE(s->currentIndex(), 1);
        QTest::keyClick(v, Qt::Key_Left);
        QCOMPARE(s->currentIndex(), 0);
        QVERIFY(s->transitionCount() >= 4);
    }

    void firstReadGuideBlocksTurning() {
        platform::UserDefaults::standard().removeObjectForKey(QStringLiteral("firstRead"));
        storeBook(5, switchBook());
        open(5);
        QTRY_VERIFY(reading());
        auto *r = reading();
        QVERIFY(r->btnRead());
        QTest::keyClick(r->view(), Qt::Key_Right);
        QCOMPARE(r->session()->currentIndex(), 0);
        QTest::mouseClick(r->btnRead(), Qt::LeftButton);
        QVERIFY(!r->btnRead());
        QCOMPARE(platform::UserDefaults::standard().stringForKey("firstRead"),
                 QStringLiteral("Yes"));
        QTest::keyClick(r->view(), Qt::Key_Right);
        QCOMPARE(r->session()->currentIndex(), 1);
    }

    void lookUpOpensTheDictionaryScreen() {
        storeBook(5, switchBook());
        open(5);
        QTRY_VERIFY(reading());
        auto *r = reading();
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("findExplanation"),
                                                           QStringLiteral("apple"));
        auto *screen = qobject_cast<platform::ui::ReferenceLibraryViewController *>(
            r->presentedViewController());
        QVERIFY(screen);
        QCOMPARE(screen->term(), QStringLiteral("apple"));
        screen->dismissViewController(false);
        QCOMPARE(r->presentedViewController(), nullptr);
    }

    void trialBar() {
        storeBook(5, switchBook(), 2);
        open(5);
        QTRY_VERIFY(reading());
        auto *r = reading();
        QVERIFY(!platform::ui::isHidden(r->trialView()));
        qint64 asked = -1;
        QObject observer;
        platform::NotificationCenter::defaultCenter().addObserver(
            &observer, QStringLiteral("buyOrDownloadOfficialBook"),
            [&asked](const platform::Notification &n) { asked = n.object.toLongLong(); });
        QTest::mouseClick(r->trialView()->findChild<platform::ui::Button *>("trialButton"),
                          Qt::LeftButton);
        QCOMPARE(AlertCenter::shared().topAlert()->message(), QStringLiteral("确认下载全书吗？"));
        QVERIFY(AlertCenter::shared().answer(QStringLiteral("确认")));
        QCOMPARE(asked, 5);
        QTRY_COMPARE(m_nav->viewControllers().size(), m_base);
    }

    // The bookmark button stores the page's bookmark only where the chapter's paragraphs are
    // known; elsewhere a bookmark could never be found again, so nothing is stored and the bar's
    // mark goes off again.
    void bookmarkButtonNeedsTheChaptersParagraphs_data() {
        QTest::addColumn<int>("chapter");
        QTest::addColumn<int>("stored");
        QTest::newRow("start chapter, paragraphs measured") << 0 << 1;
        QTest::newRow("later chapter, no paragraphs") << 1 << 0;
    }
    void bookmarkButtonNeedsTheChaptersParagraphs() {
        QFETCH(int, chapter);
        QFETCH(int, stored);
        storeBook(5, switchBook());
        open(5);
        QTRY_VERIFY(reading());
        auto *r = reading();
        auto *s = r->session();
        QTRY_VERIFY(s->currentBookEdition()->allFilesParsed);
        s->jumpToContent(chapter);
        QTRY_COMPARE(ScriptedPageArea::last()->page()->chapterId, chapter);
        r->triggerMenu(QPointF(160, 300)); // a tap in the middle shows the bars
        QVERIFY(!s->menuHidden());
        auto *bar = r->bottomViewController();
        QVERIFY(bar->canClicked);
        QTest::mouseClick(bar->view()->findChild<platform::ui::Button *>("menuButton4"),
                          Qt::LeftButton);
        QCOMPARE(ZVRDBAction::sharedDBAction().queryBookmark(5, "0", 1).size(), stored);
        QCOMPARE(bar->isShowBookMark, stored == 1);
        QCOMPARE(platform::ui::isHidden(bar->bookMarkImageView), stored == 0);
    }
};

QTEST_MAIN(TestReading)
#include "tst_reading.moc"
