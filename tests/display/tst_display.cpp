// The reader as a person uses it on a real X display (and, last, the road from a trial to its
// bought full copy, and a sign-in that lapses while a review is written): the program (its
// application delegate, window and web engine) runs on a virtual X server of its own (Xvfb, a free
// display number picked by the server), real mouse and key input comes from xdotool, and what the
// screen shows is read from captures of the display itself (xwd), never from widget grabs, which
// compose differently. Each step's capture is kept in "display-captures/" beside the test for
// people to look at.

#include "Logic/Hub/ZVRHubRules.h"
#include "Logic/Hub/ZVRStoreTabProbe.h"
#include "Logic/Reading/ZVRNoteActions.h"
#include "Logic/Reading/ZVRReadingSession.h"
#include "Logic/Reading/ZVRReviewModel.h"
#include "Logic/Reading/ZVRSearchReadingModel.h"
#include "Logic/Reading/ZVRSearchResultsModel.h"
#include "Logic/Setting/ZVRSocialAccounts.h"
#include "Logic/Setting/ZVRWeiboSession.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRBookDownload.h"
#include "Models/ZVRBookEdition.h"
#include "Models/ZVRNote.h"
#include "Models/ZVRPage.h"
#include "Platform/Folders.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Reachability.h"
#include "Platform/SandboxStore.h"
#include "Platform/Screen.h"
#include "Platform/UserDefaults.h"
#include "Platform/ui/AlertCenter.h"
#include "Platform/ui/Animation.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/EditMenu.h"
#include "Platform/ui/Image.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/ReferenceLibraryViewController.h"
#include "Platform/ui/TableView.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/TextView.h"
#include "Platform/ui/Toast.h"
#include "Platform/ui/Transition.h"
#include "Platform/ui/ViewHelpers.h"
#include "Platform/ui/Window.h"
#include "Utils/ZVRCheckNetwork.h"
#include "Utils/ZVRCommon.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVRFileManager.h"
#include "Utils/ZVRNetworkMessages.h"
#include "Utils/ZVRSharedValues.h"
#include "Views/Bookshelf/ZVRBookshelfItemView.h"
#include "Views/Bookshelf/ZVRBookshelfViewController.h"
#include "Views/Common/ZVRNavigationBar.h"
#include "Views/Reading/ZVRBottomViewController.h"
#include "Views/Reading/ZVRContentViewController.h"
#include "Views/Reading/ZVRNoteViewController.h"
#include "Views/Reading/ZVRReadingViewController.h"
#include "Views/Reading/ZVRReviewViewController.h"
#include "Views/Reading/ZVRWebView.h"
#include "Views/Reading/searching/ZVRSearchReadingViewController.h"
#include "Views/Reading/searching/ZVRSearchResultsViewController.h"
#include "Views/Search/ZVRSearchViewController.h"
#include "Views/Setting/ZVRLogInViewController.h"
#include "Views/Setting/ZVRWeiboViewController.h"
#include "Views/Store/Tabbar/ALTabBarController.h"
#include "Views/Store/ZVRBookDetailViewController.h"
#include "Views/Store/ZVRCatalogViewController.h"
#include "Views/Store/ZVRRecommendViewController.h"
#include "Views/Store/ZVRSubRecommendImageview.h"
#include "ZVRAppDelegate.h"
#include "ZVRRootViewController.h"

#include "social/SocialTestUtil.h"
#include "support/EpubBuilder.h"
#include "support/HeadlessSignInPage.h"
#include "support/LoopbackServer.h"
#include "support/LoopbackSocialProvider.h"
#include "support/WebTestUtil.h"

#include "ReaderSuite.h"

#include <QDir>
#include <QJsonObject>
#include <QPlatformSurfaceEvent>
#include <QTest>

namespace {

using namespace zvrdisplay;

// Mean difference per colour channel between a part of the screen and a picture drawn into a
// frame of that size, compared where the picture is opaque.
double differenceFromPicture(const QImage &screen, const QRect &frame, const QImage &picture) {
    const QImage drawn =
        picture.scaled(frame.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    int n = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            const QRgb p = drawn.pixel(x, y);
            if (qAlpha(p) < 250)
                continue;
            const QRgb s = screen.pixel(frame.x() + x, frame.y() + y);
            sum += std::abs(qRed(p) - qRed(s)) + std::abs(qGreen(p) - qGreen(s)) +
                   std::abs(qBlue(p) - qBlue(s));
            n += 3;
        }
    return n ? sum / n : 255;
}

const QByteArray kReceiptKey = "display-receipt-key";

// A store book's archive: one chapter for the trial, three for the full copy.
QByteArray storeBookArchive(const zvrtest::ServerBook &book, int type) {
    zvrtest::EpubBuilder builder;
    for (int c = 1; c <= (type == 2 ? 1 : 3); ++c)
        builder.addChapter(
            c,
            QStringLiteral("<p id=\"1\">《%1》第%2章</p>").arg(book.title).arg(c) +
                zvrtest::EpubBuilder::paragraphs(2, 8, true, 160, int(book.id % 97) + c),
            QStringLiteral("<p id=\"1\">%1, chapter %2</p>").arg(book.englishTitle).arg(c) +
                zvrtest::EpubBuilder::paragraphs(2, 8, false, 320, int(book.id % 97) + c),
            QStringLiteral("第%1章").arg(c), QStringLiteral("Chapter %1").arg(c));
    return builder.toBookZip(QString::number(book.id));
}

int stateOf(qint64 bookId) {
    const auto b = ZVRDBAction::sharedDBAction().queryBookByID(bookId);
    return b && b->bookDownload ? b->bookDownload->downloadState : -1;
}

} // namespace

class TestDisplay : public ReaderSuite {
    Q_OBJECT
public:
    explicit TestDisplay(bool haveDisplay) : ReaderSuite(haveDisplay) {}

private:
    qint64 m_boughtServerId = 0; // the book whose full copy replaced its trial
    // The window's native window as it was first shown, and the times it was destroyed or
    // replaced since (a window manager's close message sent in between would be lost).
    WId m_nativeWindow = 0;
    int m_nativeWindowChanges = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (m_delegate && watched == m_delegate->window()) {
            const bool destroyed =
                event->type() == QEvent::PlatformSurface &&
                static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType() ==
                    QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed;
            if (destroyed || event->type() == QEvent::WinIdChange)
                ++m_nativeWindowChanges;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // The window is still on the native window it was first shown on.
    bool sameNativeWindow() const {
        return m_nativeWindowChanges == 0 &&
               m_delegate->window()->internalWinId() == m_nativeWindow;
    }

    bool doubleClickAt(QPoint p) {
        return xdo(pointerTo(p) + QStringList{"click", "--repeat", "2", "--delay", "80", "1"});
    }
    bool hideBars() {
        auto *s = reading()->session();
        return clickAt(onScreen(reading()->view(), QPoint(160, 300))) &&
               zvrtest::waitUntil([s] { return s->menuHidden(); }, 5000);
    }
    bool escapeMenu() {
        return xdo({QStringLiteral("key"), QStringLiteral("Escape")}) &&
               zvrtest::waitUntil([] { return !platform::ui::EditMenu::shared().isMenuVisible(); },
                                  5000);
    }
    // The centre of the first few characters of text shown on the page.
    QPoint textOnPage() {
        auto *web = content(reading())->theWebView();
        const QJsonValue v = zvrtest::runJson(
            *web, QStringLiteral(
                      "var t = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT), n;"
                      " while ((n = t.nextNode())) { var i = n.data.search(/[A-Za-z]{4}/);"
                      " if (i < 0) continue; var r = document.createRange(); r.setStart(n, i);"
                      " r.setEnd(n, i + 2); var b = r.getBoundingClientRect();"
                      " if (b.width > 0 && b.left >= 0 && b.right <= innerWidth && b.top >= 0 &&"
                      " b.bottom <= innerHeight) return {x: b.left + b.width / 2,"
                      " y: b.top + b.height / 2}; } return null;"));
        if (!v.isObject())
            return {-1, -1};
        return onScreen(web, QPoint(qRound(v.toObject().value("x").toDouble()),
                                    qRound(v.toObject().value("y").toDouble())));
    }
    // A drag that starts on text still selected would drag that text away instead: the
    // selection is let go of first.
    QString selectByDrag(const QString &word, int length) {
        return ReaderSuite::selectByDrag(word, length, true);
    }
    // The sharing screen the reading screen presented, once it is on the screen.
    ZVRWeiboViewController *sharingScreen() {
        ZVRWeiboViewController *share = nullptr;
        zvrtest::waitUntil(
            [&] {
                share =
                    qobject_cast<ZVRWeiboViewController *>(reading()->presentedViewController());
                return share && share->view()->isVisible() &&
                       platform::ui::Animation::running() == 0;
            },
            10000);
        if (!share)
            shot(QStringLiteral("no-sharing-screen"));
        return share;
    }
    bool closeSharingScreen(ZVRWeiboViewController *share) {
        auto *bar = share->view()->findChild<ZVRNavigationBar *>();
        return bar && clickWidget(bar->backButton()) &&
               zvrtest::waitUntil(
                   [this] {
                       return !reading()->presentedViewController() &&
                              platform::ui::Animation::running() == 0;
                   },
                   5000);
    }
    // Chooses `title` in the edit menu on the screen.
    bool chooseInMenu(const QString &title) {
        auto &menu = platform::ui::EditMenu::shared();
        if (!zvrtest::waitUntil([&menu] { return menu.isMenuVisible(); }, 5000))
            return false;
        return ReaderSuite::chooseInMenu(title);
    }
    // The front alert's button titled `title`, clicked on the screen.
    bool clickAlertButton(const QString &title, const QString &text = {}) {
        auto &alerts = platform::ui::AlertCenter::shared();
        if (!zvrtest::waitUntil(
                [&] {
                    auto *a = alerts.topAlert();
                    return a && a->buttonTitles().contains(title) &&
                           (text.isEmpty() || a->title() == text || a->message() == text) &&
                           platform::ui::Animation::running() == 0;
                },
                30000))
            return false;
        return clickWidget(alertButton(title));
    }
    // The user's configuration: the store's keys of this suite and, when given, the networks of
    // the loopback provider, whose sign-in answers "授权" at once.
    QVariantMap m_baseConfig;
    void configureSocial(zvrtest::LoopbackSocialProvider &provider) {
        QVariantMap c = m_baseConfig;
        const QVariantMap social = provider.configuration();
        for (auto it = social.begin(); it != social.end(); ++it)
            c.insert(it.key(), it.value());
        QVERIFY(zvrtest::writeUserConfig(c));
        zvrtest::HeadlessSignInPage::install(zvrtest::HeadlessSignInPage::Action::Approve);
    }
    void unconfigureSocial() { QVERIFY(zvrtest::writeUserConfig(m_baseConfig)); }

private slots:
    void initTestCase() {
        if (const QString missing = prepareDisplay(); !missing.isEmpty())
            QSKIP(qPrintable(missing));

        // A reader who has been through the first-run guide (its own screen has its own checks);
        // the program's own movements.
        makeFolder(true);
        QVERIFY(startService(true));
        // The store and its sandbox payments, for the last road.
        m_server->addDemoCatalogue(storeBookArchive);
        m_server->setReceiptKey(kReceiptKey);
        QVERIFY(m_server->writeStoreProductsCatalogue(m_env->root() + "/products.json"));
        m_baseConfig = {{QStringLiteral("StoreProductsFile"), QStringLiteral("products.json")},
                        {QStringLiteral("StoreReceiptKey"), QString::fromLatin1(kReceiptKey)}};
        QVERIFY(zvrtest::writeUserConfig(m_baseConfig));
        platform::SandboxStore::setPolicy(platform::SandboxStore::Policy::Ask);
        QVERIFY(runProgram());
        QCOMPARE(m_delegate->window()->mapToGlobal(QPoint(0, 0)), QPoint(0, 0));
        m_nativeWindow = m_delegate->window()->internalWinId();
        QVERIFY(m_nativeWindow);
        m_delegate->window()->installEventFilter(this);
    }
    void cleanup() {
        // A menu left open by a failed step would take the input of the next.
        if (platform::ui::EditMenu::shared().isMenuVisible())
            escapeMenu();
    }
    void cleanupTestCase() {
        stopProgram();
        platform::SandboxStore::configure({});
    }

    // The sample book opens from the shelf; the first page shows its text and its number.
    void openTheSampleBook() {
        QWidget *item = shelfItem(0);
        QVERIFY(item);
        shot(QStringLiteral("shelf"));
        QVERIFY(clickWidget(item));
        QVERIFY(zvrtest::waitUntil([this] { return reading() && settled(reading()); }, 60000));
        auto *r = reading();
        if (QWidget *guide = r->btnRead()) {
            QVERIFY(zvrtest::waitUntil([guide] { return guide->isVisible(); }, 5000));
            shot(QStringLiteral("first-read-guide"));
            // Away from the page's middle, where the next step taps: two clicks on one spot
            // within the double-click interval are a double click, not two taps.
            QVERIFY(clickAt(onScreen(guide, QPoint(160, 150))));
            QVERIFY(zvrtest::waitUntil([r] { return !r->btnRead(); }, 5000));
        }
        QVERIFY(zvrtest::waitUntil([r] { return r->session()->editions()->allParsed(); }, 60000));
        QImage img;
        QVERIFY(zvrtest::waitUntil(
            [&] {
                img = shot(QStringLiteral("first-page"));
                return countPixels(img, pageRect(), isText) > 2000;
            },
            10000));
        // The page number under the first page.
        QWidget *label = content(r)->pagelabel();
        QCOMPARE(content(r)->pagelabel()->text(), QStringLiteral("1"));
        const QRect number(onScreen(label, QPoint(0, 0)), label->size());
        QVERIFY2(countPixels(img, number, [](QRgb c) { return qGray(c) < 200; }) > 10,
                 "no page number on the screen");
        // The reader's web view joined the window without the window being made anew.
        QVERIFY(sameNativeWindow());
    }

    // With the bars shown the page stays visible between them, and the bars' pictures are drawn
    // at the size of their frames.
    void barsOverThePage() {
        auto *r = reading();
        QVERIFY(r);
        QVERIFY(showBars());
        const QImage img = shot(QStringLiteral("bars-shown"));
        const QRect between(0, 50, 320, platform::Screen::height() - 100);
        QVERIFY2(countPixels(img, between.intersected(pageRect()), isText) > 2000,
                 "the page is not visible under the bars");
        QVERIFY(countPixels(img, between, isWhite) < between.width() * between.height() / 20);

        // The bottom strip and the language switch, as drawn for their frames.
        const int h = platform::Screen::height();
        const QRect strip(0, h - 49, 320, 49);
        const double stripDiff = differenceFromPicture(
            img, strip, platform::ui::Image::named(QStringLiteral("readingMenu00.png")).image());
        QVERIFY2(stripDiff < 12, qPrintable(QString::number(stripDiff)));
        const QRect language(onScreen(r->topView(), QPoint(100, 7)), QSize(120, 30));
        const double languageDiff = differenceFromPicture(
            img, language,
            platform::ui::Image::named(QStringLiteral("chinese-selected.png")).image());
        QVERIFY2(languageDiff < 12, qPrintable(QString::number(languageDiff)));

        // The brightness panel lights its button in the strip.
        QVERIFY(clickAt(onScreen(r->bottomView(), QPoint(96, r->bottomView()->height() - 25))));
        QVERIFY(zvrtest::waitUntil(
            [r] {
                return r->bottomViewController()->stripImageName() ==
                       QStringLiteral("readingMenu22.png");
            },
            5000));
        const QImage bright = shot(QStringLiteral("brightness-panel"));
        const double brightDiff = differenceFromPicture(
            bright, strip, platform::ui::Image::named(QStringLiteral("readingMenu22.png")).image());
        QVERIFY2(brightDiff < 12, qPrintable(QString::number(brightDiff)));
        QVERIFY(hideBars());
        shot(QStringLiteral("bars-hidden"));
    }

    // A drag across the text selects it and turns no page; the edit menu opens beside the
    // selection. A drag that selects nothing (over the title) turns the page.
    void dragSelectsAndSwipeTurns() {
        auto *r = reading();
        QVERIFY(r);
        auto *s = r->session();
        QVERIFY(jumpToChapter(0));
        QCOMPARE(s->currentIndex(), 0);
        const int index = s->currentIndex();
        const QRect page = pageRect();
        const QPoint from = page.topLeft() + QPoint(40, 40), to = page.topLeft() + QPoint(280, 160);
        QVERIFY(xdo(pointerTo(from) + QStringList{"mousedown", "1"} +
                    pointerTo(from + QPoint(60, 10)) + pointerTo(from + QPoint(150, 60)) +
                    pointerTo(to) + QStringList{"mouseup", "1"}));
        auto &menu = platform::ui::EditMenu::shared();
        QVERIFY(zvrtest::waitUntil([&menu] { return menu.isMenuVisible(); }, 5000));
        // The web engine draws the selection in a frame of its own, which may follow the menu.
        const bool drawn = zvrtest::waitUntil(
            [&] { return countPixels(captureScreen(), page, isSelected) > 500; }, 5000);
        shot(QStringLiteral("drag-selection"));
        QCOMPARE(s->currentIndex(), index);
        QVERIFY2(drawn, "no selection on the screen");
        QVERIFY(menu.titles().contains(QStringLiteral("分享")));
        QVERIFY(menuItem(QStringLiteral("分享")).x() >= 0);
        QVERIFY(escapeMenu());

        // Over the book's title, outside the page: a swipe.
        const QPoint title = onScreen(r->view(), QPoint(250, 20));
        QVERIFY(xdo(pointerTo(title) + QStringList{"mousedown", "1"} +
                    pointerTo(title - QPoint(80, 0)) + pointerTo(title - QPoint(160, 0)) +
                    QStringList{"mouseup", "1"}));
        QVERIFY(
            zvrtest::waitUntil([&] { return s->currentIndex() == index + 1 && settled(r); }, 5000));
        // The wheel turns back; a click on the left of the page too.
        QVERIFY(xdo(pointerTo(page.center()) + QStringList{"click", "4"}));
        QVERIFY(zvrtest::waitUntil([&] { return s->currentIndex() == index; }, 5000));
        QVERIFY(xdo(pointerTo(page.center()) + QStringList{"click", "5"}));
        QVERIFY(zvrtest::waitUntil([&] { return s->currentIndex() == index + 1; }, 5000));
        QVERIFY(clickAt(onScreen(r->view(), QPoint(30, 300))));
        QVERIFY2(
            zvrtest::waitUntil([&] { return s->currentIndex() == index && settled(r); }, 5000),
            qPrintable(QStringLiteral("page %1, expected %2").arg(s->currentIndex()).arg(index)));
        shot(QStringLiteral("turned-back"));
    }

    // A double click selects a word and opens the menu; a right click on the selection opens it
    // again; "查词" shows the dictionary screen with the word's entry.
    void lookUpAWord() {
        auto *r = reading();
        QVERIFY(r);
        auto *s = r->session();
        QVERIFY(showBars());
        QVERIFY(clickAt(onScreen(r->topView(), QPoint(190, 22)))); // "English"
        QVERIFY(zvrtest::waitUntil(
            [&] {
                return s->currentLang() == 2 && s->currentBookEdition()->languageType == 2 &&
                       settled(r);
            },
            10000));
        QVERIFY(zvrtest::waitUntil([&] { return settled(r) && s->menuHidden(); }, 10000));
        shot(QStringLiteral("english"));
        QString word;
        QPoint where(-1, -1);
        for (const QString &candidate :
             {QStringLiteral("lighthouse"), QStringLiteral("island"), QStringLiteral("boat"),
              QStringLiteral("sea"), QStringLiteral("window"), QStringLiteral("light")}) {
            if (!platform::ui::ReferenceLibraryViewController::dictionaryHasDefinitionForTerm(
                    candidate))
                continue;
            where = wordOnPage(candidate);
            if (where.x() >= 0) {
                word = candidate;
                break;
            }
        }
        QVERIFY2(!word.isEmpty(), "no dictionary word on the page");
        auto &menu = platform::ui::EditMenu::shared();
        QVERIFY(doubleClickAt(where));
        QVERIFY(zvrtest::waitUntil([&menu] { return menu.isMenuVisible(); }, 5000));
        QCOMPARE(menu.titles().value(0), QStringLiteral("查词"));
        QCOMPARE(content(r)->theWebView()->selectedText(), word);
        shot(QStringLiteral("word-selected"));
        QVERIFY(escapeMenu());
        QVERIFY(clickAt(where, 3));
        QVERIFY(zvrtest::waitUntil([&menu] { return menu.isMenuVisible(); }, 5000));
        shot(QStringLiteral("right-click-menu"));
        const QPoint lookUp = menuItem(QStringLiteral("查词"));
        QVERIFY(lookUp.x() >= 0);
        QVERIFY(clickAt(lookUp));
        platform::ui::ReferenceLibraryViewController *dictionary = nullptr;
        QVERIFY(zvrtest::waitUntil(
            [&] {
                dictionary = qobject_cast<platform::ui::ReferenceLibraryViewController *>(
                    r->presentedViewController());
                return dictionary && dictionary->view()->isVisible() &&
                       platform::ui::Animation::running() == 0;
            },
            5000));
        QCOMPARE(dictionary->term(), word);
        QVERIFY(dictionary->foundDefinition());
        const QImage img = shot(QStringLiteral("dictionary"));
        QVERIFY(countPixels(img, QRect(0, 60, 320, 100), isText) > 300);
        QVERIFY(
            clickAt(onScreen(dictionary->doneButton(), dictionary->doneButton()->rect().center())));
        QVERIFY(zvrtest::waitUntil([r] { return !r->presentedViewController(); }, 5000));
    }

    // A long press on a note's underline opens the note's menu; so does a right click on it.
    void noteMenuByLongPressAndRightClick() {
        auto *r = reading();
        QVERIFY(r);
        auto *web = content(r)->theWebView();
        const auto [noteId, span] = noteOnThePage(QStringLiteral("a note"));
        QVERIFY(noteId > 0 && span.x() >= 0);
        shot(QStringLiteral("note-underlined"));

        auto &menu = platform::ui::EditMenu::shared();
        QVERIFY(xdo(pointerTo(span) + QStringList{"mousedown", "1"}));
        // Held until the menu shows (the long press is timed by the program).
        QVERIFY(zvrtest::waitUntil([&menu] { return menu.isMenuVisible(); }, 5000));
        QVERIFY(xdo({QStringLiteral("mouseup"), QStringLiteral("1")}));
        QVERIFY(web->isSelectNote());
        QVERIFY(menu.titles().contains(QStringLiteral("删除")));
        shot(QStringLiteral("note-menu-long-press"));
        QVERIFY(menuItem(QStringLiteral("删除")).x() >= 0); // still open after the release
        QVERIFY(escapeMenu());

        QVERIFY(clickAt(span, 3));
        QVERIFY(zvrtest::waitUntil([&menu] { return menu.isMenuVisible(); }, 5000));
        QVERIFY(menu.titles().contains(QStringLiteral("删除")));
        shot(QStringLiteral("note-menu-right-click"));
        QVERIFY(escapeMenu());
    }

    // A long press on plain text selects the word under it and opens the menu; Escape closes the
    // menu and the selection with it. "分享" opens the sharing screen with the word; with no
    // social network configured its buttons say so, and pressing one explains it.
    void shareFromTheSelectionMenuUnconfigured() {
        auto *r = reading();
        QVERIFY(r);
        auto *web = content(r)->theWebView();
        const QPoint text = textOnPage();
        QVERIFY(text.x() >= 0);
        auto &menu = platform::ui::EditMenu::shared();
        QVERIFY(xdo(pointerTo(text) + QStringList{"mousedown", "1"}));
        QVERIFY(zvrtest::waitUntil([&menu] { return menu.isMenuVisible(); }, 5000));
        QVERIFY(xdo({QStringLiteral("mouseup"), QStringLiteral("1")}));
        QVERIFY(
            zvrtest::waitUntil([web] { return !web->selectedText().trimmed().isEmpty(); }, 5000));
        const QString word = web->selectedText().trimmed();
        QVERIFY2(!word.contains(u' '), qPrintable(word)); // one word, as a double click takes
        QVERIFY(menu.titles().contains(QStringLiteral("分享")));
        // The menu points at the word: it sits just above or below it.
        QPoint item(-1, -1);
        QVERIFY(zvrtest::waitUntil(
            [&] {
                item = menuItem(QStringLiteral("分享"));
                return item.x() >= 0;
            },
            5000));
        QVERIFY2(std::abs(item.y() - text.y()) < 200,
                 qPrintable(QStringLiteral("menu at %1, word at %2").arg(item.y()).arg(text.y())));
        shot(QStringLiteral("long-press-word"));
        QVERIFY(escapeMenu());
        QVERIFY2(zvrtest::waitUntil([web] { return web->selectedText().isEmpty(); }, 5000),
                 "Escape left the selection");
        QVERIFY(zvrtest::waitUntil(
            [&] {
                return countPixels(shot(QStringLiteral("escape-clears")), pageRect(), isSelected) <
                       50;
            },
            5000));

        // A passage (a single short word is too little to share).
        const QString passage = selectByDrag(QStringLiteral("keeper"), 220);
        QVERIFY(passage.size() > 10);
        QVERIFY(chooseInMenu(QStringLiteral("分享")));
        auto *share = sharingScreen();
        QVERIFY(share);
        QVERIFY2(share->selectedStrLabel()->text().contains(passage.simplified().left(8)),
                 qPrintable(share->selectedStrLabel()->text()));
        QTRY_COMPARE(share->sinaWeiboButton()->currentTitle(), QStringLiteral("新浪微博 (未配置)"));
        const QImage img = shot(QStringLiteral("share-unconfigured"));
        QVERIFY(countPixels(img,
                            QRect(onScreen(share->selectedStrLabel(), QPoint(0, 0)),
                                  share->selectedStrLabel()->size()),
                            [](QRgb c) { return qGray(c) < 170; }) > 20);
        QVERIFY(clickWidget(share->sinaWeiboButton()));
        QVERIFY(clickAlertButton(QStringLiteral("确定"),
                                 QStringLiteral("新浪微博尚未配置，暂时无法使用。")));
        QVERIFY(zvrtest::waitUntil([] { return !platform::ui::AlertCenter::shared().topAlert(); },
                                   5000));
        QVERIFY(closeSharingScreen(share));
    }

    // With the social networks configured (the loopback provider), a passage shared from the
    // selection menu goes out to Tencent Weibo after its sign-in, with the comment typed.
    void shareFromTheSelectionMenu() {
        auto *r = reading();
        QVERIFY(r);
        zvrtest::LoopbackSocialProvider provider;
        QVERIFY(provider.start());
        configureSocial(provider);
        const QString passage = selectByDrag(QStringLiteral("keeper"), 220).simplified();
        QVERIFY(passage.size() > 10);
        QVERIFY(chooseInMenu(QStringLiteral("分享")));
        auto *share = sharingScreen();
        QVERIFY(share);
        QTRY_COMPARE(share->tencentWeiboButton()->currentTitle(),
                     QStringLiteral("腾讯微博 (未关联)"));
        QVERIFY(clickWidget(share->contentText()));
        QVERIFY(xdo({QStringLiteral("type"), QStringLiteral("well said")}));
        QVERIFY(zvrtest::waitUntil(
            [share] { return share->contentText()->text() == QLatin1String("well said"); }, 5000));
        shot(QStringLiteral("share-comment"));
        QVERIFY(clickWidget(share->tencentWeiboButton()));
        QVERIFY(clickAlertButton(QStringLiteral("确定"), QStringLiteral("成功分享至腾讯微博")));
        const QStringList posts = provider.posts(zvrtest::LoopbackSocialProvider::Network::Tencent);
        QCOMPARE(posts.size(), 1);
        QVERIFY2(posts.first().contains(passage.left(8)) &&
                     posts.first().contains(QStringLiteral("well said")),
                 qPrintable(posts.first()));
        QVERIFY(!share->tencentWeiboButton()->isEnabled());
        shot(QStringLiteral("shared"));
        QVERIFY(closeSharingScreen(share));
        unconfigureSocial();
    }

    // "保存并分享" in the note editor stores the note and opens the sharing screen with the
    // passage and the note's text; a post refused by the network says so.
    void shareFromTheNoteEditor() {
        auto *r = reading();
        QVERIFY(r);
        zvrtest::LoopbackSocialProvider provider;
        QVERIFY(provider.start());
        configureSocial(provider);
        // A short passage, so that it and the note's text fit the sharing screen's excerpt.
        const QString word = selectByDrag(QStringLiteral("keeper"), 110).trimmed();
        QVERIFY(word.size() >= 6);
        QVERIFY(chooseInMenu(QStringLiteral("笔记")));
        ZVRNoteViewController *editor = nullptr;
        QVERIFY(zvrtest::waitUntil(
            [&] {
                editor = qobject_cast<ZVRNoteViewController *>(r->presentedViewController());
                return editor && editor->view()->isVisible() &&
                       platform::ui::Animation::running() == 0;
            },
            5000));
        QVERIFY(clickWidget(editor->textView()));
        QVERIFY(xdo({QStringLiteral("type"), QStringLiteral("worth keeping")}));
        QVERIFY(zvrtest::waitUntil(
            [editor] { return editor->textView()->text() == QLatin1String("worth keeping"); },
            5000));
        const QImage editorShot = shot(QStringLiteral("note-editor"));
        // The button's picture is drawn at its frame's size, its title readable on it.
        QWidget *button = editor->shareButton();
        const QRect buttonRect(onScreen(button, QPoint(0, 0)), button->size());
        QVERIFY(countPixels(editorShot, buttonRect, [](QRgb c) { return qGray(c) < 90; }) > 30);
        const int notesBefore =
            int(ZVRDBAction::sharedDBAction()
                    .selectNotesByBookID(r->session()->readingBook()->bookServerId,
                                         ZVRNoteActions::accountId(), -1, 2)
                    .size());
        QVERIFY(clickWidget(button));
        auto *share = sharingScreen();
        QVERIFY(share);
        QVERIFY2(
            share->selectedStrLabel()->text().contains(word.left(4)) &&
                share->selectedStrLabel()->text().endsWith(QStringLiteral("————worth keeping\"")),
            qPrintable(share->selectedStrLabel()->text()));
        QCOMPARE(int(ZVRDBAction::sharedDBAction()
                         .selectNotesByBookID(r->session()->readingBook()->bookServerId,
                                              ZVRNoteActions::accountId(), -1, 2)
                         .size()),
                 notesBefore + 1);
        shot(QStringLiteral("share-note"));
        // The network refuses the first post: the reader is told; the second goes out.
        provider.inject(provider.path(zvrtest::LoopbackSocialProvider::Network::Sina,
                                      zvrtest::LoopbackSocialProvider::Endpoint::Post),
                        zvrtest::Fault::status(500));
        QVERIFY(clickWidget(share->sinaWeiboButton()));
        QVERIFY(clickAlertButton(QStringLiteral("确定")));
        QVERIFY(provider.posts(zvrtest::LoopbackSocialProvider::Network::Sina).isEmpty());
        QVERIFY(zvrtest::waitUntil([] { return !platform::ui::AlertCenter::shared().topAlert(); },
                                   5000));
        QVERIFY(clickWidget(share->sinaWeiboButton()));
        QVERIFY(clickAlertButton(QStringLiteral("OK"), QStringLiteral("成功分享至新浪微博")));
        const QStringList posts = provider.posts(zvrtest::LoopbackSocialProvider::Network::Sina);
        QCOMPARE(posts.size(), 1);
        QVERIFY2(posts.first().contains(QStringLiteral("worth keeping")),
                 qPrintable(posts.first()));
        QVERIFY(closeSharingScreen(share));
        unconfigureSocial();
    }

    // "返回" on the sharing screen with a comment typed and not shared: the screen asks; "取消"
    // keeps the screen and the comment (and its keyboard), "放弃" closes it.
    void sharingScreenAsksBeforeDroppingAComment() {
        auto *r = reading();
        QVERIFY(r);
        // Away from the note the last road underlined.
        const QString passage = selectByDrag(QStringLiteral("island"), 200);
        QVERIFY2(passage.size() > 10, qPrintable(passage));
        QVERIFY(chooseInMenu(QStringLiteral("分享")));
        auto *share = sharingScreen();
        QVERIFY(share);
        QVERIFY(clickWidget(share->contentText()));
        QVERIFY(xdo({QStringLiteral("type"), QStringLiteral("a draft")}));
        QVERIFY(zvrtest::waitUntil(
            [share] { return share->contentText()->text() == QLatin1String("a draft"); }, 5000));
        auto *bar = share->view()->findChild<ZVRNavigationBar *>();
        QVERIFY(bar);
        QVERIFY(clickWidget(bar->backButton()));
        auto &alerts = platform::ui::AlertCenter::shared();
        QVERIFY(zvrtest::waitUntil(
            [&] {
                return alerts.topAlert() &&
                       alerts.topAlert()->message() == ZVRWeiboSession::DiscardQuestion &&
                       platform::ui::Animation::running() == 0;
            },
            5000));
        shot(QStringLiteral("share-discard-question"));
        QVERIFY(clickAlertButton(QStringLiteral("取消"), ZVRWeiboSession::DiscardQuestion));
        QVERIFY(zvrtest::waitUntil([&] { return alerts.count() == 0; }, 5000));
        QCOMPARE(r->presentedViewController(), share);
        QCOMPARE(share->contentText()->text(), QStringLiteral("a draft"));
        // The keyboard is the comment's again.
        QVERIFY(xdo({QStringLiteral("type"), QStringLiteral("!")}));
        QVERIFY(zvrtest::waitUntil(
            [share] { return share->contentText()->text() == QLatin1String("a draft!"); }, 5000));
        QVERIFY(clickWidget(bar->backButton()));
        QVERIFY(clickAlertButton(QStringLiteral("放弃"), ZVRWeiboSession::DiscardQuestion));
        QVERIFY(zvrtest::waitUntil(
            [r] {
                return !r->presentedViewController() && platform::ui::Animation::running() == 0;
            },
            5000));
    }

    // The in-book search's rows keep the screen's margins: their text ends with the dotted line
    // under it, nothing of it runs up to the right edge.
    void searchRowsKeepTheirMargins() {
        auto *r = reading();
        QVERIFY(r);
        QVERIFY(showBars());
        QVERIFY(clickWidget(r->topView()->findChild<QWidget *>("searchButton")));
        ZVRSearchReadingViewController *search = nullptr;
        QVERIFY(zvrtest::waitUntil(
            [&] {
                search =
                    qobject_cast<ZVRSearchReadingViewController *>(r->presentedViewController());
                return search && search->view()->isVisible() &&
                       platform::ui::Animation::running() == 0;
            },
            10000));
        QVERIFY(clickWidget(search->mySearchBar()));
        QVERIFY(xdo({QStringLiteral("type"), QStringLiteral("the")}));
        QVERIFY(xdo({QStringLiteral("key"), QStringLiteral("Return")}));
        QVERIFY(zvrtest::waitUntil(
            [search] {
                return !search->model()->waiting() && search->model()->results()->rowCount() > 3 &&
                       platform::ui::Animation::running() == 0;
            },
            30000));
        auto *table = search->resultsViewController()->resultsTableView();
        QImage img;
        const auto rowsDrawn = [&](const QImage &capture) {
            int drawn = 0;
            for (auto *cell : table->visibleCells()) {
                auto *text = platform::ui::viewWithTag(
                    cell->contentView(), ZVRSearchResultsViewController::kTextLabelTag);
                if (text && countPixels(capture, QRect(onScreen(text, QPoint(0, 0)), text->size()),
                                        isText) > 20)
                    ++drawn;
            }
            return drawn >= 3;
        };
        QVERIFY(zvrtest::waitUntil(
            [&] {
                img = captureScreen();
                return rowsDrawn(img);
            },
            10000));
        m_captures.keep(img, QStringLiteral("search-rows"));
        for (auto *cell : table->visibleCells()) {
            auto *dots = platform::ui::viewWithTag(cell->contentView(),
                                                   ZVRSearchResultsViewController::kDotLineTag);
            QVERIFY(dots);
            const QRect row(onScreen(cell, QPoint(0, 0)), cell->size());
            const int lineEnd = onScreen(dots, QPoint(dots->width(), 0)).x();
            const QRect margin(lineEnd + 1, row.top(), row.right() - lineEnd, row.height() - 6);
            QVERIFY2(countPixels(img, margin, isText) == 0,
                     qPrintable(QStringLiteral("a row's text runs past x %1").arg(lineEnd)));
        }
        // A chosen row closes the screen and shows its page, the bars put away.
        const auto first = table->cellForRowAtIndexPath(platform::ui::IndexPath::forRow(0, 0));
        QVERIFY(first && first->isVisible());
        QVERIFY(clickWidget(first));
        QVERIFY(zvrtest::waitUntil(
            [r] {
                return !r->presentedViewController() && r->session()->menuHidden() && settled(r);
            },
            kEventBound));
    }

    // After a jump from the drawer the bookmark button works and a tap on the page hides the
    // bars, with no touch beside the drawer first.
    void bookmarkAfterADrawerJump() {
        auto *r = reading();
        QVERIFY(r);
        auto *s = r->session();
        auto *bar = r->bottomViewController();
        QVERIFY(showBars());
        QVERIFY(clickWidget(bar->view()->findChild<platform::ui::Button *>("menuButton0")));
        QVERIFY(zvrtest::waitUntil(
            [bar] { return bar->pushedAside() && platform::ui::Animation::running() == 0; },
            kEventBound));
        shot(QStringLiteral("drawer"));
        const int from = s->page()->chapterId;
        const int to = from == 1 ? 2 : 1;
        auto *row = bar->tableView->cellForRowAtIndexPath(platform::ui::IndexPath::forRow(to, 0));
        QVERIFY(row);
        QVERIFY(clickWidget(row));
        // The chapter's page is loaded and set up, the drawer and the bars gone.
        QVERIFY(zvrtest::waitUntil(
            [&] { return s->page()->chapterId == to && s->menuHidden() && settled(r); },
            kEventBound));
        QVERIFY(showBars());
        auto *mark = bar->view()->findChild<QWidget *>("bookMarkImageView");
        QVERIFY(!mark->isVisible());
        QVERIFY(clickWidget(bar->view()->findChild<platform::ui::Button *>("menuButton4")));
        QVERIFY2(zvrtest::waitUntil([&] { return s->pageState().bookmarked; }, kEventBound),
                 "the bookmark button did nothing");
        QVERIFY(mark->isVisible());
        shot(QStringLiteral("bookmarked-after-jump"));
        QVERIFY2(hideBars(), "a tap on the page did not hide the bars");
        shot(QStringLiteral("bars-hidden-after-jump"));
        // Back to the first page, where the next steps find the note. Its chapter's page shows
        // no bookmark from its first frame, while it loads: not the ribbon of the page left.
        auto *area = content(r);
        QVERIFY(area->bookMarkShown());
        const QRect ribbon(onScreen(area->view(), QPoint(295, 0)), QSize(11, 13));
        // The ribbon is red; the page, the title and the bars are not.
        const auto ribbonDrawn = [&](const QImage &img) {
            return countPixels(img, ribbon, [](QRgb c) {
                       return qRed(c) > 150 && qGreen(c) < 110 && qBlue(c) < 110;
                   }) > 10;
        };
        QVERIFY(zvrtest::waitUntil([] { return noAnimation(); }, kEventBound));
        QVERIFY2(zvrtest::waitUntil([&] { return ribbonDrawn(captureScreen()); }, kEventBound),
                 "no ribbon drawn");
        shot(QStringLiteral("ribbon-before-jump"));
        bool shownAtOnce = true;
        QVERIFY(jumpToChapter(0, [&] { shownAtOnce = area->bookMarkShown(); }));
        QVERIFY2(!shownAtOnce, "the ribbon of the page left shows on the new one");
        QCOMPARE(s->currentIndex(), 0);
        QVERIFY(!area->bookMarkShown());
        QVERIFY(zvrtest::waitUntil([&] { return !ribbonDrawn(captureScreen()); }, kEventBound));
        shot(QStringLiteral("no-ribbon-after-jump"));
    }

    void leaveTheBook() {
        auto *r = reading();
        QVERIFY(r);
        QVERIFY(showBars());
        QVERIFY(clickAt(onScreen(r->topView(), QPoint(28, 22)))); // "返回"
        QVERIFY(zvrtest::waitUntil(
            [this] { return !reading() && platform::ui::Animation::running() == 0; }, 5000));
        shot(QStringLiteral("back-on-the-shelf"));
    }

    // Opened again from the shelf, the book shows the page it was left on, in the edition it was
    // left in, with the note underlined; then it is left again.
    void reopenFindsTheNote() {
        QVERIFY(openFromShelf(0));
        auto *r = reading();
        QCOMPARE(r->session()->currentLang(), 2);
        auto *web = content(r)->theWebView();
        QPoint span(-1, -1);
        QVERIFY(zvrtest::waitUntil(
            [&] {
                span = zvrtest::elementCenter(*web, QStringLiteral("span.ZVRNote"));
                return span.x() >= 0 && settled(r);
            },
            10000));
        // The underline is drawn under the note's text, on the screen.
        const QPoint at = web->mapToGlobal(span);
        auto underlined = [at](const QImage &img) {
            return countPixels(img, QRect(at.x() - 30, at.y(), 60, 14), [](QRgb c) {
                       return qRed(c) > qBlue(c) + 40 && qGray(c) < 200;
                   }) > 5;
        };
        QVERIFY2(
            zvrtest::waitUntil(
                [&] { return underlined(shot(QStringLiteral("reopened-with-the-note"))); }, 5000),
            "no underline under the note");
        leaveTheBook();
    }
    // A priced book's trial from the store, read to its end; the trial bar's "点击获取", the
    // reader's question, the payment dialog: the bought full copy takes the trial's place on the
    // shelf, and opens as the whole book.
    void trialReplacedByItsFullCopy() {
        ZVRRootViewController *hub = m_delegate->rootViewController();
        QVERIFY(zvrtest::waitUntil(
            [this, hub] { return nav()->topViewController() == hub->bookshelfViewController(); },
            5000));
        QVERIFY(clickWidget(
            hub->bookshelfViewController()->view()->findChild<QWidget *>("storeButton")));
        auto *store = waitForTop<ALTabBarController>();
        QVERIFY(store);
        auto *home = qobject_cast<ZVRRecommendViewController *>(store->selectedViewController());
        QVERIFY(home);
        QVERIFY(zvrtest::waitUntil([home] { return !home->tiles(1).isEmpty(); }, 10000));
        ZVRSubRecommendImageview *tile = nullptr;
        for (auto *t : home->tiles(1))
            if (!tile && t->book()->discountType == 0 && t->book()->bookPriceUSD > 0)
                tile = t;
        QVERIFY(tile);
        const qint64 serverId = tile->book()->bookServerId;
        QVERIFY(zvrtest::waitUntil([tile] { return !tile->bookimageview()->isLoading(); }, 5000));
        shot(QStringLiteral("store"));
        QVERIFY(clickWidget(tile->bookimageview()));
        auto *detail = waitForTop<ZVRBookDetailViewController>();
        QVERIFY(detail);
        QVERIFY(zvrtest::waitUntil(
            [detail] {
                return detail->downloadButton() && detail->downloadButton()->isVisible() &&
                       detail->model()->alreadyPaid() != -1;
            },
            10000));
        shot(QStringLiteral("detail-page"));
        QVERIFY(clickWidget(detail->downloadButton()));
        QVERIFY(
            clickAlertButton(QStringLiteral("确认"), QStringLiteral("已添加至书架,跳转到书架")));
        QVERIFY(zvrtest::waitUntil(
            [this, hub] {
                return nav()->topViewController() == hub->bookshelfViewController() &&
                       platform::ui::Animation::running() == 0;
            },
            10000));
        const auto trial = ZVRDBAction::sharedDBAction().queryBookByServerID(serverId, 2);
        QVERIFY(trial);
        const qint64 trialId = trial->bookId;
        ZVRBookshelfViewController *shelf = hub->bookshelfViewController();
        QVERIFY(zvrtest::waitUntil(
            [shelf, trialId] {
                return shelf->itemViewForBook(trialId) &&
                       shelf->itemViewForBook(trialId)->isVisible() && stateOf(trialId) == 4;
            },
            20000));
        QWidget *item = shelf->itemViewForBook(trialId);
        QVERIFY(clickAt(onScreen(item, item->rect().center())));
        QVERIFY(zvrtest::waitUntil([this] { return reading() && settled(reading()); }, 60000));
        auto *r = reading();
        QVERIFY(zvrtest::waitUntil([r] { return r->session()->editions()->allParsed(); }, 60000));
        // To the end of the trial, a click at the right edge a page.
        auto lastShown = [r] {
            auto *last = r->view()->findChild<QWidget *>("lastView");
            return last && last->isVisible();
        };
        for (int turn = 0; turn < 40 && !lastShown(); ++turn) {
            const int before = r->session()->currentIndex();
            QVERIFY(clickAt(onScreen(r->view(), QPoint(300, 300))));
            zvrtest::waitUntil(
                [&] {
                    return lastShown() || (r->session()->currentIndex() != before && settled(r));
                },
                15000);
        }
        QVERIFY(lastShown());
        shot(QStringLiteral("end-of-the-trial"));
        QVERIFY(clickAt(onScreen(r->view(), QPoint(160, platform::Screen::height() - 60))));
        QVERIFY(zvrtest::waitUntil([&] { return !lastShown(); }, 5000));
        QVERIFY(showBars());
        QWidget *trialButton = r->view()->findChild<QWidget *>("trialButton");
        QVERIFY(trialButton);
        QVERIFY(zvrtest::waitUntil(
            [&] {
                return trialButton->isVisible() &&
                       trialButton->mapTo(r->view(), QPoint(0, 0)).y() >= 0 &&
                       platform::ui::Animation::running() == 0;
            },
            5000));
        // The trial bar is drawn on the screen: dark, with its light button.
        const QImage bar = shot(QStringLiteral("trial-bar"));
        const QRect buttonRect(onScreen(trialButton, QPoint(0, 0)), trialButton->size());
        QVERIFY2(countPixels(bar, buttonRect, [](QRgb c) { return qRed(c) > 200; }) >
                     buttonRect.width() * buttonRect.height() / 3,
                 "the trial bar's button is not on the screen");
        QVERIFY(clickWidget(trialButton));
        QVERIFY(clickAlertButton(QStringLiteral("确认"), QStringLiteral("确认下载全书吗？")));
        // The payment dialog over the shelf the reader went back to.
        QVERIFY(clickAlertButton(QStringLiteral("购买")));
        QVERIFY(zvrtest::waitUntil(
            [serverId] {
                const auto full = ZVRDBAction::sharedDBAction().queryBookByServerID(serverId, 1);
                return full && stateOf(full->bookId) == 4;
            },
            30000));
        const qint64 fullId =
            ZVRDBAction::sharedDBAction().queryBookByServerID(serverId, 1)->bookId;
        m_boughtServerId = serverId;
        QVERIFY(!ZVRDBAction::sharedDBAction().queryBookByID(trialId));
        QVERIFY(!QDir(ZVRFileManager::getCachesDir() + QStringLiteral("/books/%1").arg(trialId))
                     .exists());
        shelf = hub->bookshelfViewController();
        QVERIFY(zvrtest::waitUntil(
            [shelf, fullId] {
                return shelf->itemViewForBook(fullId) &&
                       shelf->itemViewForBook(fullId)->isVisible() &&
                       platform::ui::Animation::running() == 0;
            },
            10000));
        shot(QStringLiteral("full-copy-on-the-shelf"));
        item = shelf->itemViewForBook(fullId);
        QVERIFY(clickAt(onScreen(item, item->rect().center())));
        QVERIFY(zvrtest::waitUntil([this] { return reading() && settled(reading()); }, 60000));
        QVERIFY(!reading()->session()->trial()->barVisible());
        QVERIFY(zvrtest::waitUntil(
            [this] {
                return countPixels(shot(QStringLiteral("full-copy-read")), pageRect(), isText) >
                       2000;
            },
            10000));
        leaveTheBook();
    }

    // A trial kept on the shelf beside its downloaded full copy: the trial bar says the whole
    // book is here, and its button opens it in the trial's place, nothing asked or fetched.
    void aTrialBesideItsDownloadedFullCopyOpensIt() {
        QVERIFY(m_boughtServerId > 0);
        auto &db = ZVRDBAction::sharedDBAction();
        const auto full = db.queryBookByServerID(m_boughtServerId, 1);
        QVERIFY(full && stateOf(full->bookId) == 4);
        // The trial as the store leaves one: record, archive, cover, downloaded.
        const auto trial = full->copy();
        trial->bookId = db.getMaxBookID() + 1;
        trial->bookType = 2;
        QVERIFY(db.saveBook(*trial));
        const QByteArray zip = m_server->bookArchive(m_boughtServerId, 2);
        const QString folder = ZVRFileManager::getBookSavePath(trial->bookId);
        QVERIFY(platform::Folders::writeFileAtomically(
            folder + QStringLiteral("/%1.zip").arg(trial->bookId), zip, true));
        QVERIFY(db.updateBookDownloadFinish(trial->bookId, double(zip.size()) / 1048576.0));
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("RefreshBook"));
        const int downloads = m_server->requestCount(zvrtest::LoopbackServer::DownloadPath);

        ZVRBookshelfViewController *shelf =
            m_delegate->rootViewController()->bookshelfViewController();
        QVERIFY(zvrtest::waitUntil(
            [&] {
                return nav()->topViewController() == shelf &&
                       shelf->itemViewForBook(trial->bookId) &&
                       shelf->itemViewForBook(trial->bookId)->isVisible() &&
                       platform::ui::Animation::running() == 0;
            },
            10000));
        QWidget *item = shelf->itemViewForBook(trial->bookId);
        QVERIFY(clickAt(onScreen(item, item->rect().center())));
        QVERIFY(zvrtest::waitUntil([this] { return reading() && settled(reading()); }, 60000));
        auto *r = reading();
        QCOMPARE(r->session()->readingBook()->bookId, trial->bookId);
        QVERIFY(zvrtest::waitUntil([r] { return r->session()->editions()->allParsed(); }, 60000));
        // The first tap right after an opening is sometimes not reported by the page (see the
        // suite's other roads): the bars are asked for again until they show.
        for (int tap = 0; tap < 3 && r->session()->menuHidden(); ++tap) {
            QVERIFY(clickAt(onScreen(r->view(), QPoint(160, 300))));
            zvrtest::waitUntil([r] { return !r->session()->menuHidden(); }, 3000);
        }
        if (r->session()->menuHidden())
            shot(QStringLiteral("trial-bars-not-shown"));
        QVERIFY(!r->session()->menuHidden());
        auto *button = r->view()->findChild<platform::ui::Button *>("trialButton");
        auto *label = r->view()->findChild<platform::ui::Label *>("trialLabel");
        QVERIFY(button && label);
        QVERIFY(zvrtest::waitUntil(
            [&] {
                return button->isVisible() && button->mapTo(r->view(), QPoint(0, 0)).y() >= 0 &&
                       platform::ui::Animation::running() == 0;
            },
            5000));
        QCOMPARE(label->text(), QStringLiteral("当前为试读，全书已下载"));
        QCOMPARE(button->currentTitle(), QStringLiteral("阅读全书"));
        QVERIFY(button->isEnabled());
        const QImage bar = shot(QStringLiteral("trial-bar-full-copy-here"));
        const QRect buttonRect(onScreen(button, QPoint(0, 0)), button->size());
        QVERIFY2(countPixels(bar, buttonRect, [](QRgb c) { return qGray(c) < 90; }) > 20,
                 "the button's title is not drawn");
        QVERIFY(clickWidget(button));
        QVERIFY2(zvrtest::waitUntil(
                     [&] {
                         return reading() && reading()->session()->readingBook() &&
                                reading()->session()->readingBook()->bookId == full->bookId &&
                                settled(reading());
                     },
                     60000),
                 "the full copy did not open");
        QCOMPARE(platform::ui::AlertCenter::shared().count(), 0);
        QVERIFY(!reading()->session()->trial()->barVisible());
        QVERIFY(zvrtest::waitUntil(
            [this] {
                return countPixels(shot(QStringLiteral("full-copy-from-the-trial-bar")), pageRect(),
                                   isText) > 2000;
            },
            10000));
        QCOMPARE(m_server->requestCount(zvrtest::LoopbackServer::DownloadPath), downloads);
        QVERIFY(db.queryBookByID(trial->bookId)); // the trial stays where it was
        leaveTheBook();
        QVERIFY(ZVRCommon::deleteBookData(trial->bookId));
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("RefreshBook"));
    }

    // The store's tabs when the web service stops answering and comes back: every tab a person
    // touches answers, with a message while the service is gone, and works again once it is
    // back. The network is judged as the program judges it: real probes of the service.
    void storeTabsWhenTheServiceStopsAndComesBack() {
        // The program's own view of the network from here on, as a program that has been
        // running has it: the service answered a moment ago.
        platform::Reachability::clearFakeStatus();
        QCOMPARE(ZVRCheckNetwork::curNetworkStatus(), 2u);
        ZVRRootViewController *hub = m_delegate->rootViewController();
        if (nav()->topViewController() != hub->bookshelfViewController())
            platform::NotificationCenter::defaultCenter().post(QStringLiteral("goBookshelfView"));
        auto *store = openStore();
        QVERIFY(store);
        ALTabBarView *bar = store->customTabBarView();
        const quint16 port = m_server->port();
        m_server->stop();

        auto messageShown = [] {
            return platform::ui::Toast::visibleTexts().contains(ZVRStoreTabProbe::Message);
        };
        auto failureAlert = [] {
            auto *a = platform::ui::AlertCenter::shared().topAlert();
            return a && a->message() == QLatin1String("请求服务器失败");
        };

        auto catalogNotice = [store] {
            auto *c = qobject_cast<ZVRCatalogViewController *>(store->selectedViewController());
            return c && c->noNetWorkView() && c->noNetWorkView()->isVisible();
        };

        // 分类: one failure, one message. Whichever the program learns first (its query fails,
        // or the network watch reports), the page's own notice says it alone: no alert, and no
        // offline message over the page. The tabs that need the service close and are drawn
        // faded.
        const auto alertsBefore = platform::ui::AlertCenter::shared().history().size();
        const auto offlineBefore =
            platform::ui::Toast::history().count(ZVRAppDelegate::OfflineMessage);
        QVERIFY(clickWidget(bar->secondButton()));
        QVERIFY(zvrtest::waitUntil(
            [&] {
                return catalogNotice() && !bar->thirdButton()->isEnabled() &&
                       !ZVRNetworkMessages::isAsking() && platform::ui::Animation::running() == 0;
            },
            20000));
        const QImage said = shot(QStringLiteral("store-service-gone-said"));
        QVERIFY(!failureAlert());
        QCOMPARE(platform::ui::AlertCenter::shared().history().size(), alertsBefore);
        QCOMPARE(platform::ui::Toast::history().count(ZVRAppDelegate::OfflineMessage),
                 offlineBefore);
        {
            // On the screen: the notice's words on a white page, nothing dark laid over it.
            auto *c = qobject_cast<ZVRCatalogViewController *>(store->selectedViewController());
            auto *words = c->noNetWorkView()->findChild<QWidget *>("networkNoticeLabel");
            QVERIFY(words);
            const QRect wordsRect(onScreen(words, QPoint(0, 0)), words->size());
            QVERIFY2(countPixels(said, wordsRect, isText) > 20, "the notice's words are not drawn");
            // A toast over it would darken thousands of points of the white page.
            QWidget *back = c->noNetWorkButton();
            const QRect backRect(onScreen(back, QPoint(0, 0)), back->size());
            // The page above the store's tab bar.
            const QPoint pageTop = onScreen(c->noNetWorkView(), QPoint(0, 0));
            const QRect page(pageTop, QPoint(pageTop.x() + c->noNetWorkView()->width() - 1,
                                             onScreen(bar, QPoint(0, 0)).y() - 1));
            QVERIFY2(countPixels(said, page, isText) < countPixels(said, wordsRect, isText) +
                                                           countPixels(said, backRect, isText) +
                                                           200,
                     "something dark lies over the page");
        }
        // Every message of the moment gone, for a clear picture.
        QVERIFY(zvrtest::waitUntil(
            [] {
                return platform::ui::Toast::visibleTexts().isEmpty() &&
                       platform::ui::Animation::running() == 0;
            },
            15000));
        const QImage closed = shot(QStringLiteral("store-service-gone"));
        const auto light = [](QRgb c) { return qGray(c) > 170; };
        const auto lightIn = [&](const QImage &img, QWidget *w) {
            return countPixels(img, QRect(onScreen(w, QPoint(0, 0)), w->size()), light);
        };
        QVERIFY2(lightIn(closed, bar->thirdButton()) * 2 < lightIn(closed, bar->firstButton()),
                 "a closed tab is not drawn faded");
        // The 书架 button carries its picture, open while the store is closed.
        platform::ui::Button *shelfButton = bar->buttonWithTag(ZVRHubRules::kBookshelfIndex);
        QVERIFY(shelfButton && shelfButton->isEnabled());
        QVERIFY2(lightIn(closed, shelfButton) > 60, "the 书架 button has no picture");

        // 已购, closed: the touch is answered with the network message.
        const int tabBefore = store->selectedIndex();
        QVERIFY(clickWidget(bar->thirdButton()));
        QVERIFY(zvrtest::waitUntil(messageShown, 10000));
        shot(QStringLiteral("store-closed-tab-answers"));
        QCOMPARE(store->selectedIndex(), tabBefore);

        // The service is back: a touch on the closed 分类 opens it and its tree comes.
        QVERIFY(m_server->start(port));
        QVERIFY(zvrtest::waitUntil([&] { return !messageShown(); }, 10000));
        QVERIFY(clickWidget(bar->secondButton()));
        auto *catalog = qobject_cast<ZVRCatalogViewController *>(store->selectedViewController());
        QVERIFY(zvrtest::waitUntil(
            [store, catalog] {
                return store->selectedIndex() == 1 && catalog &&
                       !catalog->catalogButtons().isEmpty() &&
                       !catalog->noNetWorkView()->isVisible() &&
                       platform::ui::Animation::running() == 0;
            },
            15000));
        QVERIFY(bar->thirdButton()->isEnabled());
        QWidget *first = catalog->catalogButtons().first();
        const QImage back = shot(QStringLiteral("store-service-back"));
        QVERIFY2(countPixels(back, QRect(onScreen(first, QPoint(0, 0)), first->size()), isText) >
                     20,
                 "the categories are not drawn");
        // The search tab answers too: its hot keywords come.
        QVERIFY(clickWidget(bar->searchButton()));
        QVERIFY(zvrtest::waitUntil(
            [store] {
                auto *search =
                    qobject_cast<ZVRSearchViewController *>(store->selectedViewController());
                return search && !search->model()->keywordsArray().isEmpty();
            },
            10000));
        shot(QStringLiteral("store-search-back"));
    }

    // Signed in, a priced book's payment dialog is answered after the web service stopped: the
    // store charges, the verification cannot be made ("购买验证失败，若您已付款可以到同步页面恢复
    // 购买。", once), and the page offers the book as bought ("下载"), never at its price. The
    // web service comes back: without a tap the purchase is verified and the book arrives, paid
    // once.
    void aBookPaidWhileTheServiceIsGoneArrives() {
        // The network is judged as the program judges it: real probes of the service.
        platform::Reachability::clearFakeStatus();
        const QString email = QStringLiteral("paid@zevrin.test");
        const QString account = signIn(email, QStringLiteral("secret_2"), QStringLiteral("付款人"));
        auto *home = openStoreHome();
        QVERIFY(home);
        // A priced book of which nothing is on the device.
        ZVRSubRecommendImageview *tile = nullptr;
        for (auto *t : home->tiles(1)) {
            const qint64 id = t->book()->bookServerId;
            if (!tile && t->book()->discountType == 0 && t->book()->bookPriceUSD > 0 &&
                !ZVRDBAction::sharedDBAction().queryBookByServerID(id))
                tile = t;
        }
        QVERIFY(tile);
        const qint64 serverId = tile->book()->bookServerId;
        QVERIFY(clickWidget(tile->bookimageview()));
        auto *detail = waitForTop<ZVRBookDetailViewController>();
        QVERIFY(detail);
        const auto fullText = [detail]() -> QString {
            auto *button = detail->priceButton();
            auto *label = button ? button->findChild<platform::ui::Label *>("priceLable") : nullptr;
            return label && button->isVisible() ? label->text() : QString();
        };
        QVERIFY(zvrtest::waitUntil(
            [&] { return detail->model()->alreadyPaid() == 0 && fullText().startsWith('$'); },
            10000));
        shot(QStringLiteral("paid-while-gone-price"));

        // The payment dialog; the web service stops before the person answers it.
        QVERIFY(clickWidget(detail->priceButton()));
        auto &alerts = platform::ui::AlertCenter::shared();
        QVERIFY(zvrtest::waitUntil(
            [&] {
                return alerts.topAlert() &&
                       alerts.topAlert()->buttonTitles().contains(QStringLiteral("购买"));
            },
            20000));
        const quint16 port = m_server->port();
        m_server->stop();
        const int ordersBefore = int(m_server->orders().size());
        QVERIFY(clickAlertButton(QStringLiteral("购买")));
        const QString failed = QStringLiteral("购买验证失败，若您已付款可以到同步页面恢复购买。");
        // Said, over a page that offers the book as bought. (A store tab behind the page may
        // say its own failure as well.)
        const auto failedShown = [&] {
            for (auto *a : alerts.visibleAlerts())
                if (a->message() == failed)
                    return true;
            return false;
        };
        QVERIFY(zvrtest::waitUntil(
            [&] {
                return failedShown() && fullText() == QStringLiteral("下载") &&
                       platform::ui::Animation::running() == 0;
            },
            20000));
        shot(QStringLiteral("paid-while-gone-said"));
        // The failure was said once, however many verifications met the stopped service.
        const auto timesSaid = [&] {
            int n = 0;
            for (const auto &record : alerts.history())
                n += record.message == failed ? 1 : 0;
            return n;
        };
        QCOMPARE(timesSaid(), 1);
        while (alerts.topAlert())
            QVERIFY(clickAlertButton(alerts.topAlert()->buttonTitles().first()));
        QVERIFY(zvrtest::waitUntil([&] { return platform::ui::Animation::running() == 0; }, 5000));
        const QImage gone = shot(QStringLiteral("paid-while-gone-no-price"));
        QCOMPARE(fullText(), QStringLiteral("下载"));
        QVERIFY(!detail->downloadButton()); // no trial offered beside a bought book
        const QRect bought(onScreen(detail->priceButton(), QPoint(0, 0)),
                           detail->priceButton()->size());
        QVERIFY2(countPixels(gone, bought, [](QRgb c) { return qRed(c) > 200 && qBlue(c) < 120; }) >
                     bought.width() * bought.height() / 3,
                 "the bought book's button is not on the screen");
        QVERIFY2(countPixels(gone, bought, [](QRgb c) { return qGray(c) > 230; }) > 20,
                 "the bought book's button has no text");

        // The web service is back: the book comes by itself.
        QVERIFY(m_server->start(port));
        QVERIFY(
            clickAlertButton(QStringLiteral("取消"), QStringLiteral("已添加至书架,跳转到书架")));
        QVERIFY(zvrtest::waitUntil(
            [serverId] {
                const auto full = ZVRDBAction::sharedDBAction().queryBookByServerID(serverId, 1);
                return full && stateOf(full->bookId) == 4;
            },
            30000));
        QVERIFY(zvrtest::waitUntil([&] { return fullText() == QStringLiteral("阅 读"); }, 5000));
        shot(QStringLiteral("paid-while-gone-arrived"));
        QVERIFY(m_server->ownsBook(account, serverId));
        QCOMPARE(int(m_server->orders().size()), ordersBefore);
        QCOMPARE(timesSaid(), 1);
        auto &defaults = platform::UserDefaults::standard();
        defaults.removeObjectForKey(QStringLiteral("sessionID"));
        defaults.setObject(QStringLiteral("accountID"), QStringLiteral("0"));
    }

    // The session lapses while a review is being written and no re-login password is kept:
    // one alert says so and offers the login; the typed review stays in its field through the
    // login, and goes up afterwards.
    void aLapsedSignInKeepsTheTypedReview() {
        const QString email = QStringLiteral("display@zevrin.test");
        signIn(email, QStringLiteral("secret_1"), QStringLiteral("屏幕读者"));
        auto *screen = new ZVRReviewViewController();
        screen->bookId = 1001;
        screen->total = QStringLiteral("0");
        nav()->pushViewController(screen, false);
        QVERIFY(waitForTop<ZVRReviewViewController>() == screen);
        m_server->expireAllSessions();

        const QString text = QStringLiteral("A review typed by hand");
        QVERIFY(clickWidget(screen->mainBodyText()));
        QVERIFY(
            xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text}));
        QVERIFY(zvrtest::waitUntil([&] { return screen->mainBodyText()->text() == text; }, 5000));
        QVERIFY(clickWidget(screen->buttonText1()));
        auto &alerts = platform::ui::AlertCenter::shared();
        QVERIFY(zvrtest::waitUntil(
            [&] {
                return alerts.topAlert() &&
                       alerts.topAlert()->message() == QStringLiteral("登录已过期，请重新登录") &&
                       !screen->model()->isUploading();
            },
            20000));
        QCOMPARE(alerts.count(), 1); // said once
        QCOMPARE(screen->mainBodyText()->text(), text);
        QVERIFY(
            platform::UserDefaults::standard().stringForKey(QStringLiteral("sessionID")).isEmpty());
        shot(QStringLiteral("lapsed-sign-in-said"));
        QVERIFY(clickAlertButton(QStringLiteral("登录")));
        auto *login = waitForTop<ZVRLogInViewController>();
        QVERIFY(login);
        QCOMPARE(login->emailText()->text(), email);
        shot(QStringLiteral("lapsed-sign-in-login"));
        QVERIFY(clickWidget(login->passwordText()));
        QVERIFY(xdo({QStringLiteral("type"), QStringLiteral("secret_1")}));
        QVERIFY(clickWidget(login->longInButton()));
        QVERIFY(clickAlertButton(QStringLiteral("确认"), QStringLiteral("登录成功")));
        QVERIFY(waitForTop<ZVRReviewViewController>() == screen);
        QCOMPARE(screen->mainBodyText()->text(), text);
        const QImage back = shot(QStringLiteral("lapsed-sign-in-review-kept"));
        const QRect field(onScreen(screen->mainBodyText(), QPoint(0, 0)),
                          screen->mainBodyText()->size());
        QVERIFY2(countPixels(back, field, isText) > 100, "the review text is not on the screen");
        QVERIFY(clickWidget(screen->buttonText1()));
        QVERIFY(clickAlertButton(QStringLiteral("确定"), QStringLiteral("评论成功")));
        QCOMPARE(m_server->reviews(1001).first().value("comment").toString(), text);
    }

    // Through every road above (the reader opened, left and opened again, the store's screens,
    // the login and review screens) the window stayed on the native window it was first shown
    // on: a window manager's close message reaches it whenever it is sent.
    void oneNativeWindowThroughout() {
        QVERIFY(m_delegate->window()->isVisible());
        QCOMPARE(m_nativeWindowChanges, 0);
        QCOMPARE(m_delegate->window()->internalWinId(), m_nativeWindow);
    }
};

// What the store says, with and without a web service (tst_storemessages.cpp).
int runStoreMessageTests(bool haveDisplay, int argc, char *argv[]);
// Selections, the drawer and the keyboard on the reading screen (tst_readinginput.cpp).
int runReadingInputTests(bool haveDisplay, int argc, char *argv[]);

int main(int argc, char *argv[]) {
    return runOnVirtualDisplay(argc, argv, [&](bool haveDisplay) {
        TestDisplay test(haveDisplay);
        const bool onlyInput = !qgetenv("ZVR_ONLY_INPUT").isEmpty();
        int rc = 0;
        if (!onlyInput) {
            rc = QTest::qExec(&test, argc, argv);
            rc |= runStoreMessageTests(haveDisplay, argc, argv);
        }
        // The reading screen's input, with a program of its own once the one above has gone.
        rc |= runReadingInputTests(haveDisplay, argc, argv);
        return rc;
    });
}

#include "tst_display.moc"
