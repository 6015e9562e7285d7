// Roads of the reader that used to end badly, walked on a real X display (a virtual X server of
// its own, real input from xdotool, captures of the display): "返回" over a typed note or review
// asks before throwing it away; the end-of-book card is reached, pressed and closed with the
// keys; no key slides the chapter sideways, with the bars or the card shown; every panel button
// of the bottom bar closes what it opened; and by night every screen the reader opens follows
// the reading colours, the contents' current chapter readable on the drawer; the page comes back
// when the engine's process that draws it is killed. Captures go to
// "display-captures/" as "roads-*.png".

#include "Logic/Reading/ZVRNoteEditorModel.h"
#include "Logic/Reading/ZVRReadingEditions.h"
#include "Logic/Reading/ZVRReadingSession.h"
#include "Logic/Reading/ZVRReviewModel.h"
#include "Logic/Reading/ZVRSearchReadingModel.h"
#include "Models/ZVRBookEdition.h"
#include "Models/ZVRNote.h"
#include "Models/ZVRPage.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Platform/ui/AlertCenter.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/EditMenu.h"
#include "Platform/ui/KeyboardFocus.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/ReferenceLibraryViewController.h"
#include "Platform/ui/TableView.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/TextView.h"
#include "Platform/ui/Window.h"
#include "Utils/ZVRDBAction.h"
#include "Views/Common/ZVRNavigationBar.h"
#include "Views/Reading/ZVRBottomViewController.h"
#include "Views/Reading/ZVRLastView.h"
#include "Views/Reading/ZVRNoteViewController.h"
#include "Views/Reading/ZVRReactionToBook.h"
#include "Views/Reading/ZVRReadingColors.h"
#include "Views/Reading/ZVRReadingOverlays.h"
#include "Views/Reading/ZVRReadingViewController.h"
#include "Views/Reading/ZVRReviewViewController.h"
#include "Views/Reading/ZVRSlider.h"
#include "Views/Reading/ZVRSwitchView.h"
#include "Views/Reading/ZVRWebView.h"
#include "Views/Reading/searching/ZVRSearchReadingViewController.h"
#include "Views/Setting/ZVRWeiboViewController.h"
#include "Views/Store/Tabbar/ALTabBarController.h"
#include "Views/Store/ZVRBookDetailViewController.h"
#include "Views/Store/ZVRRecommendViewController.h"
#include "Views/Store/ZVRSubRecommendImageview.h"
#include "ZVRAppDelegate.h"
#include "ZVRRootViewController.h"

#include "support/WebTestUtil.h"

#include "ReaderSuite.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>

#include <cmath>
#include <csignal>

namespace {

using namespace zvrdisplay;
using platform::ui::KeyboardFocus;

// The keyboard outline's blue.
bool isMarkBlue(QRgb c) {
    return qBlue(c) > 200 && qRed(c) < 60 && qGreen(c) > 90 && qGreen(c) < 160;
}
// Bright pixels: what a screen left white or cream by night shows.
bool isBright(QRgb c) {
    return qGray(c) > 200;
}

// The contrast of two colours as the web's accessibility guidelines reckon it (1 to 21).
double contrast(const QColor &a, const QColor &b) {
    auto luminance = [](const QColor &c) {
        auto channel = [](double v) {
            v /= 255.0;
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
    };
    const double la = luminance(a), lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

} // namespace

class TestReaderRoads : public ReaderSuite {
    Q_OBJECT
public:
    explicit TestReaderRoads(bool haveDisplay) : ReaderSuite(haveDisplay) {}

private:
    QWidget *focused() const { return KeyboardFocus::focusWidgetOf(m_delegate->window()); }
    // The outline shows around `w` on the display.
    bool outlined(QWidget *w, const QString &name) {
        return w && countPixels(shot(name), onScreen(w), isMarkBlue) > 40;
    }
    // The keyboard taken to `w` by Tab, each press waited for (at most once round 30 stops).
    bool tabTo(QWidget *w) {
        for (int i = 0; i < 30 && w; ++i) {
            QWidget *before = focused();
            if (!key(QStringLiteral("Tab")))
                return false;
            zvrtest::waitUntil([&] { return focused() != before; }, 3000);
            if (focused() == w)
                return true;
        }
        return false;
    }
    // The book's first page shown and set up, `word` on it (for at most 10 s).
    bool firstPageShows(const QString &word) {
        return jumpToChapter(0) && session()->currentIndex() == 0 && wordOnPage(word).x() >= 0;
    }
    // A passage dragged over from "灯塔" for `length` points, and the item `item` of its menu:
    // the screen it presents.
    template <typename T> T *fromSelection(const QString &item, int length) {
        if (selectByDrag(QStringLiteral("灯塔"), length, true).isEmpty() || !chooseInMenu(item))
            return nullptr;
        return presented<T>();
    }
    // The question of `message` on the screen, once nothing moves.
    bool asked(const QString &message) {
        auto &alerts = platform::ui::AlertCenter::shared();
        return zvrtest::waitUntil(
            [&] {
                return alerts.topAlert() && alerts.topAlert()->message() == message &&
                       noAnimation();
            },
            10000);
    }
    bool answer(const QString &button) {
        auto *b = alertButton(button);
        return b && clickWidget(b) &&
               zvrtest::waitUntil([] { return platform::ui::AlertCenter::shared().count() == 0; },
                                  5000);
    }
    // Types `text` into `w` after a click on it.
    bool typeInto(QWidget *w, const QString &text) {
        return clickWidget(w) &&
               xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
    }
    // The page's horizontal scroll: which column of its chapter shows.
    int pageScrollX() const {
        return zvrtest::runJson(*page(), QStringLiteral("return window.scrollX;")).toInt(-1);
    }
    // The last page of the book, then one turn past it: the end-of-book card.
    ZVRLastView *endCard() {
        ZVRReadingSession *s = session();
        const int chapters = int(s->currentBookEdition()->chapters.size());
        if (!jumpToChapter(chapters - 1))
            return nullptr;
        const int last = int(s->currentBookEdition()->pageArray.size()) - 1;
        for (int i = 0; i < 20 && s->currentIndex() < last; ++i) {
            const int index = s->currentIndex();
            key(QStringLiteral("Right"));
            zvrtest::waitUntil([&] { return s->currentIndex() == index + 1 && settled(); }, 10000);
        }
        key(QStringLiteral("Right"));
        ZVRLastView *card = nullptr;
        zvrtest::waitUntil(
            [&] {
                card = reading()->overlays()->lastView();
                return card && card->isVisible() && noAnimation();
            },
            5000);
        return card;
    }
    // The part of a capture of `w` that is bright, in thousandths.
    int brightShare(const QImage &img, QWidget *w) {
        const QRect r = onScreen(w).intersected(img.rect());
        return r.isEmpty() ? 1000
                           : int(1000LL * countPixels(img, r, isBright) / (r.width() * r.height()));
    }
    // Reopens the sample book when a step left it (the end card's "返回书架").
    bool reading0() {
        if (reading())
            return true;
        return openFromShelf(0) &&
               zvrtest::waitUntil([this] { return session()->editions()->allParsed(); }, 60000);
    }

private slots:
    void initTestCase() {
        if (const QString missing = prepareDisplay(QStringLiteral("roads-")); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        makeFolder(true);
        // A book read before: no first-read guide over the page.
        platform::UserDefaults::standard().setObject(QStringLiteral("firstRead"),
                                                     QStringLiteral("Yes"));
        QVERIFY(startService(false));
        m_server->addDemoCatalogue(); // the store's books, for the review screen
        QVERIFY(runProgram());
        QVERIFY(openFromShelf(0));
        QVERIFY(zvrtest::waitUntil([this] { return session()->editions()->allParsed(); }, 60000));
    }
    void cleanup() { clearTheReadingScreen(); }
    void cleanupTestCase() { stopProgram(); }

    // A passage selected, "笔记", a note typed, "返回": the editor asks; "取消" keeps it with
    // the text, "放弃" closes it and no note is stored. With nothing typed "返回" leaves at once.
    void backOverATypedNoteAsksFirst() {
        const int notesBefore =
            int(ZVRDBAction::sharedDBAction().selectNotesByBookIDNoteStatus(0, 0, -1, 4).size());
        for (const bool typed : {true, false}) {
            const QString name = typed ? QStringLiteral("typed") : QStringLiteral("empty");
            QVERIFY(firstPageShows(QStringLiteral("灯塔")));
            auto *editor = fromSelection<ZVRNoteViewController>(QStringLiteral("笔记"), 120);
            QVERIFY(editor);
            if (typed) {
                QVERIFY(xdo({QStringLiteral("type"), QStringLiteral("typed by hand")}));
                QVERIFY(zvrtest::waitUntil(
                    [editor] { return editor->textView()->text() == "typed by hand"; }, 5000));
            }
            QVERIFY(clickWidget(editor->backButton()));
            if (!typed) {
                QVERIFY(nothingPresented());
                QCOMPARE(platform::ui::AlertCenter::shared().count(), 0);
                break;
            }
            QVERIFY(asked(ZVRNoteEditorModel::DiscardQuestion));
            shot(QStringLiteral("note-") + name + QStringLiteral("-asked"));
            QVERIFY(answer(QStringLiteral("取消")));
            QCOMPARE(reading()->presentedViewController(), editor);
            QCOMPARE(editor->textView()->text(), QStringLiteral("typed by hand"));
            shot(QStringLiteral("note-kept-after-cancel"));
            QVERIFY(clickWidget(editor->backButton()));
            QVERIFY(asked(ZVRNoteEditorModel::DiscardQuestion));
            QVERIFY(answer(QStringLiteral("放弃")));
            QVERIFY(nothingPresented());
        }
        QCOMPARE(
            int(ZVRDBAction::sharedDBAction().selectNotesByBookIDNoteStatus(0, 0, -1, 4).size()),
            notesBefore);
    }

    // No key slides the chapter sideways: with the bars shown and with the end card, the arrows,
    // Home, End, Up and Down leave the page's column where it is and turn nothing.
    void noKeySlidesTheChapter() {
        ZVRReadingSession *s = session();
        QVERIFY(firstPageShows(QStringLiteral("灯塔")));
        QVERIFY(key(QStringLiteral("Right")));
        QVERIFY(zvrtest::waitUntil([&] { return s->currentIndex() == 1 && settled(); }, 10000));
        const int column = pageScrollX();
        QVERIFY(column > 0);
        QVERIFY(showBars());
        const QImage before = shot(QStringLiteral("keys-bars-before"));
        for (const char *k : {"Right", "Right", "Left", "End", "Home", "Down", "Up", "ctrl+End"})
            QVERIFY(key(QString::fromLatin1(k)));
        QVERIFY(hideBars());
        QCOMPARE(pageScrollX(), column);
        QCOMPARE(s->currentIndex(), 1);
        QVERIFY(showBars());
        QVERIFY2(differingPixels(before, shot(QStringLiteral("keys-bars-after")), pageRect()) < 50,
                 "the page moved under the bars");
        QVERIFY(hideBars());

        ZVRLastView *card = endCard();
        QVERIFY(card);
        const int lastColumn = pageScrollX();
        const int last = s->currentIndex();
        const QImage underCard = shot(QStringLiteral("keys-card-before"));
        for (const char *k : {"Right", "Right", "Left", "End", "Down"})
            QVERIFY(key(QString::fromLatin1(k)));
        QCOMPARE(pageScrollX(), lastColumn);
        QCOMPARE(s->currentIndex(), last);
        QVERIFY2(differingPixels(underCard, shot(QStringLiteral("keys-card-after")), pageRect()) <
                     50,
                 "the page moved under the card");
    }

    // The end-of-book card with the keyboard alone: Tab outlines "读后感", then "返回书架" (the
    // page is no stop); Return on "读后感" opens the reactions, Escape closes them and then the
    // card; Return on "返回书架" leaves the book.
    void theEndCardWithTheKeys() {
        QVERIFY(reading0());
        ZVRLastView *card = endCard();
        QVERIFY(card);
        QVERIFY(!KeyboardFocus::mark());
        QVERIFY(key(QStringLiteral("Tab")));
        QVERIFY(zvrtest::waitUntil([&] { return focused() == card->reactionButton(); }, 5000));
        QVERIFY(outlined(card->reactionButton(), QStringLiteral("card-reaction-outlined")));
        QVERIFY(key(QStringLiteral("Tab")));
        QVERIFY(zvrtest::waitUntil([&] { return focused() == card->backButton(); }, 5000));
        QVERIFY(outlined(card->backButton(), QStringLiteral("card-back-outlined")));
        QVERIFY(key(QStringLiteral("Tab")));
        QVERIFY(zvrtest::waitUntil([&] { return focused() == card->reactionButton(); }, 5000));

        QVERIFY(key(QStringLiteral("Return")));
        ZVRReactionToBook *reactions = reactionsShown();
        QVERIFY(reactions);
        shot(QStringLiteral("card-reactions"));
        QVERIFY(key(QStringLiteral("Escape")));
        QVERIFY(zvrtest::waitUntil([&] { return !reading()->overlays()->reactionView(); }, 5000));
        QVERIFY(card->isVisible());
        QVERIFY(key(QStringLiteral("Escape")));
        QVERIFY(zvrtest::waitUntil([&] { return !reading()->overlays()->lastViewShown(); }, 5000));
        shot(QStringLiteral("card-closed"));
        QVERIFY(session()->recognizersActive());
        // The page has the keys again: Left turns back.
        const int index = session()->currentIndex();
        QVERIFY(key(QStringLiteral("Left")));
        QVERIFY(zvrtest::waitUntil(
            [&] { return session()->currentIndex() == index - 1 && settled(); }, 10000));

        card = endCard();
        QVERIFY(card);
        QVERIFY(key(QStringLiteral("shift+Tab")));
        QVERIFY(zvrtest::waitUntil([&] { return focused() == card->backButton(); }, 5000));
        QVERIFY(key(QStringLiteral("Return")));
        QVERIFY(zvrtest::waitUntil([this] { return !reading() && noAnimation(); }, 10000));
        shot(QStringLiteral("card-left-the-book"));
        QVERIFY(reading0());
    }

    // The engine's process that draws the page ends (kill -9, as a crash of it would): the
    // page's text comes back on the page it showed, and the next turn shows the next page's.
    void thePageComesBackWhenItsProcessEnds() {
        QVERIFY(reading0());
        ZVRReadingSession *s = session();
        QVERIFY(firstPageShows(QStringLiteral("灯塔")));
        QVERIFY(key(QStringLiteral("Right")));
        QVERIFY(zvrtest::waitUntil([&] { return s->currentIndex() == 1 && settled(); }, 10000));
        const int column = pageScrollX();
        // The page's text as the display shows it (bounded: the first frames may lag).
        QImage img;
        auto textShows = [&] {
            img = captureScreen();
            return countPixels(img, pageRect(), isText) > 300;
        };
        QVERIFY(zvrtest::waitUntil(textShows, 10000));
        const QImage before = m_captures.keep(img, QStringLiteral("process-before"));
        // The engine page of the page view (the view's own page() is the book's page shown).
        auto engine = [this] { return static_cast<QWebEngineView *>(page())->page(); };
        const qint64 pid = engine()->renderProcessPid();
        QVERIFY(pid > 0);
        QSignalSpy ready(page(), &ZVRWebView::pageReady);
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        QVERIFY2(ready.wait(kEventBound) || !ready.isEmpty(), "the page was not loaded again");
        QVERIFY(zvrtest::waitUntil([&] { return settled(); }, kEventBound));
        QCOMPARE(s->currentIndex(), 1);
        QCOMPARE(pageScrollX(), column);
        // The same page's text, as it showed before (its first frames may still show the
        // chapter's first column).
        auto sameAsBefore = [&] {
            return textShows() && differingPixels(before, img, pageRect()) < 50;
        };
        QVERIFY2(zvrtest::waitUntil(sameAsBefore, 10000), "the page is blank or another one");
        m_captures.keep(img, QStringLiteral("process-back"));
        QVERIFY(engine()->renderProcessPid() != pid);
        QVERIFY(key(QStringLiteral("Right")));
        QVERIFY(zvrtest::waitUntil([&] { return s->currentIndex() == 2 && settled(); }, 10000));
        QVERIFY2(zvrtest::waitUntil(
                     [&] { return textShows() && differingPixels(before, img, pageRect()) > 500; },
                     10000),
                 "the next page is blank");
        m_captures.keep(img, QStringLiteral("process-next-page"));
    }

    // The page slider moved by keys, Right, Page Down and Left, is one move: its "返回" goes
    // back to the page the panel was opened on, and again to where the keys left it.
    void theSliderBackAfterKeySteps() {
        QVERIFY(reading0());
        ZVRReadingSession *s = session();
        QVERIFY(firstPageShows(QStringLiteral("灯塔")));
        QVERIFY(key(QStringLiteral("Right")));
        QVERIFY(zvrtest::waitUntil([&] { return s->currentIndex() == 1 && settled(); }, 10000));
        QVERIFY(showBars());
        auto *bar = reading()->bottomViewController();
        QVERIFY(clickWidget(barButton(2)));
        QVERIFY(
            zvrtest::waitUntil([&] { return bar->openPanelTag() == 2 && noAnimation(); }, 5000));
        QVERIFY(tabTo(bar->slider));
        const int last = int(bar->slider->maximumValue()) - 1;
        int expected = 1;
        for (const char *k : {"Right", "Next", "Left"}) {
            expected = k[0] == 'R'   ? expected + 1
                       : k[0] == 'N' ? qMin(expected + 10, last)
                                     : expected - 1;
            QVERIFY(key(QString::fromLatin1(k)));
            QVERIFY2(zvrtest::waitUntil([&] { return s->currentIndex() == expected && settled(); },
                                        10000),
                     k);
        }
        shot(QStringLiteral("slider-keys-moved"));
        QVERIFY(clickWidget(bar->backReadButton));
        QVERIFY2(zvrtest::waitUntil([&] { return s->currentIndex() == 1 && settled(); }, 10000),
                 "返回 did not go back to the page the panel was opened on");
        shot(QStringLiteral("slider-back"));
        QVERIFY(clickWidget(bar->backReadButton));
        QVERIFY(
            zvrtest::waitUntil([&] { return s->currentIndex() == expected && settled(); }, 10000));
        QVERIFY(hideBars());
    }

    // Control+A selects the text of the page shown, none of the chapter's other pages; the
    // selection shows on the page.
    void selectAllTakesThePageShown() {
        QVERIFY(reading0());
        ZVRReadingSession *s = session();
        QVERIFY(firstPageShows(QStringLiteral("灯塔")));
        QVERIFY(key(QStringLiteral("Right")));
        QVERIFY(zvrtest::waitUntil([&] { return s->currentIndex() == 1 && settled(); }, 10000));
        QVERIFY(session()->page()->chapterId == 0); // the chapter's second page
        QVERIFY(key(QStringLiteral("ctrl+a")));
        QVERIFY(zvrtest::waitUntil([&] { return !page()->selectedText().isEmpty(); }, 5000));
        const QString selected = page()->selectedText();
        // The second page's own text, and nothing of the first page's.
        QVERIFY2(selected.contains(QStringLiteral("补给船没有来")), qPrintable(selected.left(40)));
        QVERIFY2(!selected.contains(QStringLiteral("在一座安静的小岛尽头")),
                 qPrintable("the first page's text is selected: " + selected.left(40)));
        QImage img;
        QVERIFY(zvrtest::waitUntil(
            [&] {
                img = captureScreen();
                return countPixels(img, pageRect(), isSelected) > 2000;
            },
            5000));
        m_captures.keep(img, QStringLiteral("select-all"));
        QVERIFY(key(QStringLiteral("Escape")));
        QVERIFY(zvrtest::waitUntil([&] { return page()->selectedText().isEmpty(); }, 5000));
    }

    // 亮度, 页码 and 字体 close their panel when pressed again, twice over.
    void panelButtonsCloseTheirPanels() {
        QVERIFY(reading0());
        QVERIFY(showBars());
        auto *bar = reading()->bottomViewController();
        for (int tag : {1, 2, 3}) {
            for (int round = 0; round < 2; ++round) {
                QVERIFY(clickWidget(barButton(tag)));
                QVERIFY(zvrtest::waitUntil([&] { return bar->openPanelTag() == tag; }, 5000));
                shot(QStringLiteral("panel-%1-open").arg(tag));
                QVERIFY(clickWidget(barButton(tag)));
                QVERIFY(zvrtest::waitUntil([&] { return bar->openPanelTag() == -1; }, 5000));
                const QImage closed = shot(QStringLiteral("panel-%1-closed").arg(tag));
                // The strip alone at the bottom: the page shows above it.
                const QRect abovePanel = onScreen(barButton(tag)).translated(0, -60);
                QVERIFY2(countPixels(closed, abovePanel, isText) > 0 ||
                             countPixels(closed, abovePanel, isBright) > abovePanel.width() * 10,
                         "the panel still covers the page");
            }
        }
        QVERIFY(hideBars());
    }

    // A book's detail page, "撰写书评", a review and a title typed, "返回": the screen asks;
    // "取消" keeps both, "放弃" goes back to the detail page.
    void backOverATypedReviewAsksFirst() {
        QVERIFY(reading0());
        QVERIFY(showBars());
        QVERIFY(clickWidget(reading()->topView()->findChild<QWidget *>("backButton")));
        QVERIFY(zvrtest::waitUntil([this] { return !reading() && noAnimation(); }, 10000));
        ALTabBarController *store = openStore();
        QVERIFY(store);
        auto *home = qobject_cast<ZVRRecommendViewController *>(store->selectedViewController());
        QVERIFY(home);
        QVERIFY(zvrtest::waitUntil([home] { return !home->tiles(1).isEmpty(); }, 10000));
        ZVRSubRecommendImageview *tile = home->tiles(1).first();
        QVERIFY(zvrtest::waitUntil([tile] { return !tile->bookimageview()->isLoading(); }, 5000));
        QVERIFY(clickWidget(tile->bookimageview()));
        auto *detail = waitForTop<ZVRBookDetailViewController>();
        QVERIFY(detail);
        QVERIFY(zvrtest::waitUntil(
            [detail] {
                return detail->showBookReviewButton() &&
                       detail->showBookReviewButton()->isVisible() && noAnimation();
            },
            10000));
        // The button ends the page: scrolled into sight first, as a reader scrolls to it.
        auto *table = detail->view()->findChild<platform::ui::TableView *>();
        QVERIFY(table);
        table->setContentOffset(
            QPointF(0, qMax(0.0, table->contentSize().height() - table->height())));
        QVERIFY(zvrtest::waitUntil(
            [&] { return onScreen(detail->showBookReviewButton()).bottom() < 568; }, 5000));
        QVERIFY(clickWidget(detail->showBookReviewButton()));
        auto *review = waitForTop<ZVRReviewViewController>();
        QVERIFY(review);
        const QString text = QStringLiteral("A review typed by hand");
        QVERIFY(typeInto(review->mainBodyText(), text));
        QVERIFY(typeInto(review->titleTextField(), QStringLiteral("Title")));
        QVERIFY(zvrtest::waitUntil(
            [&] {
                return review->mainBodyText()->text() == text &&
                       review->titleTextField()->text() == QLatin1String("Title");
            },
            5000));
        auto *navBar = review->view()->findChild<ZVRNavigationBar *>();
        QVERIFY(navBar);
        QVERIFY(clickWidget(navBar->backButton()));
        QVERIFY(asked(ZVRReviewModel::DiscardQuestion));
        shot(QStringLiteral("review-asked"));
        QVERIFY(answer(QStringLiteral("取消")));
        QCOMPARE(nav()->topViewController(), review);
        QCOMPARE(review->mainBodyText()->text(), text);
        QCOMPARE(review->titleTextField()->text(), QStringLiteral("Title"));
        QVERIFY(clickWidget(navBar->backButton()));
        QVERIFY(asked(ZVRReviewModel::DiscardQuestion));
        QVERIFY(answer(QStringLiteral("放弃")));
        QCOMPARE(waitForTop<ZVRBookDetailViewController>(), detail);
        shot(QStringLiteral("review-left"));
        QVERIFY(m_server->reviewUploads().isEmpty());

        // Nothing typed: back at once.
        QVERIFY(zvrtest::waitUntil(
            [&] { return onScreen(detail->showBookReviewButton()).bottom() < 568; }, 5000));
        QVERIFY(clickWidget(detail->showBookReviewButton()));
        review = waitForTop<ZVRReviewViewController>();
        QVERIFY(review);
        QVERIFY(clickWidget(review->view()->findChild<ZVRNavigationBar *>()->backButton()));
        QCOMPARE(waitForTop<ZVRBookDetailViewController>(), detail);
        QCOMPARE(platform::ui::AlertCenter::shared().count(), 0);
        // Back to the shelf and the book.
        QVERIFY(clickWidget(detail->view()->findChild<ZVRNavigationBar *>()->backButton()));
        QVERIFY(waitForTop<ALTabBarController>());
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("goBookshelfView"));
        QVERIFY(reading0());
    }

    // By night every screen the reader opens is dark like the page; the contents' current
    // chapter stays set apart and readable on the drawer by day and by night.
    void everyScreenOfTheReaderByNight() {
        QVERIFY(reading0());
        QVERIFY(setNightMode(true));
        QVERIFY(hideBars());
        // Every screen is looked at before the test says which were bright.
        QStringList bright;
        auto darkEnough = [&](QWidget *w, const QString &name) {
            const int share = brightShare(shot(QStringLiteral("night-") + name), w);
            if (share > 30)
                bright << QStringLiteral("%1 (%2 of 1000 pixels bright)").arg(name).arg(share);
            return true;
        };

        // The selection's menu.
        QVERIFY(firstPageShows(QStringLiteral("灯塔")));
        QVERIFY(!selectByDrag(QStringLiteral("灯塔"), 120, true).isEmpty());
        QMenu *menu = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *m = qobject_cast<QMenu *>(w); m && m->isVisible())
                menu = m;
        QVERIFY(menu);
        const QImage menuImage = menu->grab().toImage();
        QVERIFY(menuImage.save(m_captures.filePath(QStringLiteral("roads-night-menu.png"))));
        if (countPixels(menuImage, menuImage.rect(), isBright) >=
            menuImage.width() * menuImage.height() / 30)
            bright << QStringLiteral("the selection's menu");

        // The note editor, with a text typed.
        QVERIFY(chooseInMenu(QStringLiteral("笔记")));
        auto *editor = presented<ZVRNoteViewController>();
        QVERIFY(editor);
        QVERIFY(xdo({QStringLiteral("type"), QStringLiteral("night")}));
        QVERIFY(darkEnough(editor->view(), QStringLiteral("note-editor")));
        editor->dismissViewController(false);
        QVERIFY(nothingPresented());

        // The sharing screen.
        auto *share = fromSelection<ZVRWeiboViewController>(QStringLiteral("分享"), 120);
        QVERIFY(share);
        QVERIFY(darkEnough(share->view(), QStringLiteral("share")));
        share->dismissViewController(false);
        QVERIFY(nothingPresented());

        // The in-book search, with its results.
        auto *search = fromSelection<ZVRSearchReadingViewController>(QStringLiteral("搜索"), 60);
        QVERIFY(search);
        QVERIFY(zvrtest::waitUntil([search] { return !search->model()->waiting(); }, 20000));
        QVERIFY(darkEnough(search->view(), QStringLiteral("search")));
        QVERIFY(key(QStringLiteral("Escape")));
        QVERIFY(nothingPresented());

        // The dictionary, from the English edition.
        QVERIFY(showBars());
        QVERIFY(clickAt(onScreen(reading()->topView(), QPoint(190, 22))));
        QVERIFY(zvrtest::waitUntil(
            [this] { return session()->currentBookEdition()->languageType == 2 && settled(); },
            10000));
        QVERIFY(zvrtest::waitUntil([this] { return session()->menuHidden() && settled(); }, 10000));
        QVERIFY(firstPageShows(QStringLiteral("island")));
        const QPoint word = wordOnPage(QStringLiteral("island"));
        QVERIFY(word.x() >= 0);
        QVERIFY(xdo(pointerTo(word) + QStringList{"click", "--repeat", "2", "--delay", "80", "1"}));
        QVERIFY(!selectionOnceTheMenuShows().isEmpty());
        QVERIFY(chooseInMenu(QStringLiteral("查词")));
        auto *dictionary = presented<platform::ui::ReferenceLibraryViewController>();
        QVERIFY(dictionary);
        QVERIFY(darkEnough(dictionary->view(), QStringLiteral("dictionary")));
        QVERIFY(key(QStringLiteral("Escape")));
        QVERIFY(nothingPresented());

        // The end card and its reactions.
        ZVRLastView *card = endCard();
        QVERIFY(card);
        QVERIFY(darkEnough(card, QStringLiteral("end-card")));
        QVERIFY(clickWidget(card->reactionButton()));
        ZVRReactionToBook *reactions = reactionsShown();
        QVERIFY(reactions);
        QVERIFY(darkEnough(reactions, QStringLiteral("reactions")));
        QVERIFY(reading()->overlays()->closeTopOverlay());
        QVERIFY(reading()->overlays()->closeTopOverlay());
        QVERIFY2(bright.isEmpty(), qPrintable(bright.join(QStringLiteral("; "))));

        // The drawer's contents: the current chapter set apart and readable, by night and day.
        for (const bool byNight : {true, false}) {
            QVERIFY(setNightMode(byNight));
            auto *bar = reading()->bottomViewController();
            QVERIFY(clickWidget(barButton(0)));
            QVERIFY(zvrtest::waitUntil([&] { return bar->pushedAside() && noAnimation(); }, 5000));
            const QImage img =
                shot(byNight ? QStringLiteral("night-contents") : QStringLiteral("day-contents"));
            const int current = bar->currentChapterId;
            auto labelOf = [bar](int row) {
                auto *cell =
                    bar->tableView->cellForRowAtIndexPath(platform::ui::IndexPath::forRow(row, 0));
                return cell ? cell->findChild<platform::ui::Label *>() : nullptr;
            };
            auto *currentLabel = labelOf(current);
            auto *otherLabel = labelOf(current == 0 ? 1 : 0);
            QVERIFY(currentLabel && otherLabel);
            QVERIFY(!platform::ui::isUserInteractionEnabled(
                currentLabel->parentWidget()->parentWidget()));
            QVERIFY(currentLabel->textColor() != otherLabel->textColor());
            // The drawer's own background beside the row, read from the screen.
            const QRect row = onScreen(currentLabel);
            const QColor ground = img.pixelColor(row.right() + 4, row.center().y());
            const double c = contrast(currentLabel->textColor(), ground);
            QVERIFY2(c >= 4.5, qPrintable(QStringLiteral("%1: contrast %2 on %3")
                                              .arg(byNight ? "night" : "day")
                                              .arg(c)
                                              .arg(ground.name())));
            QVERIFY(clickWidget(barButton(0)));
            QVERIFY(zvrtest::waitUntil([&] { return !bar->pushedAside() && noAnimation(); }, 5000));
            QVERIFY(hideBars());
        }
    }
};

int main(int argc, char *argv[]) {
    return runOnVirtualDisplay(argc, argv, [&](bool haveDisplay) {
        TestReaderRoads test(haveDisplay);
        return QTest::qExec(&test, argc, argv);
    });
}

#include "tst_readerroads.moc"
