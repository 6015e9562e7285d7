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
#include "Logic/Setting/ZVRWeiboSession.h"
#include "Models/ZVRBook.h"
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
#include "Views/Reading/ZVRContentViewController.h"
#include "Views/Reading/ZVRLastView.h"
#include "Views/Reading/ZVRNoteContentView.h"
#include "Views/Reading/ZVRNoteInfo.h"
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

#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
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

// A text's contrast read from a capture. Its ground is the colour most of `r` shows (read in
// steps of 16 per channel, so that a gradient counts as one colour, and averaged within the
// step) apart from the text's own pixels; its ink is `written` (the colour the text is drawn
// in) where that shows among the pixels, else the pixel that stands out most from the ground.
// `ink` and `ground` tell what was read.
double measuredContrast(const QImage &img, const QRect &r, QColor *ink = nullptr,
                        QColor *ground = nullptr, const QColor &written = QColor()) {
    const QRect area = r.intersected(img.rect());
    if (area.isEmpty())
        return 21;
    auto near = [](QRgb a, const QColor &b, int d) {
        return std::abs(qRed(a) - b.red()) <= d && std::abs(qGreen(a) - b.green()) <= d &&
               std::abs(qBlue(a) - b.blue()) <= d;
    };
    bool writtenSeen = false;
    for (int y = area.top(); y <= area.bottom() && written.isValid() && !writtenSeen; ++y)
        for (int x = area.left(); x <= area.right() && !writtenSeen; ++x)
            writtenSeen = near(img.pixel(x, y), written, 6);
    struct Sum {
        double r = 0, g = 0, b = 0;
        int n = 0;
    };
    QHash<int, Sum> buckets;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb c = img.pixel(x, y);
            if (writtenSeen && near(c, written, 40))
                continue;
            Sum &sum = buckets[(qRed(c) >> 4) << 8 | (qGreen(c) >> 4) << 4 | (qBlue(c) >> 4)];
            sum.r += qRed(c);
            sum.g += qGreen(c);
            sum.b += qBlue(c);
            ++sum.n;
        }
    const Sum *most = nullptr;
    for (const Sum &sum : std::as_const(buckets))
        if (!most || sum.n > most->n)
            most = &sum;
    if (!most)
        return 21;
    const QColor common(int(most->r / most->n), int(most->g / most->n), int(most->b / most->n));
    QColor strongest = written;
    if (!writtenSeen) {
        double best = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (const double c = ZVRReadingColors::contrast(img.pixelColor(x, y), common);
                    c > best) {
                    best = c;
                    strongest = img.pixelColor(x, y);
                }
    }
    if (ink)
        *ink = strongest;
    if (ground)
        *ground = common;
    return ZVRReadingColors::contrast(strongest, common);
}

// The part of `w` a person sees on the screen (what its scroll views and superviews leave).
QRect seenOnScreen(QWidget *w) {
    const QRect seen = w->visibleRegion().boundingRect();
    return seen.isEmpty() ? QRect() : seen.translated(w->mapToGlobal(QPoint(0, 0)));
}

// The texts shown in `root`: labels, buttons with a title, text boxes with text or a
// placeholder (their left part, away from a clear button), each as it is seen.
struct ShownText {
    QString what;
    QRect rect;
    QColor written; // the colour it is drawn in, where the widget says
};
QList<ShownText> textsIn(QWidget *root) {
    QList<ShownText> texts;
    auto add = [&](QWidget *w, const QString &what, QRect r, const QColor &written = QColor()) {
        if (!w->isVisible() || r.width() < 4 || r.height() < 4)
            return;
        texts.append(
            {w->objectName().isEmpty() ? what : w->objectName() + ": " + what, r, written});
    };
    QList<QWidget *> all = root->findChildren<QWidget *>();
    all.prepend(root);
    for (QWidget *w : std::as_const(all)) {
        if (auto *l = qobject_cast<platform::ui::Label *>(w); l && !l->text().trimmed().isEmpty())
            add(w, l->text().left(12), seenOnScreen(w), l->textColor());
        else if (auto *b = qobject_cast<platform::ui::Button *>(w);
                 b && !b->titleForState(platform::ui::StateNormal).trimmed().isEmpty()) {
            // The middle of the button, where its title lies on its own ground.
            const QRect r = seenOnScreen(w);
            add(w, b->titleForState(platform::ui::StateNormal), r,
                b->titleColorForState(b->isEnabled() ? platform::ui::StateNormal
                                                     : platform::ui::StateDisabled));
        } else if (auto *t = qobject_cast<QLineEdit *>(w);
                   t && !(t->text().isEmpty() && t->placeholderText().isEmpty())) {
            const QRect r = seenOnScreen(w);
            add(w, t->text().isEmpty() ? t->placeholderText() : t->text(),
                r.adjusted(0, 0, -r.width() / 3, 0),
                t->palette().color(t->text().isEmpty() ? QPalette::PlaceholderText
                                                       : QPalette::Text));
        } else if (auto *e = qobject_cast<QPlainTextEdit *>(w);
                   e && !(e->toPlainText().isEmpty() && e->placeholderText().isEmpty()))
            add(w, e->toPlainText().isEmpty() ? e->placeholderText() : e->toPlainText().left(12),
                seenOnScreen(e->viewport()),
                e->palette().color(e->toPlainText().isEmpty() ? QPalette::PlaceholderText
                                                              : QPalette::Text));
    }
    return texts;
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
    // The note popup, once it is open.
    ZVRNoteInfo *notePopup() const {
        ZVRNoteInfo *popup = nullptr;
        zvrtest::waitUntil(
            [&] {
                popup =
                    m_delegate->window()->findChild<ZVRNoteInfo *>(QStringLiteral("ZVRNoteInfo"));
                return popup && popup->isVisible() &&
                       popup->model().state() == ZVRNotePopupModel::State::Played && noAnimation();
            },
            5000);
        return popup;
    }
    bool notePopupGone() const {
        return zvrtest::waitUntil(
            [this] {
                auto *popup =
                    m_delegate->window()->findChild<ZVRNoteInfo *>(QStringLiteral("ZVRNoteInfo"));
                return (!popup || !popup->isVisible()) && noAnimation() && settled();
            },
            5000);
    }
    QString storedNoteText(int id) const {
        const auto &s = *session();
        for (const auto &n : ZVRDBAction::sharedDBAction().selectNotesByBookID(
                 s.readingBook()->bookServerId,
                 platform::UserDefaults::standard().integerForKey(QStringLiteral("accountID")), -1,
                 s.currentLang()))
            if (n && n->noteID == id)
                return n->noteContent;
        return QString();
    }
    // Reopens the sample book when a step left it (the end card's "返回书架").
    bool reading0() {
        if (reading())
            return true;
        return openFromShelf(0) &&
               zvrtest::waitUntil([this] { return session()->editions()->allParsed(); }, 60000);
    }

    // The edition `language` (1 Chinese, 2 English) by its button in the top bar, the bars
    // gone again once it shows.
    bool switchEdition(int language) {
        if (!showBars() ||
            !clickAt(onScreen(reading()->topView(), QPoint(language == 2 ? 190 : 130, 22))))
            return false;
        return zvrtest::waitUntil(
                   [&] {
                       return session()->currentBookEdition()->languageType == language &&
                              settled();
                   },
                   10000) &&
               zvrtest::waitUntil([this] { return session()->menuHidden() && settled(); }, 10000);
    }

    // The dictionary opened on `word` of the English edition's first page: a double click
    // selects it, "查词" in the menu looks it up.
    platform::ui::ReferenceLibraryViewController *lookUpOnTheEnglishPage(const QString &word) {
        if (!switchEdition(2) || !firstPageShows(word))
            return nullptr;
        const QPoint at = wordOnPage(word);
        if (at.x() < 0 ||
            !xdo(pointerTo(at) + QStringList{"click", "--repeat", "2", "--delay", "80", "1"}) ||
            selectionOnceTheMenuShows().isEmpty() || !chooseInMenu(QStringLiteral("查词")))
            return nullptr;
        return presented<platform::ui::ReferenceLibraryViewController>();
    }

    // The pop-up menu shown (the selection's), or none.
    static QMenu *shownMenu() {
        QMenu *menu = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *m = qobject_cast<QMenu *>(w); m && m->isVisible())
                menu = m;
        return menu;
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

    // The reactions over the end card take the keys: Tab and Shift+Tab go round the panel's
    // own controls, never the card's buttons under it, and Return on whatever they reach keeps
    // the reader in the book; Escape closes the panel, then the card.
    void tabUnderTheReactionsNeverLeavesTheBook() {
        QVERIFY(reading0());
        ZVRLastView *card = endCard();
        QVERIFY(card);
        QVERIFY(key(QStringLiteral("Tab")));
        QVERIFY(zvrtest::waitUntil([&] { return focused() == card->reactionButton(); }, 5000));
        QVERIFY(key(QStringLiteral("Return")));
        ZVRReactionToBook *reactions = reactionsShown();
        QVERIFY(reactions);
        QSet<QWidget *> stops;
        for (const char *k : {"Tab", "Tab", "Tab", "Tab", "Tab", "shift+Tab", "shift+Tab",
                              "shift+Tab", "shift+Tab", "shift+Tab"}) {
            QVERIFY(key(QString::fromLatin1(k)));
            QWidget *now = nullptr;
            QVERIFY(zvrtest::waitUntil(
                [&] {
                    now = focused();
                    return now && KeyboardFocus::isTarget(now) && KeyboardFocus::mark();
                },
                5000));
            QVERIFY2(reactions->isAncestorOf(now), qPrintable(now->objectName()));
            QVERIFY(!card->isAncestorOf(now));
            stops << now;
        }
        QVERIFY(stops.size() >= 2);
        shot(QStringLiteral("reactions-tab"));
        // Four Tabs from the panel's first stop: where the card's "返回书架" used to take them.
        for (int i = 0; i < 4; ++i)
            QVERIFY(key(QStringLiteral("Tab")));
        QVERIFY(zvrtest::waitUntil([&] { return reactions->isAncestorOf(focused()); }, 5000));
        QVERIFY(key(QStringLiteral("Return")));
        QVERIFY(zvrtest::waitUntil([&] { return noAnimation(); }, 5000));
        QVERIFY(reading());
        QVERIFY(reading()->overlays()->lastViewShown());
        shot(QStringLiteral("reactions-return"));
        // Escape closes what is over the page, the panel first.
        for (int i = 0; i < 2 && reading()->overlays()->lastViewShown(); ++i) {
            QVERIFY(key(QStringLiteral("Escape")));
            QVERIFY(zvrtest::waitUntil([&] { return noAnimation(); }, 5000));
        }
        QVERIFY(zvrtest::waitUntil([&] { return !reading()->overlays()->lastViewShown(); }, 5000));
        QVERIFY(reading());
    }

    // The note popup holds the keys while it shows: the arrows reach no page under it, Tab goes
    // round its text box and "保存", "保存" stores the text and leaves it up, Escape closes it as
    // a click beside it does, asking first when a changed text would be lost; closed, the page
    // takes the keys back where it was.
    void theNotePopupWithTheKeys() {
        QVERIFY(reading0());
        ZVRReadingSession *s = session();
        QVERIFY(firstPageShows(QStringLiteral("灯塔")));
        const auto [noteId, underline] = noteOnThePage(QStringLiteral("a kept note"));
        QVERIFY(noteId > 0 && underline.x() >= 0);
        const int column = pageScrollX();
        const int index = s->currentIndex();

        QVERIFY(clickAt(underline));
        ZVRNoteInfo *popup = notePopup();
        QVERIFY(popup);
        QCOMPARE(popup->contentViews().size(), 1);
        ZVRNoteContentView *content = popup->contentViews().first();
        const QImage open = shot(QStringLiteral("popup-open"));
        for (const char *k : {"Right", "Right", "Left", "End", "Down", "Page_Down", "space"})
            QVERIFY(key(QString::fromLatin1(k)));
        QVERIFY(zvrtest::waitUntil([&] { return noAnimation(); }, 5000));
        QCOMPARE(s->currentIndex(), index);
        QCOMPARE(pageScrollX(), column);
        QVERIFY2(
            differingPixels(open, shot(QStringLiteral("popup-after-arrows")), onScreen(popup)) < 50,
            "the popup or the page moved");

        // Tab: the note's text; typing changes it, Tab again reaches "保存", outlined.
        QVERIFY(key(QStringLiteral("Tab")));
        QVERIFY(zvrtest::waitUntil([&] { return focused() == content->contentTextView(); }, 5000));
        QVERIFY(xdo({QStringLiteral("key"), QStringLiteral("End")}));
        QVERIFY(xdo({QStringLiteral("type"), QStringLiteral(" more")}));
        QVERIFY(zvrtest::waitUntil(
            [&] { return content->contentTextView()->text() == "a kept note more"; }, 5000));
        QVERIFY(key(QStringLiteral("Tab")));
        QVERIFY(zvrtest::waitUntil(
            [&] { return content->finishedBtn() && focused() == content->finishedBtn(); }, 5000));
        QVERIFY(outlined(content->finishedBtn(), QStringLiteral("popup-save-outlined")));

        // Escape with the text changed asks; "取消" keeps the popup and the text.
        QVERIFY(key(QStringLiteral("Escape")));
        QVERIFY(asked(ZVRNoteEditorModel::DiscardQuestion));
        shot(QStringLiteral("popup-asked"));
        // "取消" by the keys: the keyboard goes back to "保存".
        QVERIFY(key(QStringLiteral("Escape")));
        QVERIFY(zvrtest::waitUntil(
            [] { return platform::ui::AlertCenter::shared().count() == 0 && noAnimation(); },
            5000));
        QVERIFY(popup->isVisible());
        QCOMPARE(content->contentTextView()->text(), QStringLiteral("a kept note more"));
        // "保存" by the keys stores the text and leaves the popup up; Escape then closes it at
        // once.
        QVERIFY(zvrtest::waitUntil([&] { return focused() == content->finishedBtn(); }, 5000));
        QVERIFY(key(QStringLiteral("Return")));
        QVERIFY(zvrtest::waitUntil(
            [&] { return storedNoteText(noteId) == QStringLiteral("a kept note more"); }, 5000));
        QVERIFY(zvrtest::waitUntil([&] { return noAnimation(); }, 5000));
        QVERIFY(popup->isVisible());
        QVERIFY(key(QStringLiteral("Escape")));
        QVERIFY(notePopupGone());
        QCOMPARE(platform::ui::AlertCenter::shared().count(), 0);

        // Opened again, a change thrown away by "放弃": the stored text stays.
        QVERIFY(clickAt(underline));
        popup = notePopup();
        QVERIFY(popup);
        content = popup->contentViews().first();
        QVERIFY(key(QStringLiteral("Tab")));
        QVERIFY(zvrtest::waitUntil([&] { return focused() == content->contentTextView(); }, 5000));
        QVERIFY(xdo({QStringLiteral("type"), QStringLiteral("x")}));
        QVERIFY(zvrtest::waitUntil(
            [&] { return content->contentTextView()->text().contains(QLatin1Char('x')); }, 5000));
        QVERIFY(key(QStringLiteral("Escape")));
        QVERIFY(asked(ZVRNoteEditorModel::DiscardQuestion));
        QVERIFY(answer(QStringLiteral("放弃")));
        QVERIFY(notePopupGone());
        QCOMPARE(storedNoteText(noteId), QStringLiteral("a kept note more"));

        // The page as it was, whole, and its keys again: Right turns it.
        QCOMPARE(pageScrollX(), column);
        QCOMPARE(s->currentIndex(), index);
        shot(QStringLiteral("popup-closed"));
        QVERIFY(key(QStringLiteral("Right")));
        QVERIFY(
            zvrtest::waitUntil([&] { return s->currentIndex() == index + 1 && settled(); }, 10000));
        QVERIFY(ZVRDBAction::sharedDBAction().deleteNoteById(noteId));
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("REFRESHWEBVIEW"));
    }

    // The sharing screen takes the keys when it opens: typing goes into the comment, Tab and
    // Shift+Tab go round its controls, Escape leaves as "返回" does, asking first over a typed
    // comment.
    void theSharingScreenWithTheKeys() {
        QVERIFY(reading0());
        for (const bool typed : {true, false}) {
            QVERIFY(firstPageShows(QStringLiteral("灯塔")));
            auto *share = fromSelection<ZVRWeiboViewController>(QStringLiteral("分享"), 120);
            QVERIFY(share);
            QVERIFY(zvrtest::waitUntil([&] { return focused() == share->contentText(); }, 5000));
            if (typed) {
                QVERIFY(xdo({QStringLiteral("type"), QStringLiteral("by keys")}));
                QVERIFY(zvrtest::waitUntil(
                    [&] { return share->contentText()->text() == "by keys"; }, 5000));
                QSet<QWidget *> stops;
                for (const char *k : {"Tab", "Tab", "Tab", "shift+Tab"}) {
                    QVERIFY(key(QString::fromLatin1(k)));
                    QWidget *now = nullptr;
                    QVERIFY(zvrtest::waitUntil(
                        [&] {
                            now = focused();
                            return now && now != share->contentText();
                        },
                        5000));
                    QVERIFY2(share->view()->isAncestorOf(now), qPrintable(now->objectName()));
                    stops << now;
                }
                QVERIFY(stops.size() >= 2);
                QVERIFY(KeyboardFocus::mark());
                shot(QStringLiteral("share-tab"));
                QWidget *before = focused();
                QVERIFY(key(QStringLiteral("Escape")));
                QVERIFY(asked(ZVRWeiboSession::DiscardQuestion));
                shot(QStringLiteral("share-asked"));
                // "取消" by the keys (Escape on the question): the keyboard is back where it was.
                QVERIFY(key(QStringLiteral("Escape")));
                QVERIFY(zvrtest::waitUntil(
                    [] {
                        return platform::ui::AlertCenter::shared().count() == 0 && noAnimation();
                    },
                    5000));
                QVERIFY(zvrtest::waitUntil([&] { return focused() == before; }, 5000));
                QCOMPARE(presentedOverReading(), share);
                QCOMPARE(share->contentText()->text(), QStringLiteral("by keys"));
                QVERIFY(key(QStringLiteral("Escape")));
                QVERIFY(asked(ZVRWeiboSession::DiscardQuestion));
                QVERIFY(answer(QStringLiteral("放弃")));
            } else {
                QVERIFY(key(QStringLiteral("Escape")));
            }
            QVERIFY(nothingPresented());
            QCOMPARE(platform::ui::AlertCenter::shared().count(), 0);
        }
        // The page has the keys again.
        const int index = session()->currentIndex();
        QVERIFY(key(QStringLiteral("Right")));
        QVERIFY(zvrtest::waitUntil(
            [&] { return session()->currentIndex() == index + 1 && settled(); }, 10000));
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
        QMenu *menu = shownMenu();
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
        auto *dictionary = lookUpOnTheEnglishPage(QStringLiteral("island"));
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
            const double c = ZVRReadingColors::contrast(currentLabel->textColor(), ground);
            QVERIFY2(c >= 4.5, qPrintable(QStringLiteral("%1: contrast %2 on %3")
                                              .arg(byNight ? "night" : "day")
                                              .arg(c)
                                              .arg(ground.name())));
            QVERIFY(clickWidget(barButton(0)));
            QVERIFY(zvrtest::waitUntil([&] { return !bar->pushedAside() && noAnimation(); }, 5000));
            QVERIFY(hideBars());
        }
    }

    // By night every text of the reader's screens reads at least 4.5:1 on its ground, as the
    // captures show it: the bars, the selection's menu, the note editor, the sharing screen and
    // the alert over it, the in-book search (typed text and placeholder), the dictionary, the
    // end card and its reactions, the drawer's tabs and lists. The page keeps its own colours.
    // What was read goes to "roads-night-contrasts.txt".
    void nightTextsAreReadable() {
        QVERIFY(reading0());
        // The Chinese edition (a walk before may have left the English one).
        if (session()->currentBookEdition()->languageType != 1)
            QVERIFY(switchEdition(1));
        QVERIFY(setNightMode(true));
        QVERIFY(hideBars());
        QStringList report;
        QStringList faint;
        auto measure = [&](const QImage &img, const QString &screen, const QString &what,
                           const QRect &r, const QColor &written = QColor()) {
            QColor ink, ground;
            const double c = measuredContrast(img, r, &ink, &ground, written);
            const QString line = QStringLiteral("%1 / %2: %3:1 (%4 on %5)")
                                     .arg(screen, what)
                                     .arg(c, 0, 'f', 1)
                                     .arg(ink.name(), ground.name());
            report << line;
            if (c < 4.5)
                faint << line;
        };
        auto readable = [&](QWidget *root, const QString &screen) {
            const QImage img = shot(QStringLiteral("night-texts-") + screen);
            for (const ShownText &t : textsIn(root))
                measure(img, screen, t.what, t.rect, t.written);
        };

        // The page itself, in its own colours, and the bars over it.
        QVERIFY(firstPageShows(QStringLiteral("灯塔")));
        const QImage pageImage = shot(QStringLiteral("night-texts-page"));
        measure(pageImage, QStringLiteral("page"), QStringLiteral("text"), pageRect());
        // Its title and page number, on the page's own ground.
        ZVRContentViewController *shown = content(reading());
        QVERIFY(shown);
        for (platform::ui::Label *label : {shown->titlelabel(), shown->pagelabel()})
            measure(pageImage, QStringLiteral("page"), label->text(), onScreen(label),
                    label->textColor());
        QVERIFY(showBars());
        readable(reading()->topView(), QStringLiteral("top-bar"));
        readable(reading()->bottomViewController()->view(), QStringLiteral("bottom-bar"));
        // The drawer's three lists, each with its tabs.
        auto *bar = reading()->bottomViewController();
        QVERIFY(clickWidget(barButton(0)));
        QVERIFY(zvrtest::waitUntil([&] { return bar->pushedAside() && noAnimation(); }, 5000));
        for (platform::ui::Button *tab :
             {bar->contentsBtn.data(), bar->bookMarkBtn.data(), bar->noteBtn.data()}) {
            QVERIFY(clickWidget(tab));
            QVERIFY(zvrtest::waitUntil([&] { return noAnimation(); }, 5000));
            readable(bar->contentView, QStringLiteral("drawer-") + tab->objectName());
        }
        QVERIFY(clickWidget(barButton(0)));
        QVERIFY(zvrtest::waitUntil([&] { return !bar->pushedAside() && noAnimation(); }, 5000));
        QVERIFY(hideBars());

        // The selection's menu.
        QVERIFY(!selectByDrag(QStringLiteral("灯塔"), 120, true).isEmpty());
        QMenu *menu = shownMenu();
        QVERIFY(menu);
        const QImage menuImage = menu->grab().toImage();
        for (QAction *a : menu->actions())
            if (const QRect r = menu->actionGeometry(a); !r.isEmpty())
                measure(menuImage, QStringLiteral("menu"), a->text(), r);

        // The note editor with a text typed.
        QVERIFY(chooseInMenu(QStringLiteral("笔记")));
        auto *editor = presented<ZVRNoteViewController>();
        QVERIFY(editor);
        QVERIFY(xdo({QStringLiteral("type"), QStringLiteral("night")}));
        readable(editor->view(), QStringLiteral("note-editor"));
        editor->dismissViewController(false);
        QVERIFY(nothingPresented());

        // The sharing screen, and the alert over it.
        auto *share = fromSelection<ZVRWeiboViewController>(QStringLiteral("分享"), 120);
        QVERIFY(share);
        QVERIFY(typeInto(share->contentText(), QStringLiteral("night")));
        QVERIFY(zvrtest::waitUntil([&] { return !share->contentText()->text().isEmpty(); }, 5000));
        readable(share->view(), QStringLiteral("share"));
        QVERIFY(clickWidget(share->view()->findChild<ZVRNavigationBar *>()->backButton()));
        QVERIFY(asked(ZVRWeiboSession::DiscardQuestion));
        QWidget *alert = nullptr;
        for (QWidget *w :
             m_delegate->window()->findChildren<QWidget *>(QStringLiteral("alertView")))
            if (w->isVisible())
                alert = w;
        QVERIFY(alert);
        readable(alert, QStringLiteral("alert"));
        QVERIFY(answer(QStringLiteral("放弃")));
        QVERIFY(nothingPresented());

        // The in-book search: its results and typed text, then its placeholder.
        auto *search = fromSelection<ZVRSearchReadingViewController>(QStringLiteral("搜索"), 60);
        QVERIFY(search);
        QVERIFY(zvrtest::waitUntil([search] { return !search->model()->waiting(); }, 20000));
        readable(search->view(), QStringLiteral("search"));
        auto *field = search->view()->findChild<QLineEdit *>(QStringLiteral("searchField"));
        QVERIFY(field);
        QVERIFY(clickWidget(field));
        QVERIFY(
            xdo({QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")}));
        QVERIFY(zvrtest::waitUntil([&] { return field->text().isEmpty(); }, 5000));
        QVERIFY(zvrtest::waitUntil([&] { return noAnimation(); }, 5000));
        readable(field, QStringLiteral("search-placeholder"));
        search->dismissViewController(false);
        QVERIFY(nothingPresented());

        // The dictionary, from the English edition.
        auto *dictionary = lookUpOnTheEnglishPage(QStringLiteral("island"));
        QVERIFY(dictionary);
        readable(dictionary->view(), QStringLiteral("dictionary"));
        QVERIFY(key(QStringLiteral("Escape")));
        QVERIFY(nothingPresented());

        // The end card and its reactions.
        ZVRLastView *card = endCard();
        QVERIFY(card);
        readable(card, QStringLiteral("end-card"));
        // "读后感" is written in its picture, in white.
        measure(shot(QStringLiteral("night-texts-end-card-reaction")), QStringLiteral("end-card"),
                QStringLiteral("reactionButton: 读后感"), seenOnScreen(card->reactionButton()),
                QColor(Qt::white));
        QVERIFY(clickWidget(card->reactionButton()));
        ZVRReactionToBook *reactions = reactionsShown();
        QVERIFY(reactions);
        readable(reactions, QStringLiteral("reactions"));
        QVERIFY(reading()->overlays()->closeTopOverlay());
        QVERIFY(reading()->overlays()->closeTopOverlay());

        QFile file(m_captures.filePath(QStringLiteral("roads-night-contrasts.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(report.join(QLatin1Char('\n')).toUtf8() + "\n");
        file.close();
        QVERIFY2(faint.isEmpty(), qPrintable(faint.join(QStringLiteral("; "))));
    }
};

int main(int argc, char *argv[]) {
    return runOnVirtualDisplay(argc, argv, [&](bool haveDisplay) {
        TestReaderRoads test(haveDisplay);
        return QTest::qExec(&test, argc, argv);
    });
}

#include "tst_readerroads.moc"
