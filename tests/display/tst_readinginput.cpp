// The reading screen's selections, drawer and keyboard as a person meets them on a real X display
// (the virtual X server of tst_display.cpp, real input from xdotool, captures of the display):
// a book read before opens from the shelf and its arrow keys turn pages at once; whatever the
// selection menu's item, the passage is no longer selected when its screen closes, and Escape
// lets go of a selection; "目录" opens and closes the drawer, which follows night mode; the
// search screen covers the whole window, and after an edition switch its rows name pages by the
// numbers under them. Captures go to "display-captures/" as "input-*.png".

#include "Logic/Reading/ZVRReadingSession.h"
#include "Logic/Reading/ZVRSearchReadingModel.h"
#include "Logic/Reading/ZVRSearchResultsModel.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRBookEdition.h"
#include "Models/ZVRPage.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Screen.h"
#include "Platform/UserDefaults.h"
#include "Platform/ui/Animation.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/EditMenu.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/ProgressHUD.h"
#include "Platform/ui/ReferenceLibraryViewController.h"
#include "Platform/ui/SearchBar.h"
#include "Platform/ui/TableView.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/TextView.h"
#include "Platform/ui/Window.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVRFileManager.h"
#include "Views/Bookshelf/ZVRBookshelfItemView.h"
#include "Views/Bookshelf/ZVRBookshelfViewController.h"
#include "Views/Common/ZVRNavigationBar.h"
#include "Views/Reading/ZVRBottomViewController.h"
#include "Views/Reading/ZVRContentViewController.h"
#include "Views/Reading/ZVRNoteViewController.h"
#include "Views/Reading/ZVRNotesView.h"
#include "Views/Reading/ZVRReadingOverlays.h"
#include "Views/Reading/ZVRReadingViewController.h"
#include "Views/Reading/ZVRWebView.h"
#include "Views/Reading/searching/ZVRSearchReadingViewController.h"
#include "Views/Reading/searching/ZVRSearchResultsViewController.h"
#include "Views/Setting/ZVRWeiboViewController.h"
#include "ZVRAppDelegate.h"
#include "ZVRRootViewController.h"

#include "support/WebTestUtil.h"

#include "ReaderSuite.h"
#include "SwitchBook.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

namespace {

using namespace zvrdisplay;

// Light pixels (a white or cream background).
bool isLight(QRgb c) {
    return qGray(c) > 200;
}

} // namespace

class TestReadingInput : public ReaderSuite {
    Q_OBJECT
public:
    explicit TestReadingInput(bool haveDisplay) : ReaderSuite(haveDisplay) {}

private:
    int selectedPixels(const QString &name) {
        return countPixels(shot(name), pageRect(), isSelected);
    }
    bool pageSelectionGone() const { return page()->selectedText().isEmpty(); }
    QString selectByDrag(const QString &word, int length) {
        return ReaderSuite::selectByDrag(word, length, false);
    }
    // A double click on `word`; the menu opens beside it. The text selected.
    QString selectWord(const QString &word) {
        const QPoint w = wordOnPage(word);
        if (w.x() < 0 ||
            !xdo(pointerTo(w) + QStringList{"click", "--repeat", "2", "--delay", "80", "1"}))
            return {};
        return selectionOnceTheMenuShows();
    }
    // The arrow keys reach the page: Right turns forward, Left back.
    bool arrowsTurnPages() {
        ZVRReadingSession *s = session();
        const int index = s->currentIndex();
        return key(QStringLiteral("Right")) &&
               zvrtest::waitUntil([&] { return s->currentIndex() == index + 1 && settled(); },
                                  10000) &&
               key(QStringLiteral("Left")) &&
               zvrtest::waitUntil([&] { return s->currentIndex() == index && settled(); }, 10000);
    }
    // The drawer's area on the screen, above its tabs.
    QRect drawerRect() {
        QWidget *drawer =
            reading()->bottomViewController()->view()->findChild<QWidget *>("contentView");
        return QRect(onScreen(drawer, QPoint(0, 0)), drawer->size() - QSize(0, 30));
    }

private slots:
    void initTestCase() {
        if (const QString missing = prepareDisplay(QStringLiteral("input-")); !missing.isEmpty())
            QSKIP(qPrintable(missing));

        makeFolder(true);
        // A book read before: no first-read guide over the page.
        platform::UserDefaults::standard().setObject(QStringLiteral("firstRead"),
                                                     QStringLiteral("Yes"));
        QVERIFY(startService(false));
        QVERIFY(runProgram());
    }
    void cleanup() { clearTheReadingScreen(); }
    void cleanupTestCase() { stopProgram(); }

    // Opened from the shelf (no guide over it), the page takes the keyboard: the arrow keys turn
    // pages with no click on the page first.
    void arrowKeysTurnPagesAsSoonAsTheBookShows() {
        QVERIFY(openFromShelf(0));
        QVERIFY(!reading()->btnRead());
        QVERIFY(zvrtest::waitUntil([this] { return session()->editions()->allParsed(); }, 60000));
        const int index = session()->currentIndex();
        const QImage before = shot(QStringLiteral("opened"));
        QVERIFY(key(QStringLiteral("Right")));
        QVERIFY2(zvrtest::waitUntil(
                     [&] { return session()->currentIndex() == index + 1 && settled(); }, 10000),
                 "the arrow key did not turn the page");
        QVERIFY(zvrtest::waitUntil(
            [&] { return differingPixels(before, shot("turned-by-key"), pageRect()) > 500; },
            5000));
        QVERIFY(key(QStringLiteral("Left")));
        QVERIFY(zvrtest::waitUntil([&] { return session()->currentIndex() == index && settled(); },
                                   10000));
    }

    // Right after a chapter jump from the drawer or an edition switch the page starts loading
    // the new chapter; a tap on the page or a key given at once, while the bars and the drawer
    // still slide away, is not lost: Return and a tap in the page's middle bring the bars,
    // Right and a tap on its right turn to the next page.
    void inputRightAfterAReload_data() {
        QTest::addColumn<QString>("reload");
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("turns"); // the input turns the page, else it brings the bars
        for (const char *reload : {"drawer jump", "edition switch"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, Right").arg(reload)))
                << QString::fromLatin1(reload) << QStringLiteral("Right") << true;
            QTest::newRow(qPrintable(QStringLiteral("%1, Return").arg(reload)))
                << QString::fromLatin1(reload) << QStringLiteral("Return") << false;
            QTest::newRow(qPrintable(QStringLiteral("%1, a tap on the right").arg(reload)))
                << QString::fromLatin1(reload) << QStringLiteral("tap 300") << true;
        }
        // The drawer slides over the page's middle as it closes: only after the switch.
        QTest::newRow("edition switch, a tap in the middle")
            << QStringLiteral("edition switch") << QStringLiteral("tap 160") << false;
    }
    void inputRightAfterAReload() {
        QFETCH(QString, reload);
        QFETCH(QString, input);
        QFETCH(bool, turns);
        ZVRReadingSession *s = session();
        ZVRWebView *web = page();
        QVERIFY(settled() && s->menuHidden());
        QVERIFY(showBars());
        QSignalSpy started(web, &platform::WebView::pageLoadStarted);
        QSignalSpy ready(web, &ZVRWebView::pageReady);
        const int chapter = s->page()->chapterId;
        const int language = s->currentLang();
        if (reload == QLatin1String("drawer jump")) {
            auto *bar = reading()->bottomViewController();
            QVERIFY(clickWidget(barButton(0)));
            QVERIFY(zvrtest::waitUntil([&] { return bar->pushedAside() && noAnimation(); }, 5000));
            auto *row = bar->tableView->cellForRowAtIndexPath(
                platform::ui::IndexPath::forRow(chapter == 1 ? 2 : 1, 0));
            QVERIFY(row);
            QVERIFY(clickWidget(row));
        } else {
            // "English" or "中文" in the top bar.
            QVERIFY(clickAt(onScreen(reading()->topView(), QPoint(language == 1 ? 190 : 130, 22))));
        }
        // The new chapter starts loading: the input goes at once.
        QVERIFY(zvrtest::waitUntil([&] { return !started.isEmpty(); }, 60000));
        QVERIFY(s->page()->chapterId != chapter || s->currentLang() != language);
        QVERIFY(s->menuHidden());
        const int index = s->currentIndex();
        const bool early = ready.isEmpty();
        if (input.startsWith(QLatin1String("tap")))
            QVERIFY(
                clickAt(onScreen(reading()->view(), QPoint(input.section(u' ', 1).toInt(), 300))));
        else
            QVERIFY(key(input));
        if (turns)
            QVERIFY2(zvrtest::waitUntil([&] { return s->currentIndex() == index + 1 && settled(); },
                                        20000),
                     "the input given as the page loaded did not turn it");
        else
            QVERIFY2(zvrtest::waitUntil([&] { return !s->menuHidden() && noAnimation(); }, 20000),
                     "the input given as the page loaded did not bring the bars");
        QVERIFY(zvrtest::waitUntil([&] { return !ready.isEmpty() && settled(); }, 20000));
        QCOMPARE(web->page(), s->page());
        qInfo("given %s the page was set up", early ? "before" : "after");
        shot(QStringLiteral("right-after-%1-%2")
                 .arg(reload.section(u' ', 1), QString(input).replace(u' ', u'-').toLower()));
    }

    // A message over the page takes no tap (the one that the whole book is laid out comes on
    // its own, often right after a chapter shows): on the first page Left says it is the
    // first, and a tap given while it says so goes to the page under the words.
    void aTapWhileAMessageShows() {
        ZVRReadingSession *s = session();
        QVERIFY(jumpToChapter(0));
        QCOMPARE(s->currentIndex(), 0);
        QVERIFY(key(QStringLiteral("Left")));
        QPointer<platform::ui::ProgressHUD> message;
        QVERIFY(zvrtest::waitUntil(
            [&] {
                for (auto *hud : platform::ui::ProgressHUD::allHUDsForView(nav()->view()))
                    if (hud->isVisible() && hud->labelText() == QStringLiteral("您已翻到第一页"))
                        message = hud;
                return message != nullptr;
            },
            kEventBound));
        QVERIFY(s->menuHidden());
        QVERIFY(clickAt(onScreen(reading()->view(), QPoint(160, 300))));
        QVERIFY2(zvrtest::waitUntil([&] { return !s->menuHidden() && noAnimation(); }, kEventBound),
                 "the words over the page took the tap");
        qInfo("the tap came %s the words went", message ? "before" : "after");
        shot(QStringLiteral("tapped-under-a-message"));
        QVERIFY(hideBars());
    }

    // "目录" opens the drawer and closes it again, every time; the bars stay. By night the
    // drawer and each of its lists are dark, by day light.
    void contentsButtonOpensAndClosesTheDrawer() {
        auto *bar = reading()->bottomViewController();
        QWidget *pageView = page();
        const QRectF inPlace = reading()->settedWebViewFrame();
        QVERIFY(showBars());
        for (int round = 0; round < 2; ++round) {
            QVERIFY(clickWidget(barButton(0)));
            QVERIFY(zvrtest::waitUntil([&] { return bar->pushedAside() && noAnimation(); }, 5000));
            QCOMPARE(platform::ui::frame(pageView).x(), inPlace.x() + 284);
            shot(QStringLiteral("drawer-open"));
            QVERIFY(clickWidget(barButton(0)));
            QVERIFY2(zvrtest::waitUntil([&] { return !bar->pushedAside() && noAnimation(); }, 5000),
                     "目录 pressed again left the drawer open");
            QCOMPARE(platform::ui::frame(pageView), inPlace);
            QVERIFY(!session()->menuHidden());
            const QImage closed = shot(QStringLiteral("drawer-closed"));
            QVERIFY2(countPixels(closed, pageRect().intersected(QRect(0, 50, 320, 400)), isText) >
                         1000,
                     "the page is not back under the bars");
        }

        // By night: dark on every tab, its text readable; the switch pressed twice.
        for (const bool night : {true, false, true}) {
            QVERIFY(setNightMode(night));
            QVERIFY(clickWidget(barButton(0)));
            QVERIFY(zvrtest::waitUntil([&] { return bar->pushedAside() && noAnimation(); }, 5000));
            for (const char *tab : {"contentsBtn", "bookMarkBtn", "noteBtn"}) {
                QVERIFY(clickWidget(bar->view()->findChild<QWidget *>(tab)));
                QCoreApplication::processEvents();
                const QImage img =
                    shot(QStringLiteral("drawer-%1-%2").arg(night ? "night" : "day", tab));
                const QRect area = drawerRect();
                const int light = countPixels(img, area, isLight);
                const int all = area.width() * area.height();
                if (night)
                    QVERIFY2(
                        light < all / 50,
                        qPrintable(
                            QStringLiteral("%1: %2 of %3 light").arg(tab).arg(light).arg(all)));
                else
                    QVERIFY2(
                        light > all * 8 / 10,
                        qPrintable(
                            QStringLiteral("%1: %2 of %3 light").arg(tab).arg(light).arg(all)));
            }
            // The contents are drawn on it, readable either way.
            QVERIFY(clickWidget(bar->view()->findChild<QWidget *>("contentsBtn")));
            const QImage img = shot(QStringLiteral("drawer-contents"));
            const QRect rows = drawerRect().intersected(QRect(0, 100, 284, 150));
            QVERIFY2(countPixels(
                         img, rows,
                         [night](QRgb c) { return night ? qGray(c) > 80 : qGray(c) < 150; }) > 100,
                     "no contents on the drawer");
            QVERIFY(clickWidget(barButton(0)));
            QVERIFY(zvrtest::waitUntil([&] { return !bar->pushedAside() && noAnimation(); }, 5000));
        }
        QVERIFY(setNightMode(false));
        QVERIFY(hideBars());
    }

    // Whichever item of the selection menu is chosen, the passage is no longer selected when its
    // screen closes, and the arrow keys turn pages again.
    void theSelectionGoesAfterEveryMenuAction_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("close"); // how the screen is left
        // A word of the first page, each row its own (a word under a note's underline would
        // open the note instead): the word itself for "查词", a passage from it for the others.
        QTest::addColumn<QString>("word");
        const auto row = [](const char *tag, const QString &item, const QString &close,
                            const QString &word) { QTest::newRow(tag) << item << close << word; };
        row("note, done", "笔记", "button", "keeper");
        row("look-up, done", "查词", "button", "island");
        row("look-up, escape", "查词", "Escape", "waves");
        row("share, back", "分享", "button", "evening");
        row("search, cancel", "搜索", "button", "islanders");
        row("search, escape", "搜索", "Escape", "remote");
    }
    void theSelectionGoesAfterEveryMenuAction() {
        QFETCH(QString, item);
        QFETCH(QString, close);
        QFETCH(QString, word);
        const QString name =
            QString::fromLatin1(QTest::currentDataTag()).remove(u',').replace(u' ', u'-');
        ZVRReadingSession *s = session();
        if (s->currentLang() != 2) {
            // In English, where the menu has "查词".
            QVERIFY(showBars());
            QVERIFY(clickAt(onScreen(reading()->topView(), QPoint(190, 22))));
            QVERIFY(zvrtest::waitUntil(
                [&] { return s->currentBookEdition()->languageType == 2 && settled(); }, 10000));
            QVERIFY(zvrtest::waitUntil([&] { return s->menuHidden() && settled(); }, 10000));
        }
        QVERIFY(jumpToChapter(0));
        QCOMPARE(s->currentIndex(), 0);
        // A word the dictionary knows (a double click) for "查词"; a passage for the others.
        const QString selected =
            item == QStringLiteral("查词") ? selectWord(word) : selectByDrag(word, 150);
        QVERIFY2(selected.contains(word.left(4)), qPrintable(selected));
        // The page paints the selection a moment after it reports it.
        QVERIFY(zvrtest::waitUntil(
            [&] { return selectedPixels(name + QStringLiteral("-selected")) > 100; }, 5000));
        QVERIFY(chooseInMenu(item));

        if (item == QStringLiteral("笔记")) {
            auto *editor = presented<ZVRNoteViewController>();
            QVERIFY(editor);
            // The note's field has the keys at once.
            QVERIFY(xdo({QStringLiteral("type"), QStringLiteral("kept")}));
            QVERIFY(zvrtest::waitUntil(
                [editor] { return editor->textView()->text() == QLatin1String("kept"); }, 5000));
            QVERIFY(clickWidget(editor->doneButton()));
        } else if (item == QStringLiteral("查词")) {
            auto *dictionary = presented<platform::ui::ReferenceLibraryViewController>();
            QVERIFY(dictionary);
            // The page under the screen does not turn.
            const int index = s->currentIndex();
            KeyWatch arrived;
            QVERIFY(key(QStringLiteral("Right")));
            QVERIFY(arrived.wait(1, kEventBound)); // the key came and was handled: no turn
            QCOMPARE(s->currentIndex(), index);
            if (close == QLatin1String("Escape"))
                QVERIFY(key(QStringLiteral("Escape")));
            else
                QVERIFY(clickWidget(dictionary->doneButton()));
        } else if (item == QStringLiteral("分享")) {
            auto *share = presented<ZVRWeiboViewController>();
            QVERIFY(share);
            auto *navBar = share->view()->findChild<ZVRNavigationBar *>();
            QVERIFY(navBar);
            QVERIFY(clickWidget(navBar->backButton()));
        } else {
            auto *search = presented<ZVRSearchReadingViewController>();
            QVERIFY(search);
            QVERIFY2(search->mySearchBar()->text().contains(word.left(4)),
                     qPrintable(search->mySearchBar()->text()));
            QVERIFY(zvrtest::waitUntil([search] { return !search->model()->waiting(); }, 20000));
            if (close == QLatin1String("Escape"))
                QVERIFY(key(QStringLiteral("Escape")));
            else
                QVERIFY(clickWidget(search->mySearchBar()->cancelButton()));
        }
        QVERIFY(nothingPresented());
        QVERIFY2(zvrtest::waitUntil([this] { return pageSelectionGone(); }, 5000),
                 qPrintable(QStringLiteral("still selected: ") + page()->selectedText()));
        QVERIFY(zvrtest::waitUntil(
            [&] { return selectedPixels(name + QStringLiteral("-after")) == 0; }, 5000));
        if (item == QStringLiteral("笔记")) {
            // The new note's underline is drawn where the selection was.
            QVERIFY(zvrtest::waitUntil(
                [this] {
                    return zvrtest::elementCenter(*page(), QStringLiteral("span.ZVRNote")).x() >= 0;
                },
                5000));
        }
        QVERIFY2(arrowsTurnPages(), "the page did not get the keyboard back");
    }

    // Escape lets go of a selection that has no menu (one made with the keyboard alone).
    void escapeLetsGoOfASelection() {
        QVERIFY(pageSelectionGone());
        QVERIFY(key(QStringLiteral("ctrl+a")));
        QVERIFY(zvrtest::waitUntil([this] { return !pageSelectionGone(); }, 5000));
        shot(QStringLiteral("all-selected"));
        QVERIFY(!platform::ui::EditMenu::shared().isMenuVisible());
        QVERIFY(key(QStringLiteral("Escape")));
        QVERIFY2(zvrtest::waitUntil([this] { return pageSelectionGone(); }, 5000),
                 "Escape left the selection");
        QVERIFY(zvrtest::waitUntil(
            [this] { return selectedPixels(QStringLiteral("escape-cleared")) == 0; }, 5000));
        // Pressed again, with nothing selected, it changes nothing.
        const int index = session()->currentIndex();
        QVERIFY(key(QStringLiteral("Escape")));
        QVERIFY(arrowsTurnPages());
        QCOMPARE(session()->currentIndex(), index);
    }

    // The search screen from the top bar covers the whole window (no strip of the top bar over
    // it), takes the typed text at once and leaves with Escape.
    void searchScreenCoversTheWindow() {
        QVERIFY(showBars());
        QVERIFY(clickWidget(reading()->topView()->findChild<QWidget *>("searchButton")));
        auto *search = presented<ZVRSearchReadingViewController>();
        QVERIFY(search);
        QCOMPARE(search->view()->mapTo(search->view()->window(), QPoint(0, 0)), QPoint(0, 0));
        QCOMPARE(search->view()->height(), platform::Screen::height());
        const QImage img = shot(QStringLiteral("search-screen"));
        // The top bar is dark brown; the search bar over it is light.
        const QRect top(0, 0, 320, 44);
        QVERIFY2(countPixels(img, top, [](QRgb c) { return qGray(c) < 60; }) < 200,
                 "the top bar shows above the search screen");
        QVERIFY(xdo({QStringLiteral("type"), QStringLiteral("keeper")}));
        QVERIFY(key(QStringLiteral("Return")));
        QVERIFY(zvrtest::waitUntil(
            [search] {
                return !search->model()->waiting() && search->model()->results()->rowCount() > 0;
            },
            20000));
        shot(QStringLiteral("search-typed"));
        QVERIFY(key(QStringLiteral("Escape")));
        QVERIFY(nothingPresented());
        QVERIFY(hideBars());
        QVERIFY(arrowsTurnPages());
    }

    // After a switch to English on the second page, which lays chapter 1 out again with a
    // spacer (a page more than the book's own English layout), a search's rows name their pages
    // by the number under the page: each row of "two" (chapter 2, whose pages the copy lists one
    // place further on than the book's own edition numbers them) says the number its page shows
    // once chosen, under the page and in the bottom bar.
    void searchRowsNumberPagesAsTheReaderDoesAfterASwitch() {
        // The book downloaded beside the sample book, and the shelf told.
        auto &db = ZVRDBAction::sharedDBAction();
        ZVRBook book;
        book.bookId = db.getMaxBookID() + 1;
        book.bookServerId = 900 + book.bookId;
        book.bookType = 1;
        book.bookChineseTitle = QStringLiteral("灯");
        book.bookEnglishTitle = QStringLiteral("Lamp");
        QVERIFY(db.saveBook(book));
        QVERIFY(switchBook().writeBook(ZVRFileManager::getBookSavePath(book.bookId) +
                                           QStringLiteral("/%1.zip").arg(book.bookId),
                                       QString::number(book.bookId)));
        QVERIFY(db.updateBookDownloadState(book.bookId, 4));
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("RefreshBook"));
        if (reading()) { // the sample book left by "返回"
            QVERIFY(showBars());
            QVERIFY(clickAt(onScreen(reading()->topView(), QPoint(28, 22))));
            QVERIFY(zvrtest::waitUntil([this] { return !reading() && noAnimation(); }, 5000));
        }
        QVERIFY(openFromShelf(book.bookId));
        ZVRReadingSession *s = session();
        QVERIFY(zvrtest::waitUntil([s] { return s->editions()->allParsed(); }, 60000));

        // The second page, and "English" on the top bar.
        QVERIFY(key(QStringLiteral("Right")));
        QVERIFY(zvrtest::waitUntil([&] { return s->currentIndex() == 1 && settled(); }, 10000));
        QVERIFY(showBars());
        QVERIFY(clickAt(onScreen(reading()->topView(), QPoint(190, 22))));
        QVERIFY(zvrtest::waitUntil(
            [&] {
                return s->currentLang() == 2 && s->currentBookEdition()->spacedChapterIndex == 0 &&
                       settled() && s->menuHidden();
            },
            20000));
        shot(QStringLiteral("switched-spaced"));
        // The copy lists more pages than the book's own English edition numbers.
        const auto own = s->readingBook()->englishBookEdition;
        QVERIFY(s->currentBookEdition()->pageArray.size() > own->pageArray.size());

        for (int row = 0; row < 2; ++row) {
            const QString name = QStringLiteral("row-%1").arg(row + 1);
            // "two" searched from the top bar's search button.
            QVERIFY(showBars());
            QVERIFY(clickWidget(reading()->topView()->findChild<QWidget *>("searchButton")));
            auto *search = presented<ZVRSearchReadingViewController>();
            QVERIFY(search);
            QVERIFY(key(QStringLiteral("ctrl+a")));
            QVERIFY(xdo({QStringLiteral("type"), QStringLiteral("two")}));
            QVERIFY(key(QStringLiteral("Return")));
            QVERIFY(zvrtest::waitUntil(
                [search] { return !search->model()->waiting() && noAnimation(); }, 30000));
            auto *table = search->resultsViewController()->resultsTableView();
            QCOMPARE(table->numberOfRowsInSection(0), 2);
            auto *cell = table->cellForRowAtIndexPath(platform::ui::IndexPath::forRow(row, 0));
            QVERIFY(cell && cell->isVisible());
            auto *label = qobject_cast<platform::ui::Label *>(platform::ui::viewWithTag(
                cell->contentView(), ZVRSearchResultsViewController::kPageLabelTag));
            QVERIFY(label);
            const QString said = label->text();
            shot(QStringLiteral("search-") + name);

            // Chosen: its page in chapter 2, under the number the row said.
            QVERIFY(clickWidget(cell));
            QVERIFY(zvrtest::waitUntil(
                [&] {
                    return !reading()->presentedViewController() && settled() && s->menuHidden();
                },
                10000));
            QCOMPARE(s->page()->chapterId, 1);
            const QString paragraph = QStringLiteral("paragraph %1.").arg(row + 1);
            QVERIFY2(zvrtest::waitUntil([&] { return wordOnPage(paragraph).x() >= 0; }, 10000),
                     qPrintable(paragraph + QStringLiteral(" is not on the page")));
            const QString number = content(reading())->pageLabelText();
            QCOMPARE(said, QStringLiteral("page ") + number);
            // A number other than the page's place in the copy's list.
            QVERIFY(number != QString::number(s->currentIndex() + 1));
            shot(QStringLiteral("chosen-") + name);
            // The page slider's panel (页码) says it too.
            QVERIFY(showBars());
            auto *bar = reading()->bottomViewController();
            QVERIFY(clickWidget(barButton(2)));
            QVERIFY(zvrtest::waitUntil(
                [&] { return bar->openPanelTag() == 2 && bar->pageLabel->isVisible(); }, 5000));
            shot(QStringLiteral("chosen-panel-") + name);
            QVERIFY2(bar->pageLabel->text().startsWith(QStringLiteral("第%1页/").arg(number)),
                     qPrintable(bar->pageLabel->text()));
            QVERIFY(clickWidget(barButton(2)));
            QVERIFY(zvrtest::waitUntil([&] { return bar->openPanelTag() == -1; }, 5000));
            QVERIFY(hideBars());
        }
    }
};

int runReadingInputTests(bool haveDisplay, int argc, char *argv[]) {
    TestReadingInput test(haveDisplay);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_readinginput.moc"
