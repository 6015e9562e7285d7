// The reading screen and the hub's route to it: a book opened by "StartReadingEvent" is shown in
// one reading screen, whose widgets give the user's input to the session (taps, drags, keys, the
// bars' buttons) and follow its state; a font change replaces the screen, a failed reopening
// takes it away; the program's quit keeps a note's text changed in its popup. Against a scripted
// layout (page height H = 380) and a page area that records what it is asked.

#include "Logic/Reading/ZVRSearchReadingModel.h"
#include "Logic/Reading/ZVRSearchResultsModel.h"
#include "Models/Layout/ZVRChapter.h"
#include "Models/Requests/ZVRBookState.h"
#include "Models/ZVRAccount.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRBookEdition.h"
#include "Models/ZVRBookMark.h"
#include "Models/ZVRCurrentBookState.h"
#include "Models/ZVRNote.h"
#include "Models/ZVRPage.h"
#include "Models/ZVRSearchResult.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Screen.h"
#include "Platform/UserDefaults.h"
#include "Platform/ui/AlertCenter.h"
#include "Platform/ui/Animation.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/TableView.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/TextView.h"
#include "Platform/ui/ViewHelpers.h"
#include "Platform/ui/Window.h"
#include "Services/ZVRReadingStateUpload.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVRData.h"
#include "Utils/ZVRFileManager.h"
#include "Views/Reading/ZVRBottomViewController.h"
#include "Views/Reading/ZVRLastView.h"
#include "Views/Reading/ZVRNoteContentView.h"
#include "Views/Reading/ZVRNoteInfo.h"
#include "Views/Reading/ZVRReadingColors.h"
#include "Views/Reading/ZVRReadingOverlays.h"
#include "Views/Reading/ZVRReadingViewController.h"
#include "Views/Reading/searching/ZVRSearchReadingViewController.h"
#include "Views/Reading/searching/ZVRSearchResultsViewController.h"
#include "ZVRAppDelegate.h"
#include "ZVRRootViewController.h"

#include "Utils/ZVRCommon.h"
#include "Utils/ZVRURLUtil.h"

#include "Logic/Reading/ZVRBookOpener.h"
#include "Logic/Reading/ZVRReadingSession.h"
#include "ReadingFixtures.h"
#include "ReadingScreenSuite.h"
#include "ScriptedReading.h"
#include "search/ScriptedSearchEngine.h"
#include "support/EpubBuilder.h"
#include "support/LoopbackServer.h"
#include "support/TestEnvironment.h"
#include "support/ZipBuilder.h"

#include "Platform/ui/ReferenceLibraryViewController.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace readingtest;
using platform::ui::AlertCenter;

class TestReading : public ReadingScreenSuite {
    Q_OBJECT
    int m_base = 1;

private slots:
    void init() {
        setUpScreen(false);
        // The screens the hub puts under any book it opens.
        m_base = int(m_nav->viewControllers().size());
    }
    void cleanup() { tearDownScreen(); }

    // By night every colour the screens over the page write with reads at least 4.5:1 on the
    // page's background and on a surface; the page keeps its own two. Words on a picture take
    // the screens' text where it reads there, else white or near black, whichever reads better.
    void nightColoursReadOnTheirGrounds() {
        const ZVRReadingColors night = ZVRReadingColors::forNight(true);
        QCOMPARE(night.background, QColor(0x26, 0x26, 0x26));
        QCOMPARE(night.pageText, QColor(0x8d, 0x8d, 0x8d));
        for (const QColor &ground : {night.background, night.surface})
            for (const QColor &ink :
                 {night.text, night.secondaryText, night.accent, night.heading, night.hit})
                QVERIFY2(ZVRReadingColors::contrast(ink, ground) >= 4.5,
                         qPrintable(ink.name() + QStringLiteral(" on ") + ground.name()));
        // The page's title and page number stand on the page itself.
        QVERIFY2(ZVRReadingColors::contrast(night.pageLabel, night.background) >= 4.5,
                 qPrintable(night.pageLabel.name()));
        const ZVRReadingColors day = ZVRReadingColors::forNight(false);
        QCOMPARE(day.text, day.pageText);
        QCOMPARE(day.alertPalette().resolveMask(), QPalette().resolveMask());
        QCOMPARE(night.alertPalette().color(QPalette::Base), night.surface);
        QCOMPARE(night.alertPalette().color(QPalette::WindowText), night.text);

        auto picture = [](const QColor &fill, const QColor &rim) {
            QImage img(40, 20, QImage::Format_ARGB32);
            img.fill(rim);
            for (int y = 3; y < 17; ++y)
                for (int x = 3; x < 37; ++x)
                    img.setPixelColor(x, y, fill);
            return platform::ui::Image(img);
        };
        const struct {
            QColor fill, rim, expected;
        } rows[] = {
            {QColor(0x30, 0x2c, 0x26), QColor(0x7b, 0x63, 0x42), night.text}, // a dark button
            {QColor(0xe9, 0x7c, 0x23), QColor(0x26, 0x26, 0x26), QColor(0x1a, 0x1a, 0x1a)},
            {QColor(0x7b, 0x63, 0x42), QColor(0x26, 0x26, 0x26), QColor(Qt::white)},
        };
        for (const auto &row : rows)
            QCOMPARE(night.textOn(picture(row.fill, row.rim)), row.expected);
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
        // Page 2's top (760) lay inside paragraph 4 (from 600): the new layout (the scripted
        // heights keep) lands on the page holding that point, not back where it starts.
        QCOMPARE(reading()->session()->currentIndex(), 2);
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
        // While the guide lies over the page no turn goes through (a key takes the guide away,
        // as a tap does: see the keyboard's tests).
        r->session()->gotoNextPage();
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

    // A trial whose full copy is on the device: downloaded, the bar's button opens the full copy
    // in place of the trial (nothing asked); while it downloads the button takes no press.
    void trialBarWithTheFullCopyOnTheDevice_data() {
        QTest::addColumn<int>("fullState");
        QTest::addColumn<QString>("button");
        QTest::newRow("downloaded") << 4 << "阅读全书";
        QTest::newRow("downloading") << 2 << "下载中";
    }
    void trialBarWithTheFullCopyOnTheDevice() {
        QFETCH(int, fullState);
        QFETCH(QString, button);
        storeBook(5, switchBook(), 2);
        storeBook(6, switchBook(), 1);
        auto full = ZVRDBAction::sharedDBAction().queryBookByID(6);
        full->bookServerId = 705; // the trial's book
        QVERIFY(ZVRDBAction::sharedDBAction().deleteBookByID(6));
        QVERIFY(ZVRDBAction::sharedDBAction().saveBook(*full));
        QVERIFY(ZVRDBAction::sharedDBAction().updateBookDownloadState(6, fullState));
        open(5);
        QTRY_VERIFY(reading());
        auto *r = reading();
        auto *b = r->trialView()->findChild<platform::ui::Button *>("trialButton");
        QCOMPARE(b->currentTitle(), button);
        QTest::mouseClick(b, Qt::LeftButton);
        QVERIFY(!AlertCenter::shared().topAlert());
        if (fullState == 2) {
            QVERIFY(!b->isEnabled());
            QTest::qWait(50);
            QCOMPARE(reading(), r);
            QCOMPARE(r->session()->readingBook()->bookId, qint64(5));
            return;
        }
        // The trial is left (its place saved) and the full copy opens in one reading screen.
        QTRY_VERIFY(reading() && reading()->session()->readingBook() &&
                    reading()->session()->readingBook()->bookId == 6);
        QCOMPARE(m_nav->viewControllers().size(), m_base + 1);
        QVERIFY(platform::ui::isHidden(reading()->trialView()));
        QVERIFY(ZVRDBAction::sharedDBAction().queryBookByID(5)); // the trial stays on the shelf
    }

    // The bookmark button always answers: the bar's mark shows at once. Where the chapter's
    // paragraphs are known the bookmark is stored at once; elsewhere (a bookmark stored then
    // could never be found again) once the page's load has measured the chapter.
    void bookmarkButtonAnswersAndStoresOnceMeasured_data() {
        QTest::addColumn<int>("chapter");
        QTest::addColumn<int>("storedAtOnce");
        QTest::newRow("start chapter, paragraphs measured") << 0 << 1;
        QTest::newRow("later chapter, not measured yet") << 1 << 0;
    }
    void bookmarkButtonAnswersAndStoresOnceMeasured() {
        QFETCH(int, chapter);
        QFETCH(int, storedAtOnce);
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
        QCOMPARE(ZVRDBAction::sharedDBAction().queryBookmark(5, "0", 1).size(), storedAtOnce);
        QVERIFY(bar->isShowBookMark);
        QVERIFY(!platform::ui::isHidden(bar->bookMarkImageView));
        // The page's load measures its chapter and reports the page set up.
        const auto c = s->currentBookEdition()->chapters.at(chapter);
        if (c->paragraphArray().isEmpty())
            measureParagraphs(c, 380);
        r->refreshFinished();
        QCOMPARE(ZVRDBAction::sharedDBAction().queryBookmark(5, "0", 1).size(), 1);
        QVERIFY(bar->isShowBookMark);
        QVERIFY(!platform::ui::isHidden(bar->bookMarkImageView));
    }

    // ---- The search screen and the end of the book ----

    // The top bar's button presents the search screen (the book's title, the hint, no table);
    // a search finds the hits of both chapters and a click on a hit closes the screen and turns
    // to the hit's page from the right.
    void searchScreenFromTheTopBarAndTheJumpToAHit() {
        storeBook(5, switchBook());
        open(5);
        QTRY_VERIFY(reading());
        auto *r = reading();
        auto *s = r->session();
        QTRY_VERIFY(s->currentBookEdition()->allFilesParsed);
        auto *button =
            r->topView()->findChild<platform::ui::Button *>(QStringLiteral("searchButton"));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        auto *search = r->overlays()->searchReadingViewController();
        QVERIFY(search);
        QCOMPARE(r->presentedViewController(), search);
        QCOMPARE(search->bookTitle()->text(), QStringLiteral("书"));
        QVERIFY(search->label()->isVisible()); // the hint: nothing searched yet
        QVERIFY(!search->resultsViewController()->view()->isVisible());

        // Chapter 1001 (pages 0 to 3) has its hit 200 points down, chapter 1002 (pages 4 and
        // 5) 400 points down: on its second page.
        searchtest::Engines engines;
        QStringList rendered; // the engine goes when the search ends
        engines.answer = [&rendered](const ZVRSearchEngine::Request &request) {
            rendered << QFileInfo(request.pagePath).fileName();
            return searchtest::hitsAt(
                {request.pagePath.endsWith(QStringLiteral("c.1002.html")) ? 400 : 200});
        };
        search->model()->results()->setEngineFactory(engines.factory());
        auto *field = search->mySearchBar()->textField();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QTest::mouseClick(field, Qt::LeftButton);
        QVERIFY(field->hasFocus());
        field->typeText(QStringLiteral("text 2\n"));
        QTRY_VERIFY(!search->model()->waiting());
        QCOMPARE(rendered,
                 QStringList({QStringLiteral("c.1001.html"), QStringLiteral("c.1002.html")}));
        QCOMPARE(search->resultTitle()->text(), QStringLiteral("已找到2条结果"));
        auto *table = search->resultsViewController()->resultsTableView();
        QVERIFY(table->isVisible());
        QCOMPARE(table->numberOfRowsInSection(0), 2);
        const auto hit = search->model()->results()->results().at(1);
        QCOMPARE(hit->chapterIndex, 1);
        QCOMPARE(hit->pageIndex, 5);

        const int turns = s->transitionCount();
        auto *cell = table->cellForRowAtIndexPath(platform::ui::IndexPath::forRow(1, 0));
        QVERIFY(cell);
        QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(150, 20));
        QTRY_VERIFY(!r->presentedViewController());
        QCOMPARE(s->currentIndex(), 5);
        QCOMPARE(ScriptedPageArea::last()->page(), s->currentBookEdition()->pageArray.at(5));
        QCOMPARE(ScriptedPageArea::last()->pageLabelText(), QStringLiteral("6"));
        QCOMPARE(s->transitionCount(), turns + 1);
        // The keys are the reading screen's again: the arrow turns the page.
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus && (focus == r->view() || r->view()->isAncestorOf(focus)));
        QTest::keyClick(focus, Qt::Key_Left);
        QCOMPARE(s->currentIndex(), 4);
        QTest::keyClick(focus, Qt::Key_Right);
        QCOMPARE(s->currentIndex(), 5);

        // The same screen is kept for the next search, its results still there; a page out of
        // range moves nothing.
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(r->overlays()->searchReadingViewController(), search);
        QCOMPARE(r->presentedViewController(), search);
        r->overlays()->loadSpine(1, 99, nullptr);
        QTRY_VERIFY(!r->presentedViewController());
        QCOMPARE(s->currentIndex(), 5);
    }

    // Until the edition on screen is laid out whole the top bar's button opens nothing: a search
    // then would miss the chapters still to come. A search from a selection is not held back.
    void searchButtonWaitsForTheWholeEdition() {
        storeBook(5, switchBook());
        ScriptedEngine::holding = {QStringLiteral("c.1002.html")}; // never laid out
        open(5);
        QTRY_VERIFY(reading());
        auto *r = reading();
        QTRY_VERIFY(!ScriptedEngine::held.isEmpty());
        QVERIFY(!r->session()->currentBookEdition()->allFilesParsed);
        QTest::mouseClick(
            r->topView()->findChild<platform::ui::Button *>(QStringLiteral("searchButton")),
            Qt::LeftButton);
        QVERIFY(!r->overlays()->searchReadingViewController());
        QVERIFY(!r->presentedViewController());
    }

    // Turning forward shows the end-of-book overlay only past the last page of the last
    // chapter; while it shows no second one is made and taps and swipes are off; a click beside
    // the card closes it, its back button leaves the reading screen.
    void endOfBookOverlayAtTheLastPageOnly() {
        storeBook(5, switchBook());
        open(5);
        QTRY_VERIFY(reading());
        auto *r = reading();
        auto *s = r->session();
        QTRY_VERIFY(s->currentBookEdition()->allFilesParsed);
        const int last = int(s->currentBookEdition()->pageArray.size()) - 1;
        QCOMPARE(last, 5);
        while (s->currentIndex() < last) {
            QTest::keyClick(r->view(), Qt::Key_Right);
            QVERIFY(!r->overlays()->lastView());
        }
        QCOMPARE(ScriptedPageArea::last()->page(), s->currentBookEdition()->pageArray.at(last));
        const int turns = s->transitionCount();
        QTest::keyClick(r->view(), Qt::Key_Right);
        QPointer<ZVRLastView> overlay = r->overlays()->lastView();
        QVERIFY(overlay && overlay->isVisible());
        QCOMPARE(overlay->geometry(), r->view()->rect());
        QCOMPARE(s->transitionCount(), turns);
        QVERIFY(!s->recognizersActive());
        QCOMPARE(overlay->card()->frame(), QRectF(15, 119.7, 290, 195)); // a 480-point screen
        // A second turn while it shows makes no second overlay; a drag turns nothing.
        s->gotoNextPage();
        QCOMPARE(r->overlays()->lastView(), overlay.data());
        QCOMPARE(r->view()->findChildren<ZVRLastView *>().size(), 1);
        QVERIFY(!s->swipe(-100, 0));
        QCOMPARE(s->currentIndex(), last);
        // A click on the card keeps it; a click beside the card closes it.
        const QPoint onCard = overlay->card()->geometry().topLeft() + QPoint(10, 10);
        QTest::mouseClick(overlay, Qt::LeftButton, {}, onCard);
        QVERIFY(overlay && overlay->isVisible());
        QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(!overlay || !overlay->isVisible());
        QVERIFY(s->recognizersActive());
        QCOMPARE(s->currentIndex(), last);
        // Again, and the back button leaves the reading screen.
        QTest::keyClick(r->view(), Qt::Key_Right);
        overlay = r->overlays()->lastView();
        QVERIFY(overlay && overlay->isVisible());
        const QPoint onBack =
            (overlay->card()->geometry().topLeft() + ZVRLastView::backFrame(false).center())
                .toPoint();
        QTest::mousePress(overlay, Qt::LeftButton, {}, onBack);
        QTRY_COMPARE(m_nav->viewControllers().size(), m_base);
    }

    // ---- The quit ----

    // The program quits with a note's popup open: the quit the program runs (its application
    // delegate's) stores each note whose text was changed in the popup, as "保存" would; a text
    // left as stored, emptied or blank, and a note the popup does not show, stay as they were.
    void aNoteChangedInThePopupIsKeptAtQuit_data() {
        QTest::addColumn<QString>("which"); // the note whose text is typed in the popup
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("status"); // of that note after the quit
        QTest::newRow("tapped, changed") << "tapped"
                                         << "changed" << 0;
        QTest::newRow("touching, changed") << "touching"
                                           << "changed too" << 2;
        QTest::newRow("tapped, as stored") << "tapped"
                                           << "tapped" << 0;
        QTest::newRow("tapped, emptied") << "tapped"
                                         << "" << 0;
        QTest::newRow("tapped, blanks") << "tapped"
                                        << "   " << 0;
    }
    void aNoteChangedInThePopupIsKeptAtQuit() {
        QFETCH(QString, which);
        QFETCH(QString, typed);
        QFETCH(int, status);
        // The program's own window and hub in place of the suite's.
        m_window.reset();
        delete m_nav;
        ZVRWelcomeModel::noteGuideShown();
        auto program = std::make_unique<ZVRAppDelegate>();
        QVERIFY(program->run());

        storeBook(5, switchBook());
        auto &db = ZVRDBAction::sharedDBAction();
        const auto note = [&db](int start, int end, const QString &passage, int noteStatus,
                                int serverId, const QString &text) -> std::shared_ptr<ZVRNote> {
            ZVRNote n;
            n.bookID = 705;
            n.accountID = 0; // nobody signed in
            n.chapterID = 1001;
            n.chapterIndex = 0;
            n.startParagraphId = 1;
            n.endParagraphId = 1;
            n.startOffset = start;
            n.endOffset = end;
            n.selectString = passage;
            n.language = 1;
            n.modifyTime = QStringLiteral("2024-01-05 08:30:00");
            n.noteStatus = noteStatus;
            n.noteServerID = serverId;
            n.noteContent = text;
            if (!db.insertNote(n))
                return nullptr;
            return db.selectNotesByBookIDNoteStatus(705, 0, -1, 4).last();
        };
        const auto tapped = note(5, 10, QStringLiteral("56789"), 0, 0, QStringLiteral("tapped"));
        const auto touching =
            note(10, 15, QStringLiteral("ABCDE"), 1, 901, QStringLiteral("touching"));
        const auto apart = note(16, 20, QStringLiteral("GHIJ"), 0, 0, QStringLiteral("apart"));
        QVERIFY(tapped && touching && apart);
        const int noteId = which == QLatin1String("tapped") ? tapped->noteID : touching->noteID;

        open(5);
        ZVRReadingViewController *r = nullptr;
        QTRY_VERIFY((r = program->rootViewController()->readingViewController()) &&
                    r->view()->isVisible());
        // The underline of the tapped note touched: its popup opens with the two touching notes.
        r->session()->tapSpan(tapped->noteID, 100, 120, 50);
        ZVRNoteInfo *popup = nullptr;
        QTRY_VERIFY((popup = program->window()->findChild<ZVRNoteInfo *>()) &&
                    popup->model().state() == ZVRNotePopupModel::State::Played);
        platform::ui::TextView *field = nullptr;
        QStringList shown;
        for (ZVRNoteContentView *content : popup->contentViews()) {
            shown << content->contentTextView()->text();
            if (platform::ui::tag(content->contentTextView()) == noteId)
                field = content->contentTextView();
        }
        shown.sort();
        QCOMPARE(shown, (QStringList{QStringLiteral("tapped"), QStringLiteral("touching")}));
        QVERIFY(field);
        // Typed over with the keys, as a person replaces it.
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, typed);
        QCOMPARE(field->text(), typed);

        // The quit the program runs (the window's close, the quit shortcut, the signals); the
        // store it closed is opened afresh to be read.
        program->applicationWillTerminate();
        const bool kept = typed != which && !typed.trimmed().isEmpty();
        program.reset();
        zvrtest::TestEnvironment::resetSingletons();
        const auto stored = [](int id) { return ZVRDBAction::sharedDBAction().selectNoteById(id); };
        QCOMPARE(stored(noteId)->noteContent, kept ? typed : which);
        QCOMPARE(stored(noteId)->noteStatus, kept ? status : (which == "tapped" ? 0 : 1));
        const int other = noteId == tapped->noteID ? touching->noteID : tapped->noteID;
        QCOMPARE(stored(other)->noteContent,
                 which == "tapped" ? QStringLiteral("touching") : QStringLiteral("tapped"));
        QCOMPARE(stored(apart->noteID)->noteContent, QStringLiteral("apart"));
        QCOMPARE(ZVRDBAction::sharedDBAction().selectNotesByBookIDNoteStatus(705, 0, -1, 4).size(),
                 3);
    }
};

QTEST_MAIN(TestReading)
#include "tst_reading.moc"
