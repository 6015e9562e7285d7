// The reading screen on the real web engine: the edition switch lands with the paragraph at the
// top of the page before it at the top of the page after it; the bottom bar's bookmark button,
// page slider with "back" and font sizes, driven by clicks and keys, against the real store.

#include "Logic/Reading/ZVRBookOpener.h"
#include "Logic/Reading/ZVRBookmarkLogic.h"
#include "Logic/Reading/ZVRReadingMath.h"
#include "Logic/Reading/ZVRReadingSession.h"
#include "Models/Layout/ZVRChapter.h"
#include "Models/ZVRAccount.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRBookEdition.h"
#include "Models/ZVRBookMark.h"
#include "Models/ZVRCurrentBookState.h"
#include "Models/ZVRPage.h"
#include "Models/ZVRParagraph.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Screen.h"
#include "Platform/UserDefaults.h"
#include "Platform/ui/Animation.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/ViewHelpers.h"
#include "Platform/ui/Window.h"
#include "Utils/ZVRCommon.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVRFileManager.h"
#include "Views/Reading/ZVRBottomViewController.h"
#include "Views/Reading/ZVRContentViewController.h"
#include "Views/Reading/ZVRReadingViewController.h"
#include "Views/Reading/ZVRSlider.h"
#include "Views/Reading/ZVRSwitchView.h"
#include "Views/Reading/ZVRWebView.h"
#include "ZVRRootViewController.h"

#include "support/EpubBuilder.h"
#include "support/TestEnvironment.h"
#include "support/WebTestUtil.h"

#include <QTest>

namespace {
template <typename T> T *named(QWidget *root, const char *name) {
    auto *w = root->findChild<T *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no widget %s", name);
    return w;
}
} // namespace

class TestReadingWeb : public QObject {
    Q_OBJECT

    // The sample book (local id 0, pages in Base64), opened through the hub once for the cases
    // after the switch test and kept open between them.
    std::unique_ptr<zvrtest::TestEnvironment> m_env;
    std::unique_ptr<platform::ui::Window> m_window;
    QPointer<platform::ui::NavigationController> m_nav;
    int m_base = 1; // the screens the hub keeps under the reader

    ZVRReadingViewController *reading() const {
        return m_nav ? qobject_cast<ZVRReadingViewController *>(m_nav->topViewController())
                     : nullptr;
    }
    static ZVRContentViewController *content(ZVRReadingViewController *r) {
        return dynamic_cast<ZVRContentViewController *>(r->contentViewController());
    }
    static bool pageSettled(ZVRReadingViewController *r) {
        auto *c = content(r);
        return c && c->theWebView() && !c->theWebView()->isLoading() &&
               c->theWebView()->focusProxy() != nullptr;
    }

    ZVRReadingViewController *openSampleBook() {
        if (reading())
            return reading();
        m_env = std::make_unique<zvrtest::TestEnvironment>();
        ZVRDBAction::sharedDBAction().startMergeData();
        platform::ui::Animation::setInstant(true);
        platform::UserDefaults::standard().setObject(QStringLiteral("firstRead"),
                                                     QStringLiteral("Yes"));
        ZVRBook book;
        book.bookId = 0;
        book.bookServerId = 900;
        book.bookType = 1;
        book.bookChineseTitle = QStringLiteral("样书");
        book.bookEnglishTitle = QStringLiteral("Sample");
        if (!ZVRDBAction::sharedDBAction().saveBook(book))
            return nullptr;
        auto fixture = zvrtest::EpubBuilder::plainBook(2, 24, 150);
        fixture.zh.base64Pages = fixture.en.base64Pages = true;
        if (!fixture.writeBook(ZVRFileManager::getBookSavePath(0) + QStringLiteral("/0.zip"),
                               QStringLiteral("0")))
            return nullptr;
        auto *hub = new ZVRRootViewController();
        m_nav = new platform::ui::NavigationController(hub);
        m_window = std::make_unique<platform::ui::Window>();
        m_window->setRootViewController(m_nav);
        m_window->makeKeyAndVisible();
        m_base = int(m_nav->viewControllers().size());
        platform::NotificationCenter::defaultCenter().post(
            QStringLiteral("StartReadingEvent"),
            QVariantMap{{QStringLiteral("bookID"), QStringLiteral("0")}});
        if (!zvrtest::waitUntil(
                [this] { return reading() && reading()->session()->editions()->allParsed(); },
                60000))
            return nullptr;
        return reading();
    }

    // The first page of the first chapter, loaded and set up (its touch relay included).
    static bool toFirstPage(ZVRReadingViewController *r) {
        bool ready = false;
        const auto c = QObject::connect(content(r)->theWebView(), &ZVRWebView::pageReady,
                                        [&ready](quint64) { ready = true; });
        r->session()->jumpToContent(0);
        QElapsedTimer t;
        t.start();
        const bool ok =
            zvrtest::waitUntil([&] { return ready && r->session()->currentIndex() == 0; }, 15000);
        QObject::disconnect(c);
        if (!ok)
            qWarning("first page not set up after %lld ms: ready %d, index %d, loading %d",
                     t.elapsed(), ready, r->session()->currentIndex(),
                     content(r)->theWebView()->isLoading());
        return ok && pageSettled(r);
    }
    // A tap in the middle of the page, as a user gives it: the page reports plain text and the
    // bars come in.
    static bool showBars(ZVRReadingViewController *r) {
        zvrtest::click(*content(r)->theWebView(), QPoint(160, 150));
        return zvrtest::waitUntil([r] { return !r->session()->menuHidden(); }, 5000);
    }
    // A touch on the page while the bars are shown lands on the bottom bar's view outside its
    // controls and hides both bars.
    static bool hideBars(ZVRReadingViewController *r) {
        const QPoint at(160, 300);
        QWidget *target = r->view()->childAt(at);
        if (!target || !(target == r->bottomViewController()->view() ||
                         r->bottomViewController()->view()->isAncestorOf(target)))
            return false;
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(r->view(), at));
        return r->session()->menuHidden();
    }
    static void press(ZVRReadingViewController *r, const char *name) {
        QTest::mouseClick(named<platform::ui::Button>(r->bottomViewController()->view(), name),
                          Qt::LeftButton);
    }
    // The bar's font panel, the button `tag` pressed: the reader that replaces `r` once its page
    // is set up and its editions are laid out (null when none comes).
    ZVRReadingViewController *chooseFontSize(ZVRReadingViewController *r, int tag) {
        if (!showBars(r))
            return nullptr;
        press(r, "menuButton3");
        QPointer<ZVRReadingViewController> first = r;
        press(r, QStringLiteral("fontButton%1").arg(tag).toLatin1().constData());
        if (!zvrtest::waitUntil([&] { return reading() && reading() != first && !first; }, 30000))
            return nullptr;
        auto *again = reading();
        if (!zvrtest::waitUntil(
                [&] { return pageSettled(again) && again->session()->editions()->allParsed(); },
                60000))
            return nullptr;
        return again;
    }
    static bool marked(ZVRReadingViewController *r) {
        const bool page = content(r)->bookMarkShown();
        const bool bar = !r->bottomViewController()->bookMarkImageView->isHidden();
        if (page != bar)
            qWarning("the page's mark and the bar's mark differ");
        return page && bar;
    }

private slots:
    void cleanupTestCase() {
        if (auto *r = reading()) {
            r->session()->backAction();
            QTRY_COMPARE(m_nav->viewControllers().size(), m_base);
        }
        m_window.reset();
        delete m_nav;
        m_env.reset();
    }

    void switchKeepsTheTopParagraph() {
        zvrtest::TestEnvironment env;
        ZVRDBAction::sharedDBAction().startMergeData();
        platform::ui::Animation::setInstant(true);
        platform::UserDefaults::standard().setObject(QStringLiteral("firstRead"),
                                                     QStringLiteral("Yes"));
        ZVRBook book;
        book.bookId = 3;
        book.bookServerId = 703;
        book.bookType = 1;
        QVERIFY(ZVRDBAction::sharedDBAction().saveBook(book));
        const auto fixture = zvrtest::EpubBuilder::plainBook(2, 24, 150);
        QVERIFY(fixture.writeBook(ZVRFileManager::getBookSavePath(3) + QStringLiteral("/3.zip"),
                                  QStringLiteral("3")));

        auto *hub = new ZVRRootViewController();
        auto *nav = new platform::ui::NavigationController(hub);
        platform::ui::Window window;
        window.setRootViewController(nav);
        window.makeKeyAndVisible();
        const int base = int(nav->viewControllers().size());
        platform::NotificationCenter::defaultCenter().post(
            QStringLiteral("StartReadingEvent"),
            QVariantMap{{QStringLiteral("bookID"), QStringLiteral("3")}});
        ZVRReadingViewController *r = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (r = qobject_cast<ZVRReadingViewController *>(nav->topViewController())), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(r->session()->editions()->allParsed(), 30000);

        // Try pages of the first chapter until one needs a spacer; each switch must land with the
        // aligned paragraph at the top of the shown page.
        bool sawSpacer = false;
        for (int page = 1; page < 4 && !sawSpacer; ++page) {
            while (r->session()->currentLang() != 1) {
                r->session()->editions()->segmentAction(1);
                QTRY_VERIFY_WITH_TIMEOUT(r->session()->currentLang() == 1, 10000);
            }
            r->session()->jumpToContent(0);
            for (int i = 0; i < page; ++i)
                r->session()->gotoNextPage();
            const auto shown = r->contentViewController()->page();
            QCOMPARE(shown->pageId, page);
            const auto oldChapter = r->session()->currentBookEdition()->chapters.at(0);
            const auto p =
                ZVRReadingMath::firstParagraphOnPage(oldChapter->paragraphEndDict(), page);
            QVERIFY(p);
            r->session()->editions()->segmentAction(2);
            QTRY_VERIFY_WITH_TIMEOUT(r->session()->currentLang() == 2 &&
                                         r->session()->currentBookEdition()->languageType == 2 &&
                                         r->contentViewController()->page()->chapterId == 0,
                                     10000);
            if (r->session()->editions()->changeChapterOffset() > 0)
                QTRY_VERIFY_WITH_TIMEOUT(r->session()->editions()->changeEditionTimes() == 1,
                                         10000);
            const auto landed = r->contentViewController()->page();
            const auto chapter = r->session()->currentBookEdition()->chapters.at(0);
            std::shared_ptr<ZVRParagraph> found;
            for (const auto &x : chapter->paragraphArray())
                if (x->paragraphId == *p)
                    found = x;
            QVERIFY(found);
            if (*p == oldChapter->paragraphArray().first()->paragraphId)
                continue;
            QCOMPARE(found->paragraphStartPage, landed->pageId);
            if (r->session()->editions()->changeEditionTimes() == 1) {
                sawSpacer = true;
                QVERIFY2(qAbs(found->paragraphStartOffset - double(landed->pageOffsetH)) < 1.0,
                         qPrintable(QStringLiteral("paragraph %1 at %2, page top %3")
                                        .arg(*p)
                                        .arg(found->paragraphStartOffset)
                                        .arg(landed->pageOffsetH)));
            }
        }
        QVERIFY(sawSpacer);
        r->session()->backAction();
        QTRY_COMPARE(nav->viewControllers().size(), base);
        delete nav;
    }

    // The bookmark button of the bottom bar, pressed after a tap showed the bars: the page's
    // bookmark goes into the store, both marks show, they follow page turns, and a second press
    // removes it.
    void bookmarkButton_data() {
        QTest::addColumn<int>("turns"); // pages turned from the first page
        QTest::addColumn<QString>("account");
        QTest::newRow("first page, nobody signed in") << 0 << "0";
        QTest::newRow("inside the chapter, nobody signed in") << 2 << "0";
        QTest::newRow("signed-in account") << 1 << "57";
    }
    void bookmarkButton() {
        QFETCH(int, turns);
        QFETCH(QString, account);
        auto *r = openSampleBook();
        QVERIFY(r);
        auto &db = ZVRDBAction::sharedDBAction();
        r->session()->readingBook()->bookAccount->accountID = account;
        QVERIFY(toFirstPage(r));
        for (int i = 0; i < turns; ++i)
            QTest::keyClick(r->view(), Qt::Key_Right);
        QTRY_COMPARE(content(r)->page()->pageId, turns);
        QVERIFY(!marked(r));

        QVERIFY(showBars(r));
        auto *bar = r->bottomViewController();
        QVERIFY(bar->canClicked); // the edition on screen is laid out
        press(r, "menuButton4");
        QVERIFY(marked(r));
        const auto stored = db.queryBookmark(0, account, 1);
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored[0]->chapterId, 0);
        QCOMPARE(stored[0]->edition, 1);
        QVERIFY(r->session()->place()->topParagraph());
        QCOMPARE(stored[0]->paragraphId, int(r->session()->place()->topParagraph()->paragraphId));
        QVERIFY(!stored[0]->log.isEmpty());
        // Nobody else sees it.
        QCOMPARE(db.queryBookmark(0, account == "0" ? "57" : "0", 1).size(), 0);
        QCOMPARE(db.queryBookmark(0, account, 2).size(), 0);
        QVERIFY(hideBars(r));

        QTest::keyClick(r->view(), Qt::Key_Right);
        QTRY_COMPARE(content(r)->page()->pageId, turns + 1);
        QVERIFY(!marked(r));
        QTest::keyClick(r->view(), Qt::Key_Left);
        QTRY_COMPARE(content(r)->page()->pageId, turns);
        QVERIFY(marked(r));

        QVERIFY(showBars(r));
        press(r, "menuButton4");
        QVERIFY(!marked(r));
        QCOMPARE(db.queryBookmark(0, account, 1).size(), 0);
        QVERIFY(hideBars(r));
        r->session()->readingBook()->bookAccount->accountID = QStringLiteral("0");
    }

    // A bookmark that lies on the page but belongs to a later paragraph than the top one (made
    // with another layout): the page shows it marked, and the button removes that bookmark.
    void removingTakesTheBookmarkThatMarksThePage() {
        auto *r = openSampleBook();
        QVERIFY(r);
        auto &db = ZVRDBAction::sharedDBAction();
        QVERIFY(toFirstPage(r));
        QTest::keyClick(r->view(), Qt::Key_Right);
        QTRY_COMPARE(content(r)->page()->pageId, 1);
        const auto page = content(r)->page();
        r->session()->place()->makeSureTopParagraph();
        const int top = int(r->session()->place()->topParagraph()->paragraphId);
        const double h = double(platform::Screen::pageHeight());
        std::shared_ptr<ZVRParagraph> later;
        for (const auto &p : r->session()->currentBookEdition()->chapters.at(0)->paragraphArray())
            if (p->paragraphId > top && p->paragraphStartOffset > page->pageOffsetH + 1 &&
                p->paragraphStartOffset < page->pageOffsetH + h - 1) {
                later = p;
                break;
            }
        QVERIFY(later);
        QVERIFY(ZVRBookmarkLogic::addBookmark(ZVRBookmarkLogic::makeBookmark(
            0, QStringLiteral("0"), 1, 0, *later, later->paragraphStartOffset, 1, 0.0f,
            QStringLiteral("later paragraph"))));
        r->session()->setBookMarkStatus(0);
        QVERIFY(marked(r));

        QVERIFY(showBars(r));
        press(r, "menuButton4");
        QVERIFY(!marked(r));
        QCOMPARE(db.queryBookmark(0, QStringLiteral("0"), 1).size(), 0);
        QVERIFY(hideBars(r));
        r->session()->setBookMarkStatus(0);
        QVERIFY(!marked(r));
    }

    // The page slider of the bottom bar moves to the last page, "back" returns to the position
    // remembered before, and a second "back" goes to the last page again.
    void sliderAndBackThroughTheBar() {
        auto *r = openSampleBook();
        QVERIFY(r);
        QVERIFY(toFirstPage(r));
        QTest::keyClick(r->view(), Qt::Key_Right);
        QTRY_COMPARE(r->session()->currentIndex(), 1);
        QVERIFY(showBars(r));
        auto *bar = r->bottomViewController();
        const int count = int(r->session()->currentBookEdition()->pageArray.size());
        QCOMPARE(bar->pageLabel->text(), QStringLiteral("第2页/共%1页").arg(count));
        // "back" returns to the page the slider is opened from (page 2), not the opening page.
        const int remembered = r->session()->currentIndex();
        press(r, "menuButton2");
        auto *slider = named<ZVRSlider>(bar->view(), "slider");
        QCOMPARE(int(slider->value()), 2);
        QCOMPARE(int(slider->maximumValue()), count);
        const QPoint end(slider->width() - 1, slider->height() / 2);
        QTest::mousePress(slider, Qt::LeftButton, {}, end);
        QTest::mouseRelease(slider, Qt::LeftButton, {}, end);
        QCOMPARE(r->session()->currentIndex(), count - 1);
        QTRY_VERIFY(pageSettled(r));
        QCOMPARE(content(r)->page(), r->session()->currentBookEdition()->pageArray.last());
        QCOMPARE(content(r)->pagelabel()->text(), QString::number(count));
        QCOMPARE(bar->pageLabel->text(), QStringLiteral("第%1页/共%1页").arg(count));
        QCOMPARE(bar->currentChapterId, content(r)->page()->chapterId);

        auto *back = named<platform::ui::Button>(bar->view(), "backReadButton");
        QTest::mouseClick(back, Qt::LeftButton);
        QCOMPARE(r->session()->currentIndex(), remembered);
        QTRY_VERIFY(pageSettled(r));
        QCOMPARE(content(r)->page(), r->session()->currentBookEdition()->pageArray.at(remembered));
        QCOMPARE(int(slider->value()), remembered + 1);
        QTest::mouseClick(back, Qt::LeftButton);
        QCOMPARE(r->session()->currentIndex(), count - 1);
        QTRY_VERIFY(pageSettled(r));
        QCOMPARE(content(r)->page(), r->session()->currentBookEdition()->pageArray.last());
        QVERIFY(hideBars(r));
    }

    // Night mode and brightness from the bottom bar reach the reading screen: the content page's
    // labels and the page's body take the night colours and back, and the veil follows the
    // brightness slider (never darker than 0.8).
    void nightModeAndBrightnessThroughTheBar() {
        auto *r = openSampleBook();
        QVERIFY(r);
        QVERIFY(toFirstPage(r));
        QVERIFY(showBars(r));
        press(r, "menuButton1");
        auto *bar = r->bottomViewController();
        auto *sw = named<ZVRSwitchView>(bar->view(), "nightModeSwitch");
        QVERIFY(sw->isVisible());
        auto *web = content(r)->theWebView();
        const QString bodyColour =
            QStringLiteral("getComputedStyle(document.body).backgroundColor");
        for (bool night : {true, false}) {
            QTest::mouseClick(sw, Qt::LeftButton);
            QCOMPARE(platform::UserDefaults::standard().boolForKey(QStringLiteral("nightMode")),
                     night);
            const QColor text = night ? QColor(0x8d, 0x8d, 0x8d) : QColor(165, 151, 140);
            QCOMPARE(content(r)->pagelabel()->textColor(), text);
            QCOMPARE(content(r)->titlelabel()->textColor(), text);
            QCOMPARE(zvrtest::runScript(*web, bodyColour).toString(),
                     night ? QStringLiteral("rgb(38, 38, 38)")
                           : QStringLiteral("rgb(246, 242, 230)"));
        }

        auto *slider = named<ZVRSlider>(bar->view(), "nightModeSlider");
        auto *veil = r->nightModeView();
        for (const auto &[x, expected] : {std::pair{0, 0.8}, std::pair{-1, 0.0}}) {
            const QPoint at(x < 0 ? slider->width() - 1 : 0, slider->height() / 2);
            QTest::mousePress(slider, Qt::LeftButton, {}, at);
            QTest::mouseRelease(slider, Qt::LeftButton, {}, at);
            QVERIFY2(qAbs(platform::ui::alpha(veil) - expected) < 1e-3,
                     qPrintable(QString::number(platform::ui::alpha(veil))));
            QVERIFY(qAbs(platform::UserDefaults::standard().doubleForKey("brightness") -
                         (1.0 - expected)) < 1e-3);
        }
        QVERIFY(hideBars(r));
    }

    // A font size chosen on the bottom bar: the hub stores it, reopens the book and shows a page
    // holding the paragraph that was at the top of the page before.
    void fontSizeFromTheBarReopensAtTheParagraph() {
        auto *r = openSampleBook();
        QVERIFY(r);
        QVERIFY(toFirstPage(r));
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(r->view(), Qt::Key_Right);
        QTRY_COMPARE(r->session()->currentIndex(), 3);
        QVERIFY(showBars(r));
        press(r, "menuButton3");
        const int before = ZVRCommon::fontSizeOfCurrentAccount();
        const char *button = before == 20 ? "fontButton1" : "fontButton3";
        const int chosen = before == 20 ? 16 : 20;
        QPointer<ZVRReadingViewController> first = r;
        press(r, button);
        QCOMPARE(ZVRDBAction::sharedDBAction().queryAccountByAccountID("0")->fontSize, chosen);
        const auto saved = ZVRDBAction::sharedDBAction().queryBookState(0, "0");
        QVERIFY(saved);
        QTRY_VERIFY_WITH_TIMEOUT(reading() && reading() != first, 30000);
        QTRY_VERIFY(!first);
        auto *again = reading();
        QTRY_VERIFY_WITH_TIMEOUT(pageSettled(again), 15000);
        QCOMPARE(again->session()->readingBook()->bookAccount->fontSize, chosen);
        const auto page = content(again)->page();
        const auto chapter = again->session()->currentBookEdition()->chapters.at(page->chapterId);
        std::shared_ptr<ZVRParagraph> top;
        for (const auto &p : chapter->paragraphArray())
            if (p->paragraphId == saved->paragraphNo)
                top = p;
        QVERIFY(top);
        const double h = double(platform::Screen::pageHeight());
        QVERIFY2(top->paragraphStartOffset < page->pageOffsetH + h &&
                     top->paragraphEndOffset > page->pageOffsetH,
                 qPrintable(QStringLiteral("paragraph %1 (%2..%3) not on the page at %4")
                                .arg(top->paragraphId)
                                .arg(top->paragraphStartOffset)
                                .arg(top->paragraphEndOffset)
                                .arg(page->pageOffsetH)));
        QTRY_VERIFY_WITH_TIMEOUT(again->session()->editions()->allParsed(), 60000);
    }

    // Font sizes changed on the bar and changed back come back to the page that shows the line
    // that was at its top. The Chinese sample's fourth page at 18 points starts 102 of the 154
    // points into a paragraph (from 1302 to 1456); at 20 points that paragraph starts at the top
    // of the fourth page, and at 16 points it lies within the third.
    void fontRoundTripReturnsToThePage_data() {
        QTest::addColumn<int>("there"); // the font button: 1 small, 3 large
        QTest::newRow("large and back") << 3;
        QTest::newRow("small and back") << 1;
    }
    void fontRoundTripReturnsToThePage() {
        QFETCH(int, there);
        auto *r = openSampleBook();
        QVERIFY(r);
        if (ZVRCommon::fontSizeOfCurrentAccount() != 18)
            QVERIFY((r = chooseFontSize(r, 2)));
        QVERIFY(toFirstPage(r));
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(r->view(), Qt::Key_Right);
        QTRY_COMPARE(r->session()->currentIndex(), 3);
        QTRY_VERIFY(pageSettled(r));
        // The line at the top: where the page top lies in the first paragraph ending on it.
        const auto page = content(r)->page();
        const auto chapter = r->session()->currentBookEdition()->chapters.at(page->chapterId);
        const auto id =
            ZVRReadingMath::firstParagraphOnPage(chapter->paragraphEndDict(), page->pageId);
        QVERIFY(id);
        std::shared_ptr<ZVRParagraph> top;
        for (const auto &p : chapter->paragraphArray())
            if (p->paragraphId == *id)
                top = p;
        QVERIFY(top);
        QVERIFY(top->paragraphStartOffset < page->pageOffsetH); // it starts on the page before
        const float share = ZVRReadingMath::paragraphSchedule(
            page->pageOffsetH, top->paragraphStartOffset, top->paragraphEndOffset);
        const auto showsTheLine = [&](ZVRReadingViewController *shown) {
            const auto at = content(shown)->page();
            for (const auto &p : shown->session()
                                     ->currentBookEdition()
                                     ->chapters.at(at->chapterId)
                                     ->paragraphArray())
                if (p->paragraphId == *id)
                    return ZVRReadingMath::pageHoldsParagraphPoint(
                        at->pageOffsetH, platform::Screen::pageHeight(), p->paragraphStartOffset,
                        p->paragraphEndOffset, share);
            return false;
        };
        for (const int tag : {there, 2}) {
            QVERIFY((r = chooseFontSize(r, tag)));
            QCOMPARE(ZVRCommon::fontSizeOfCurrentAccount(), 14 + 2 * tag);
            QVERIFY2(showsTheLine(r), qPrintable(QStringLiteral("page %1 at %2 points")
                                                     .arg(r->session()->currentIndex() + 1)
                                                     .arg(14 + 2 * tag)));
        }
        QCOMPARE(r->session()->currentIndex(), 3);
        QCOMPARE(content(r)->page()->pageId, 3);
        QCOMPARE(content(r)->pagelabel()->text(), QStringLiteral("4"));
    }
};

QTEST_MAIN(TestReadingWeb)
#include "tst_readingweb.moc"
