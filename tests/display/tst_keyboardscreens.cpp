// The screens off the main road walked with the keyboard alone on a real X display (a virtual X
// server of its own, keys from xdotool, captures of the display): the first-run guide's button is
// a stop for Tab; the shelf, the store's home page and a book's detail page are gone round with
// Tab in the order a person reads them, every stop outlined on the screen; a review is typed and
// sent by keys (Tab leaves the text box, no tab character is typed) and listed under the title
// typed; a search of the store is typed and run by keys, and a book it found opened by keys (Tab
// from the field to 取消 and on to the results); a category's page is gone round with every stop
// outlined and typing never lands in its search bar hidden above the grid, and its next pages are
// loaded by keys; the reader's brightness and page sliders are reached by Tab and moved by the
// arrow keys and Page Down. Every key is waited for until the program has it. Captures go to
// "display-captures/keyboard-screens/".

#include "Logic/Reading/ZVRReadingEditions.h"
#include "Logic/Reading/ZVRReadingSession.h"
#include "Logic/Store/ZVRSearchModel.h"
#include "Models/ZVRBook.h"
#include "Platform/UserDefaults.h"
#include "Platform/ui/AlertCenter.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/KeyboardFocus.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/ScrollView.h"
#include "Platform/ui/SearchBar.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/TextView.h"
#include "Platform/ui/Window.h"
#include "Views/Bookshelf/ZVRBookshelfItemView.h"
#include "Views/Bookshelf/ZVRBookshelfViewController.h"
#include "Views/Reading/ZVRBottomViewController.h"
#include "Views/Reading/ZVRReadingViewController.h"
#include "Views/Reading/ZVRReviewViewController.h"
#include "Views/Reading/ZVRSlider.h"
#include "Views/Search/ZVRSearchViewController.h"
#include "Views/Store/Tabbar/ALTabBarController.h"
#include "Views/Store/ZVRBookDetailViewController.h"
#include "Views/Store/ZVRCatalogViewController.h"
#include "Views/Store/ZVRRecommendViewController.h"
#include "Views/Store/ZVRSubCatalogBookItemView.h"
#include "Views/Store/ZVRSubCatalogViewController.h"
#include "Views/Store/ZVRSubRecommendImageview.h"
#include "ZVRAppDelegate.h"
#include "ZVRRootViewController.h"
#include "ZVRWelcomeViewController.h"

#include "support/LoopbackServer.h"
#include "support/WebTestUtil.h"

#include "ReaderSuite.h"

#include <QApplication>
#include <QTest>

namespace {

using namespace zvrdisplay;
using platform::ui::KeyboardFocus;

// The outline's blue.
bool isMarkBlue(QRgb c) {
    return qBlue(c) > 200 && qRed(c) < 60 && qGreen(c) > 90 && qGreen(c) < 160;
}

// Whether `b` comes after `a` as a person reads a screen: on the same line (their heights
// overlap by more than half of the lower one) further right, else further down.
bool readsAfter(const QRect &a, const QRect &b) {
    const int overlap = qMin(a.bottom(), b.bottom()) - qMax(a.top(), b.top());
    if (overlap > qMin(a.height(), b.height()) / 2)
        return b.left() > a.left();
    return b.top() > a.top();
}

double meanGrey(const QImage &img, const QRect &r) {
    const QRect area = r.intersected(img.rect());
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            sum += qGray(img.pixel(x, y));
    return area.isEmpty() ? 0 : sum / (area.width() * area.height());
}

bool isTextBox(QWidget *w) {
    return qobject_cast<QLineEdit *>(w) || qobject_cast<QPlainTextEdit *>(w);
}

QString describe(QWidget *w) {
    if (!w)
        return QStringLiteral("nothing");
    const QRect r = onScreen(w);
    QString name = w->objectName();
    if (auto *b = qobject_cast<platform::ui::Button *>(w); b && !b->currentTitle().isEmpty())
        name += QLatin1Char(' ') + b->currentTitle();
    return QStringLiteral("%1 (%2) at %3,%4 %5x%6")
        .arg(name, QString::fromLatin1(w->metaObject()->className()))
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height());
}

} // namespace

class TestKeyboardScreens : public ReaderSuite {
    Q_OBJECT
public:
    explicit TestKeyboardScreens(bool haveDisplay) : ReaderSuite(haveDisplay) {}

private:
    ALTabBarController *m_store = nullptr;
    qint64 m_freeBook = 0;

    QWidget *focused() const { return KeyboardFocus::focusWidgetOf(m_delegate->window()); }
    // A key, then the moment the program has taken it: the key seen by the widget with the
    // keyboard and handled (whether it moved anything or not).
    bool press(const QString &name) {
        KeyWatch seen;
        return key(name) && seen.wait(1, kEventBound);
    }
    // Text typed (ASCII: a key a character), once every key of it has come and been handled.
    bool type(const QString &text) {
        KeyWatch seen;
        return xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
                    text}) &&
               seen.wait(int(text.size()), kEventBound);
    }
    // The outline around the keyboard's stop, on the screen (the X server draws it a moment
    // after the widgets say so).
    bool outlinedOnScreen() {
        QWidget *mark = KeyboardFocus::mark();
        if (!mark)
            return false;
        const QRect area = onScreen(mark).intersected(onScreen(m_delegate->window()));
        return !area.isEmpty() && zvrtest::waitUntil(
                                      [&] {
                                          const int blue =
                                              countPixels(captureScreen(), area, isMarkBlue);
                                          return blue > qMin(40, area.width() * area.height() / 3);
                                      },
                                      5000);
    }
    // Tab until `reached` holds for the keyboard's widget (at most two rounds of a screen).
    bool tabUntil(const std::function<bool(QWidget *)> &reached) {
        for (int i = 0; i < 120; ++i) {
            if (focused() && reached(focused()))
                return true;
            if (!press(QStringLiteral("Tab")))
                return false;
        }
        return focused() && reached(focused());
    }
    bool tabTo(QWidget *w) {
        return w && tabUntil([w](QWidget *f) { return f == w; });
    }
    // Goes once round the screen with Tab: every stop outlined on the screen, each after the one
    // before as a person reads (both places taken after the key, when a scroll view may have
    // brought the new one into sight), so that the round turns back up only once, from the last
    // stop to the first. `check` sees every stop. The stops, in the order reached.
    QList<QWidget *> goRound(const QString &screen,
                             const std::function<void(QWidget *)> &check = {}) {
        // A screen that builds its content again meanwhile (the store's banners, whose pages a
        // carousel makes and lets go of as it turns) is gone round again.
        for (int attempt = 0; attempt < 3; ++attempt) {
            bool rebuilt = false;
            const QList<QWidget *> stops = goRoundOnce(screen, check, &rebuilt);
            if (!rebuilt)
                return stops;
        }
        return {};
    }
    QList<QWidget *> goRoundOnce(const QString &screen, const std::function<void(QWidget *)> &check,
                                 bool *rebuilt) {
        QList<QPointer<QWidget>> stops;
        int turns = 0;
        QStringList walk;
        for (int i = 0; i < 100; ++i) {
            if (!press(QStringLiteral("Tab")))
                break;
            QWidget *now = focused();
            walk << describe(now);
            // Pages a carousel let go of meanwhile are forgotten; the round begins again only
            // when its first stop went.
            if (!stops.isEmpty() && !stops.first()) {
                *rebuilt = true;
                return {};
            }
            stops.removeIf([](const QPointer<QWidget> &p) { return !p; });
            if (!now || (!KeyboardFocus::isTarget(now) && !isTextBox(now))) {
                qWarning("%s: Tab reached %s", qPrintable(screen), qPrintable(describe(now)));
                return {};
            }
            if (check)
                check(now);
            // A text box shows its caret instead.
            if (!isTextBox(now) && !outlinedOnScreen()) {
                qWarning("%s: no outline on the screen for %s", qPrintable(screen),
                         qPrintable(describe(now)));
                return {};
            }
            if (!stops.isEmpty() && !readsAfter(onScreen(stops.last()), onScreen(now)))
                ++turns;
            if (!stops.isEmpty() && now == stops.first())
                break;
            stops << now;
        }
        QList<QWidget *> out;
        for (const auto &s : stops)
            out << s.data();
        const bool round = !stops.isEmpty() && focused() == stops.first();
        if (!round || turns != 1) {
            qWarning("%s: %s, %d turns back up; the walk:\n  %s", qPrintable(screen),
                     round ? "round" : "no round", turns, qPrintable(walk.join("\n  ")));
            return {};
        }
        m_captures.keep(captureScreen(), screen + QStringLiteral("-round"));
        return out;
    }
    ZVRBookshelfViewController *shelf() const {
        return m_delegate->rootViewController()->bookshelfViewController();
    }
    // Presses the keyboard's stop with Return and waits for the screen of type T on top.
    template <typename T> T *returnTo() {
        if (!press(QStringLiteral("Return")))
            return nullptr;
        return waitForTop<T>();
    }
    template <typename T> T *storeTab() const {
        return m_store ? qobject_cast<T *>(m_store->selectedViewController()) : nullptr;
    }

    // 分类 → 小说 by keys alone: the categories tab reached by Tab and pressed, then the
    // category's button; its page once it is on top.
    ZVRSubCatalogViewController *novelsByKeys() {
        if (!m_store || !tabTo(m_store->customTabBarView()->secondButton()) ||
            !press(QStringLiteral("Return")))
            return nullptr;
        if (!zvrtest::waitUntil(
                [this] {
                    auto *c = storeTab<ZVRCatalogViewController>();
                    return c && !c->catalogButtons().isEmpty() && noAnimation();
                },
                15000))
            return nullptr;
        platform::ui::Button *novels = nullptr;
        for (auto *b : storeTab<ZVRCatalogViewController>()->catalogButtons())
            if (b->currentTitle() == QStringLiteral("小说"))
                novels = b;
        if (!novels || !tabTo(novels))
            return nullptr;
        return returnTo<ZVRSubCatalogViewController>();
    }

private slots:
    void initTestCase() {
        if (const QString missing = prepareDisplay(QString(), QStringLiteral("keyboard-screens"));
            !missing.isEmpty())
            QSKIP(qPrintable(missing));
        // A first start (the guide shows) of a signed-in reader, the store's shop window and
        // its categories on the web service.
        makeFolder(false);
        QVERIFY(startService(false));
        m_server->addDemoCatalogue({});
        signIn(QStringLiteral("keys@zevrin.test"), QStringLiteral("secret_1"),
               QStringLiteral("键盘读者"));
        QVERIFY(runProgram());
    }
    void cleanupTestCase() { stopProgram(); }

    // The guide's "开始阅读" is a stop for Tab: the guide pages to it, outlined; Return leaves.
    void theGuidesButtonIsATabStop() {
        QVERIFY(zvrtest::waitUntil(
            [this] {
                auto *g = m_delegate->rootViewController()->welcomeViewController();
                return g && g->view()->isVisible() && noAnimation();
            },
            10000));
        ZVRWelcomeViewController *guide = m_delegate->rootViewController()->welcomeViewController();
        QVERIFY(press(QStringLiteral("Tab")));
        QCOMPARE(focused(), static_cast<QWidget *>(guide->startButton()));
        QVERIFY(zvrtest::waitUntil(
            [&] { return guide->scrollView()->contentOffset().x() == 4 * 320 && noAnimation(); },
            5000));
        QVERIFY2(outlinedOnScreen(), "the guide's button shows no outline");
        shot(QStringLiteral("guide-button"));
        QPointer<ZVRWelcomeViewController> gone(guide);
        QVERIFY(key(QStringLiteral("Return")));
        QVERIFY(zvrtest::waitUntil(
            [&] { return (!gone || !gone->view()->isVisible()) && noAnimation(); }, 5000));
    }

    // The shelf: its title bar, the last book read and the grid, as a person reads them. Its
    // search bar waits put away above the grid: going round brings it into sight nowhere (the
    // shelf stays where it rests) and never takes the keyboard. Pulled down by the wheel, it is a
    // stop between the title bar and the books; Tab passing through it searches nothing, typing
    // in it searches the shelf, and its 取消 is reached by Tab and ends the search.
    void theShelfIsGoneRoundInReadingOrder() {
        QVERIFY(shelfItem(0));
        QVERIFY(zvrtest::waitUntil(
            [this] { return nav()->topViewController() == shelf() && noAnimation(); }, 10000));
        platform::ui::SearchBar *bar = shelf()->searchBar();
        QWidget *field = bar->textField();
        QVERIFY(KeyboardFocus::isCovered(bar));
        const qreal resting = shelf()->tableView()->contentOffset().y();
        const auto barAway = [&](QWidget *w) {
            QVERIFY2(!bar->isAncestorOf(w), "Tab reached the search bar put away");
            QVERIFY2(KeyboardFocus::isCovered(bar), "the search bar came into sight");
            QCOMPARE(shelf()->tableView()->contentOffset().y(), resting);
        };
        const QList<QWidget *> stops = goRound(QStringLiteral("shelf"), barAway);
        QVERIFY(!stops.isEmpty());
        int books = 0;
        for (QWidget *w : stops)
            books += qobject_cast<ZVRBookshelfItemView *>(w) ? 1 : 0;
        QVERIFY2(books >= 1, "Tab reached no book");

        // Pulled down into sight by the wheel, the field is a stop in its place on the screen.
        const QRect table = onScreen(shelf()->tableView());
        QVERIFY(xdo({QStringLiteral("mousemove"), QString::number(table.center().x()),
                     QString::number(table.center().y())}));
        QVERIFY(xdo({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("3"),
                     QStringLiteral("4")}));
        QVERIFY(zvrtest::waitUntil(
            [&] {
                return !KeyboardFocus::isCovered(bar) && !shelf()->tableView()->isDragging() &&
                       !shelf()->tableView()->isDecelerating() && noAnimation();
            },
            10000));
        shot(QStringLiteral("shelf-search-bar-in-sight"));
        QList<QWidget *> inSight = goRound(QStringLiteral("shelf-search-bar"));
        QVERIFY(inSight.contains(field));
        // From the top of the screen: the round began where the keyboard was.
        for (qsizetype i = 1; i < inSight.size(); ++i)
            if (!readsAfter(onScreen(inSight[i - 1]), onScreen(inSight[i]))) {
                inSight = inSight.mid(i) + inSight.mid(0, i);
                break;
            }
        const qsizetype at = inSight.indexOf(field);
        for (qsizetype i = 0; i < inSight.size(); ++i) {
            QWidget *w = inSight[i];
            if (shelf()->navView()->isAncestorOf(w))
                QVERIFY2(i < at, qPrintable(describe(w) + " comes after the search field"));
            else if (w != field)
                QVERIFY2(i > at, qPrintable(describe(w) + " comes before the search field"));
        }
        QVERIFY(!shelf()->isSearching()); // Tab passed through the field: no search
        QVERIFY(!platform::ui::isHidden(shelf()->navView()));

        // Typed in, the field searches the shelf; 取消, reached by Tab, ends the search.
        QVERIFY(tabTo(field));
        QVERIFY(!shelf()->isSearching());
        QVERIFY(type(QStringLiteral("light")));
        QVERIFY(zvrtest::waitUntil(
            [&] {
                return shelf()->isSearching() && bar->text() == QStringLiteral("light") &&
                       shelf()->searchArray().size() == 1 && noAnimation();
            },
            5000));
        shot(QStringLiteral("shelf-searched-by-keys"));
        QVERIFY(tabTo(bar->cancelButton()));
        QVERIFY(outlinedOnScreen());
        QVERIFY(press(QStringLiteral("Return")));
        QVERIFY(zvrtest::waitUntil(
            [&] {
                return !shelf()->isSearching() && !platform::ui::isHidden(shelf()->navView()) &&
                       noAnimation();
            },
            5000));
        QVERIFY(bar->text().isEmpty());
        shot(QStringLiteral("shelf-search-ended-by-keys"));
    }

    // The store's home page: the title bar, the banners, the sections' covers and their "全部",
    // the topics, then the tab bar at the foot, as a person reads them.
    void theStoresHomeIsGoneRoundInReadingOrder() {
        QVERIFY(tabUntil([](QWidget *f) { return f->objectName() == "storeButton"; }));
        m_store = returnTo<ALTabBarController>();
        QVERIFY(m_store);
        auto *home = storeTab<ZVRRecommendViewController>();
        QVERIFY(home);
        QVERIFY(zvrtest::waitUntil(
            [home] { return !home->tiles(1).isEmpty() && !home->tiles(2).isEmpty(); }, 15000));
        QVERIFY(zvrtest::waitUntil([] { return noAnimation(); }, 5000));
        const QList<QWidget *> stops = goRound(QStringLiteral("store-home"));
        QVERIFY(!stops.isEmpty());
        // The tab bar comes last, the covers before it.
        ALTabBarView *bar = m_store->customTabBarView();
        QVERIFY(stops.contains(bar->firstButton()));
        QVERIFY(stops.contains(home->tiles(1).first()));
        QVERIFY(stops.indexOf(home->tiles(1).first()) < stops.indexOf(bar->firstButton()));
    }

    // A free book's detail page from its cover, by keys; gone round in reading order.
    void theDetailPageIsGoneRoundInReadingOrder() {
        auto *home = storeTab<ZVRRecommendViewController>();
        QVERIFY(home);
        ZVRSubRecommendImageview *free = nullptr;
        for (auto *t : home->tiles(1))
            if (!free && t->book() && t->book()->bookPriceUSD == 0 && t->book()->discountType == 0)
                free = t;
        QVERIFY(free);
        m_freeBook = free->book()->bookServerId;
        QVERIFY(tabTo(free));
        auto *detail = returnTo<ZVRBookDetailViewController>();
        QVERIFY(detail);
        QVERIFY(zvrtest::waitUntil(
            [detail] {
                return detail->showBookReviewButton() &&
                       detail->showBookReviewButton()->isVisible();
            },
            15000));
        QVERIFY(zvrtest::waitUntil([] { return noAnimation(); }, 5000));
        const QList<QWidget *> stops = goRound(QStringLiteral("detail"));
        QVERIFY(!stops.isEmpty());
        QVERIFY(stops.contains(detail->showBookReviewButton()));
    }

    // 撰写书评 by keys: the box takes the text, Tab goes on to the title (no tab character in
    // the box), Tab to 发表评论, Return sends it under the title typed; Return answers "评论成功"
    // and the screen goes. The detail page lists the review under its title.
    void aReviewIsTypedAndSentByKeys() {
        auto *detail = qobject_cast<ZVRBookDetailViewController *>(nav()->topViewController());
        QVERIFY(detail);
        QVERIFY(tabTo(detail->showBookReviewButton()));
        auto *review = returnTo<ZVRReviewViewController>();
        QVERIFY(review);
        QVERIFY(tabTo(review->mainBodyText()));
        QVERIFY(type(QStringLiteral("Every page a pleasure")));
        QVERIFY(press(QStringLiteral("Tab")));
        QCOMPARE(focused(), static_cast<QWidget *>(review->titleTextField()));
        QVERIFY(type(QStringLiteral("Keys only")));
        QVERIFY(press(QStringLiteral("Tab")));
        QCOMPARE(focused(), static_cast<QWidget *>(review->buttonText1()));
        QVERIFY2(outlinedOnScreen(), "发表评论 shows no outline");
        QCOMPARE(review->mainBodyText()->text(), QStringLiteral("Every page a pleasure"));
        shot(QStringLiteral("review-typed"));
        // Shift+Tab goes back the same way.
        QVERIFY(press(QStringLiteral("shift+Tab")));
        QCOMPARE(focused(), static_cast<QWidget *>(review->titleTextField()));
        QVERIFY(press(QStringLiteral("Tab")));
        QVERIFY(press(QStringLiteral("Return")));
        QJsonObject sent;
        QVERIFY(zvrtest::waitUntil(
            [&] {
                for (const QJsonObject &r : m_server->reviews(m_freeBook))
                    if (r.value("comment").toString() == QLatin1String("Every page a pleasure"))
                        sent = r;
                return !sent.isEmpty();
            },
            kEventBound));
        QCOMPARE(sent.value("title").toString(), QStringLiteral("Keys only"));
        // "评论成功" answered with Return leaves the screen.
        const bool said = zvrtest::waitUntil(
            [] {
                auto *a = platform::ui::AlertCenter::shared().topAlert();
                return a && a->message() == QStringLiteral("评论成功");
            },
            10000);
        auto *top = platform::ui::AlertCenter::shared().topAlert();
        QVERIFY2(said, qPrintable(top ? top->title() + QLatin1Char('/') + top->message()
                                      : QStringLiteral("no alert")));
        shot(QStringLiteral("review-sent"));
        QVERIFY(key(QStringLiteral("Return")));
        QCOMPARE(waitForTop<ZVRBookDetailViewController>(), detail);
        QVERIFY(zvrtest::waitUntil([] { return platform::ui::AlertCenter::shared().count() == 0; },
                                   5000));

        // The page asked for its latest reviews again: the new one under its title, in sight
        // with 撰写书评 below it, reached by Tab.
        const auto titleRow = [detail]() -> platform::ui::Label * {
            for (auto *l : detail->tableView()->findChildren<platform::ui::Label *>())
                if (l->text() == QLatin1String("Keys only") && l->isVisible())
                    return l;
            return nullptr;
        };
        QVERIFY(zvrtest::waitUntil([&] { return titleRow() != nullptr; }, kEventBound));
        QVERIFY(tabTo(detail->showBookReviewButton()));
        QVERIFY(zvrtest::waitUntil(
            [&] {
                return !detail->tableView()->isDragging() &&
                       !detail->tableView()->isDecelerating() && noAnimation();
            },
            kEventBound));
        QVERIFY(titleRow());
        QVERIFY2(onScreen(m_delegate->window()).contains(onScreen(titleRow())),
                 qPrintable(describe(titleRow())));
        // The title drawn in the reviews' blue.
        const auto reviewBlue = [](QRgb c) {
            return qAbs(qRed(c) - 64) < 40 && qAbs(qGreen(c) - 131) < 40 &&
                   qAbs(qBlue(c) - 169) < 40 && qBlue(c) > qRed(c) + 50;
        };
        QVERIFY2(
            zvrtest::waitUntil(
                [&] { return countPixels(captureScreen(), onScreen(titleRow()), reviewBlue) > 20; },
                5000),
            "the review's title is not drawn");
        shot(QStringLiteral("review-listed-under-its-title"));
    }

    // The store's search by keys: the field has the keys when its tab is opened with them;
    // typed and run with Return.
    void aStoreSearchIsTypedAndRunByKeys() {
        QVERIFY(m_store);
        auto *detail = qobject_cast<ZVRBookDetailViewController *>(nav()->topViewController());
        QVERIFY(detail);
        QVERIFY(tabUntil([](QWidget *f) { return f->objectName() == "backButton"; }));
        QVERIFY(returnTo<ALTabBarController>() == m_store);
        QVERIFY(tabTo(m_store->customTabBarView()->searchButton()));
        QVERIFY(press(QStringLiteral("Return")));
        QVERIFY(zvrtest::waitUntil([this] { return storeTab<ZVRSearchViewController>(); }, 5000));
        auto *search = storeTab<ZVRSearchViewController>();
        QWidget *field = search->searchBar()->textField();
        QVERIFY(zvrtest::waitUntil([&] { return focused() == field && noAnimation(); }, 5000));
        QVERIFY(type(QStringLiteral("Austen")));
        shot(QStringLiteral("search-typed"));
        QVERIFY(key(QStringLiteral("Return")));
        QVERIFY(zvrtest::waitUntil(
            [&] {
                return search->model()->n() == ZVRSearchModel::kResults &&
                       !search->model()->booksArray().isEmpty() && noAnimation();
            },
            15000));
        shot(QStringLiteral("search-results"));
        // Leaving the field with Tab and coming back to it with Shift+Tab.
        QVERIFY(tabUntil([field](QWidget *f) { return f != field; }));
        QVERIFY(tabUntil([field](QWidget *f) { return f == field; }));
    }

    // A book found by the store's search opened by keys alone, in a window the window system
    // has given the keyboard (as a window manager does): there the field's editing shows the
    // veil and 取消. The search run with Return takes the veil away and the keyboard out of the
    // field; Tab goes from the field to 取消 and on to the results, Down along them, Return
    // opens the book's detail page. Back on the results, 取消 pressed with Return brings the
    // hot keywords back.
    void aSearchResultIsOpenedByKeys() {
        auto *search = storeTab<ZVRSearchViewController>();
        QVERIFY(search);
        QWidget *window = m_delegate->window();
        QVERIFY(xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                     QString::number(window->winId())}));
        QVERIFY(zvrtest::waitUntil([&] { return QApplication::activeWindow() == window; }, 5000));
        platform::ui::SearchBar *bar = search->searchBar();
        QWidget *field = bar->textField();
        platform::ui::Button *cancel = bar->cancelButton();
        QVERIFY(tabTo(field));
        QVERIFY(zvrtest::waitUntil(
            [&] {
                return !platform::ui::isHidden(search->dimmingView()) && cancel->isVisible() &&
                       noAnimation();
            },
            5000));
        QVERIFY(key(QStringLiteral("ctrl+a")));
        QVERIFY(type(QStringLiteral("Orwell")));
        QVERIFY(zvrtest::waitUntil([&] { return bar->text() == QStringLiteral("Orwell"); }, 5000));
        shot(QStringLiteral("search-orwell-typed"));
        QVERIFY(key(QStringLiteral("Return")));
        platform::ui::TableView *results = search->tableView();
        QVERIFY(zvrtest::waitUntil(
            [&] {
                return search->model()->n() == ZVRSearchModel::kResults &&
                       !search->model()->booksArray().isEmpty() &&
                       platform::ui::isHidden(search->dimmingView()) && noAnimation();
            },
            15000));
        QVERIFY2(focused() != field, "the field kept the keyboard after the search");
        shot(QStringLiteral("search-orwell-results"));

        // From the field, Tab goes to 取消 (the editing goes on there, the veil goes with the
        // typing), then to the results.
        QVERIFY(tabTo(field));
        QVERIFY(zvrtest::waitUntil([&] { return cancel->isVisible(); }, 5000));
        QVERIFY(press(QStringLiteral("Tab")));
        QCOMPARE(focused(), static_cast<QWidget *>(cancel));
        QVERIFY(zvrtest::waitUntil(
            [&] { return platform::ui::isHidden(search->dimmingView()) && noAnimation(); }, 5000));
        QVERIFY2(outlinedOnScreen(), "取消 shows no outline");
        shot(QStringLiteral("search-cancel-reached"));
        QVERIFY(press(QStringLiteral("Tab")));
        QCOMPARE(focused(), static_cast<QWidget *>(results));
        QVERIFY2(outlinedOnScreen(), "the results show no outline");
        // The outline goes round the first result, in sight under the search bar.
        QWidget *mark = KeyboardFocus::mark();
        QVERIFY(mark);
        QVERIFY(onScreen(mark).top() >= onScreen(bar).bottom());
        QVERIFY(onScreen(results).contains(onScreen(mark).center()));
        shot(QStringLiteral("search-result-reached"));
        const auto found = search->model()->booksArray();
        int row = -1;
        for (int i = 0; i < found.size(); ++i)
            if (found.at(i)->bookChineseTitle == QStringLiteral("动物农场"))
                row = i;
        QVERIFY(row >= 0);
        for (int i = 0; i < row; ++i)
            QVERIFY(press(QStringLiteral("Down")));
        auto *detail = returnTo<ZVRBookDetailViewController>();
        QVERIFY(detail);
        QCOMPARE(detail->book()->bookChineseTitle, QStringLiteral("动物农场"));
        shot(QStringLiteral("search-result-opened"));

        // Back on the results; 取消 pressed with the keys.
        QVERIFY(tabUntil([](QWidget *f) { return f->objectName() == "backButton"; }));
        QVERIFY(returnTo<ALTabBarController>() == m_store);
        QVERIFY(zvrtest::waitUntil([&] { return storeTab<ZVRSearchViewController>() == search; },
                                   5000));
        QCOMPARE(search->model()->n(), int(ZVRSearchModel::kResults));
        QVERIFY(tabTo(cancel));
        QVERIFY2(outlinedOnScreen(), "取消 shows no outline");
        QVERIFY(press(QStringLiteral("Return")));
        QVERIFY(zvrtest::waitUntil(
            [&] {
                return search->model()->n() == ZVRSearchModel::kKeywords &&
                       platform::ui::isHidden(search->dimmingView()) && !cancel->isVisible() &&
                       noAnimation();
            },
            10000));
        shot(QStringLiteral("search-cancelled-by-keys"));
    }

    // 分类 → 小说 by keys; its page gone round: every stop outlined, none in the search bar
    // waiting above the grid, and letters typed go into no field.
    void aCategorysPageTakesNoTypingInAHiddenField() {
        auto *page = novelsByKeys();
        QVERIFY(page);
        QVERIFY(zvrtest::waitUntil(
            [page] {
                return page->tableView()->numberOfSections() > 0 &&
                       page->tableView()->numberOfRowsInSection(0) > 0 &&
                       !page->waitingView()->isVisible() && noAnimation();
            },
            15000));
        platform::ui::SearchBar *bar = page->searchBar();
        QVERIFY(KeyboardFocus::isCovered(bar)); // waiting above the grid, out of sight
        const auto notInTheBar = [bar](QWidget *w) {
            QVERIFY2(!bar->isAncestorOf(w), "Tab reached the search bar hidden above the grid");
        };
        QVERIFY(!goRound(QStringLiteral("category"), notInTheBar).isEmpty());
        const int searches =
            m_server->requestCount(QStringLiteral("/SearchService.svc/GetBookList"));
        QVERIFY(type(QStringLiteral("abc")));
        QVERIFY(bar->text().isEmpty());
        QCOMPARE(m_server->requestCount(QStringLiteral("/SearchService.svc/GetBookList")),
                 searches);
        shot(QStringLiteral("category-typed"));
        QVERIFY(tabUntil([](QWidget *f) { return f->objectName() == "backButton"; }));
        QVERIFY(returnTo<ALTabBarController>() == m_store);
    }

    // 分类 → 小说: the keys load the next page as the pull past the end does. Down on the last
    // row asks for it and goes on into it; End goes to the last cover, and on the last row asks
    // for the page after.
    void aCategorysNextPageIsLoadedByKeys() {
        auto *page = novelsByKeys();
        QVERIFY(page);
        ZVRSubCatalogModel *model = page->model();
        QVERIFY(zvrtest::waitUntil(
            [&] { return !model->books().isEmpty() && !model->isWaiting() && noAnimation(); },
            15000));
        QCOMPARE(model->books().size(), 9);
        QVERIFY2(model->hasMore(), "小说 holds no second page");
        const auto tileOf = [](QWidget *w) { return qobject_cast<ZVRSubCatalogBookItemView *>(w); };
        const auto bookIndex = [&](QWidget *w) {
            auto *t = tileOf(w);
            return t ? int(model->books().indexOf(t->book())) : -1;
        };
        // The last cover of the first page, by Tab.
        QVERIFY(tabUntil([&](QWidget *f) { return bookIndex(f) == 8; }));
        QVERIFY(outlinedOnScreen());
        shot(QStringLiteral("category-last-cover"));
        const int asked = m_server->requestCount(QStringLiteral("/SearchService.svc/GetBookList"));
        QVERIFY(key(QStringLiteral("Down")));
        QVERIFY(zvrtest::waitUntil(
            [&] {
                return model->books().size() > 9 && !model->isLoadingMore() &&
                       bookIndex(focused()) > 8 && noAnimation();
            },
            15000));
        QCOMPARE(m_server->requestCount(QStringLiteral("/SearchService.svc/GetBookList")),
                 asked + 1);
        // Down went on into the new row: the cover under the last one, or the new last.
        QCOMPARE(bookIndex(focused()), qMin(11, int(model->books().size()) - 1));
        QVERIFY2(outlinedOnScreen(), "the cover the keys went on to shows no outline");
        shot(QStringLiteral("category-next-page-by-down"));
        // End: the last cover; on the last row, the page after, while there is one.
        while (model->hasMore()) {
            const qsizetype held = model->books().size();
            QVERIFY(press(QStringLiteral("End")));
            QVERIFY(zvrtest::waitUntil(
                [&] {
                    return !model->isLoadingMore() && noAnimation() &&
                           bookIndex(focused()) == int(model->books().size()) - 1;
                },
                15000));
            if (model->books().size() == held) {
                QVERIFY(press(QStringLiteral("End")));
                QVERIFY(zvrtest::waitUntil(
                    [&] {
                        return model->books().size() > held && !model->isLoadingMore() &&
                               bookIndex(focused()) == int(model->books().size()) - 1 &&
                               noAnimation();
                    },
                    15000));
            }
        }
        QVERIFY2(outlinedOnScreen(), "the last cover shows no outline");
        shot(QStringLiteral("category-end-by-keys"));
        // Everything held: End on the last cover asks nothing more.
        const int all = m_server->requestCount(QStringLiteral("/SearchService.svc/GetBookList"));
        QVERIFY(press(QStringLiteral("End")));
        QVERIFY(press(QStringLiteral("Down")));
        QCOMPARE(bookIndex(focused()), int(model->books().size()) - 1);
        QCOMPARE(m_server->requestCount(QStringLiteral("/SearchService.svc/GetBookList")), all);
        // Home goes back to the first cover, in sight.
        QVERIFY(press(QStringLiteral("Home")));
        QVERIFY(
            zvrtest::waitUntil([&] { return bookIndex(focused()) == 0 && noAnimation(); }, 5000));
        QVERIFY(outlinedOnScreen());
        QVERIFY(tabUntil([](QWidget *f) { return f->objectName() == "backButton"; }));
        QVERIFY(returnTo<ALTabBarController>() == m_store);
    }

    // The reader's sliders: Tab reaches them, outlined; the arrow keys and Page Down move them
    // and what they move follows (the brightness kept, the page shown).
    void theReadersSlidersMoveByKeys() {
        QVERIFY(tabUntil([](QWidget *f) { return f->objectName() == "bookshelfButton"; }));
        QVERIFY(press(QStringLiteral("Return")));
        QVERIFY(zvrtest::waitUntil(
            [this] { return nav()->topViewController() == shelf() && noAnimation(); }, 10000));
        QVERIFY(tabUntil([](QWidget *f) {
            auto *item = qobject_cast<ZVRBookshelfItemView *>(f);
            return item && item->bookId() == 0;
        }));
        QVERIFY(key(QStringLiteral("Return")));
        QVERIFY(
            zvrtest::waitUntil([this] { return reading() && settled(reading(), false); }, 60000));
        if (reading()->btnRead()) { // the first-read guide
            QVERIFY(key(QStringLiteral("Escape")));
            QVERIFY(zvrtest::waitUntil([this] { return !reading()->btnRead(); }, 5000));
        }
        QVERIFY(zvrtest::waitUntil(
            [this] { return session()->editions()->allParsed() && settled(); }, 60000));

        // Brightness: two steps down.
        QVERIFY(key(QStringLiteral("Return")));
        QVERIFY(
            zvrtest::waitUntil([this] { return !session()->menuHidden() && noAnimation(); }, 5000));
        QVERIFY(tabTo(barButton(1)));
        QVERIFY(press(QStringLiteral("Return")));
        ZVRBottomViewController *bar = reading()->bottomViewController();
        ZVRSlider *brightness = bar->nightModeSlider;
        QVERIFY(zvrtest::waitUntil([&] { return brightness->isVisible() && noAnimation(); }, 5000));
        QVERIFY(tabTo(brightness));
        QVERIFY2(outlinedOnScreen(), "the brightness slider shows no outline");
        const QImage bright = shot(QStringLiteral("brightness-reached"));
        const float before = brightness->value();
        QVERIFY(press(QStringLiteral("Left")));
        QVERIFY(press(QStringLiteral("Left")));
        QVERIFY(zvrtest::waitUntil(
            [&] { return qAbs(brightness->value() - (before - 0.1f)) < 1e-4f; }, 5000));
        QCOMPARE(focused(), static_cast<QWidget *>(brightness)); // the arrows moved no focus
        QVERIFY(qAbs(platform::UserDefaults::standard().doubleForKey(QStringLiteral("brightness")) -
                     double(brightness->value())) < 1e-4);
        const QRect pageArea = pageRect().intersected(QRect(0, 60, 320, 200));
        // A tenth of a black veil over the page: its light paper a shade darker.
        QVERIFY2(zvrtest::waitUntil(
                     [&] {
                         return meanGrey(captureScreen(), pageArea) <
                                meanGrey(bright, pageArea) - 10;
                     },
                     5000),
                 "the page did not grow darker");
        shot(QStringLiteral("brightness-lowered"));
        QVERIFY(press(QStringLiteral("Right")));
        QVERIFY(press(QStringLiteral("Right")));
        QVERIFY(qAbs(brightness->value() - before) < 1e-4f);

        // The page slider: a page on, then ten.
        QVERIFY(tabTo(barButton(2)));
        QVERIFY(press(QStringLiteral("Return")));
        ZVRSlider *pages = bar->slider;
        QVERIFY(zvrtest::waitUntil([&] { return pages->isVisible() && noAnimation(); }, 5000));
        QVERIFY(tabTo(pages));
        QVERIFY2(outlinedOnScreen(), "the page slider shows no outline");
        const int index = session()->currentIndex();
        QVERIFY(press(QStringLiteral("Right")));
        QVERIFY(zvrtest::waitUntil(
            [&] { return session()->currentIndex() == index + 1 && settled(); }, 10000));
        QCOMPARE(focused(), static_cast<QWidget *>(pages));
        shot(QStringLiteral("page-slider-right"));
        const int last = int(pages->maximumValue()) - 1;
        QVERIFY(press(QStringLiteral("Next"))); // Page Down
        QVERIFY(zvrtest::waitUntil(
            [&] { return session()->currentIndex() == qMin(index + 11, last) && settled(); },
            10000));
        shot(QStringLiteral("page-slider-page-down"));
        QVERIFY(key(QStringLiteral("Escape")));
    }
};

int main(int argc, char *argv[]) {
    return runOnVirtualDisplay(argc, argv, [&](bool haveDisplay) {
        TestKeyboardScreens test(haveDisplay);
        return QTest::qExec(&test, argc, argv);
    });
}

#include "tst_keyboardscreens.moc"
