// The shared views: title bar, load-more table and its footer, progress bar, the store's tab
// bar and the delete menu, used the way their screens use them.
#include "support/TestEnvironment.h"

#include "Platform/Clock.h"
#include "Platform/NotificationCenter.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/Window.h"
#include "Views/Bookshelf/ZVRButtonMenuViewController.h"
#include "Views/Common/PullToRefreshTableView.h"
#include "Views/Common/ZVRNavigationBar.h"
#include "Views/Common/ZVRProgressBarView.h"
#include "Views/Store/Tabbar/ALTabBarController.h"

#include <QTest>

using namespace platform::ui;
using platform::Clock;

namespace {
// A screen that forwards the table's scrolling as the bookshelf does.
class Owner : public QObject, public TableViewDataSource, public TableViewDelegate {
public:
    // Left null by the constructor; each test points it at its table before any drag, since both
    // scroll callbacks dereference it.
    PullToRefreshTableView *table = nullptr;
    int rows = 20;
    // Holds each value tableViewDidEndDragging returned, in order. The tests below see 0 when
    // nothing is asked for and 2 when a load starts.
    QList<int> answers;
    int numberOfRowsInSection(TableView *, int) override { return rows; }
    TableViewCell *cellForRowAtIndexPath(TableView *tv, const IndexPath &) override {
        TableViewCell *c = tv->dequeueReusableCellWithIdentifier("c");
        return c ? c : new TableViewCell("c");
    }
    // Forwards the scroll only while a finger is down, so the footer's state follows the drag and
    // not the bounce that comes after it.
    void scrollViewDidScroll(ScrollView *) override {
        if (table->isDragging())
            table->tableViewDidDragging();
    }
    void scrollViewDidEndDragging(ScrollView *, bool) override {
        // Every drag end is recorded, even one that asks for nothing, which is why the lists below
        // grow by a 0 on idle pulls.
        answers << table->tableViewDidEndDragging();
    }
};

class BarOwner : public QObject, public ZVRNavigationBarDelegate {
public:
    int backs = 0;
    void back() override { ++backs; }
};

class TabOwner : public QObject, public TabBarControllerDelegate {
public:
    bool allow = true;
    QStringList log;
    bool tabBarControllerShouldSelectViewController(TabBarController *, ViewController *) override {
        log << "should";
        return allow;
    }
    void tabBarControllerDidSelectViewController(TabBarController *tbc, ViewController *) override {
        // selectedIndex is read inside the callback, so "did2" shows the index has already changed
        // when the delegate is told.
        log << QString("did%1").arg(tbc->selectedIndex());
    }
};

class MenuOwner : public QObject, public ZVRButtonMenuViewControllerDelegate {
public:
    QList<unsigned> tapped;
    int cancels = 0;
    void buttonMenuViewController(ZVRButtonMenuViewController *, unsigned index) override {
        tapped << index;
    }
    void buttonMenuViewControllerDidCancel(ZVRButtonMenuViewController *) override { ++cancels; }
};
} // namespace

class TestSharedViews : public QObject {
    Q_OBJECT
private slots:
    void init() { m_env = std::make_unique<zvrtest::TestEnvironment>(); }
    // Resetting the clock undoes any manual clock a test installed, so it never outlives that
    // test.
    void cleanup() {
        m_env.reset();
        Clock::setCurrent(nullptr);
    }

    void loadMoreThreshold_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<qreal>("threshold");
        // 20 rows of 44 and the 40-point footer: 920 of content in a 400-point table.
        QTest::newRow("taller than the table") << 20 << 920.0 - 400 + 26;
        // Three rows (132 points plus the 40-point footer) fit inside 400, so the end is at offset
        // 0 and the threshold is 26.
        QTest::newRow("fewer rows than fit") << 3 << 26.0;
        QTest::newRow("no rows") << 0 << 26.0;
    }
    void loadMoreThreshold() {
        QFETCH(int, rows);
        QFETCH(qreal, threshold);
        Owner owner;
        owner.rows = rows;
        PullToRefreshTableView table(QRectF(0, 0, 320, 400));
        owner.table = &table;
        table.setDataSource(&owner);
        table.setDelegate(&owner);
        table.reloadData(false);
        QCOMPARE(table.loadMoreThreshold(), threshold);
        const qreal maxOffset = table.maximumOffset().y();
        // Past the end the content follows the finger at half speed: a pull of 2d points past
        // the end puts the offset d points past it.
        auto dragTo = [&](qreal offset) {
            // The finger position is found by doubling the overshoot past the end. For 546 with a
            // 520 end: 520 + 26 × 2 = 572, so the drag ends at y = -572 after a stop halfway.
            const qreal finger = maxOffset + (offset - maxOffset) * 2;
            table.scriptedDrag({QPointF(0, -finger / 2), QPointF(0, -finger)});
        };
        // The comparison is strict. Landing exactly on the threshold leaves the footer normal and
        // the answer 0.
        dragTo(threshold); // exactly at the threshold: nothing
        QCOMPARE(owner.answers, QList<int>{0});
        QCOMPARE(table.footerView()->currentState(), int(StateView::Normal));
        QCOMPARE(table.footerView()->stateLabel()->text(), QString("上拉显示更多"));
        // After release the content settles back at the end of its scroll range.
        QCOMPARE(table.contentOffset().y(), maxOffset); // bounced back
        dragTo(threshold + 1);                          // one point further: load more
        // One point past the threshold starts a load. The footer switches to its loading text and
        // the drag end answers 2.
        QCOMPARE(owner.answers, (QList<int>{0, 2}));
        QCOMPARE(table.footerView()->currentState(), int(StateView::Loading));
        QCOMPARE(table.footerView()->stateLabel()->text(), QString("正在加载.."));
        // While loading, another pull asks for nothing.
        dragTo(threshold + 10);
        QCOMPARE(owner.answers, (QList<int>{0, 2, 0}));
        // Everything loaded: dragging never changes the footer; only a reload with NO does.
        table.reloadData(true);
        QCOMPARE(table.footerView()->stateLabel()->text(), QString("已加载全部数据"));
        dragTo(threshold + 10);
        QCOMPARE(owner.answers.last(), 0);
        QCOMPARE(table.footerView()->stateLabel()->text(), QString("已加载全部数据"));
        QVERIFY(table.footerView()->timeLabel()->text().startsWith("更新于 "));
        // Only a reload with false puts the footer back to its normal text.
        table.reloadData(false);
        QCOMPARE(table.footerView()->stateLabel()->text(), QString("上拉显示更多"));
    }

    void pullingPastShowsReleaseText() {
        Owner owner;
        PullToRefreshTableView table(QRectF(0, 0, 320, 400));
        owner.table = &table;
        table.setDataSource(&owner);
        table.setDelegate(&owner);
        table.reloadData(false);
        table.beginDrag(QPointF());
        // 520 + 60 × 2 puts the offset 60 points past the end, past the 26-point threshold while
        // the finger is still down, so the footer shows its release text.
        table.dragTo(QPointF(0, -(520 + 60 * 2)));
        QCOMPARE(table.footerView()->currentState(), int(StateView::ReleaseToLoadMore));
        QCOMPARE(table.footerView()->stateLabel()->text(), QString("释放加载数据"));
        // At a finger of 500 the content is back inside its range, so the footer returns to normal
        // before release and the drag end answers 0.
        table.dragTo(QPointF(0, -500));
        QCOMPARE(table.footerView()->stateLabel()->text(), QString("上拉显示更多"));
        table.endDrag(QPointF(0, -500), QPointF());
        QCOMPARE(owner.answers, QList<int>{0});
    }

    void stateViewTexts() {
        // The 90-point height passed in is not kept: the state view is 40 points tall. A type of 0
        // is a header.
        StateView header(QRectF(0, 0, 320, 90), 0);
        QCOMPARE(header.frame().height(), 40.0);
        QCOMPARE(header.viewType(), 0);
        QCOMPARE(header.stateLabel()->text(), QString("下拉可以刷新"));
        header.changeState(StateView::ReleaseToRefresh);
        QCOMPARE(header.stateLabel()->text(), QString("释放刷新数据"));
        // AllLoaded is stored as the state but changes no text on a header; only a footer shows
        // the all-loaded text.
        header.changeState(StateView::AllLoaded); // a header keeps its text
        QCOMPARE(header.stateLabel()->text(), QString("释放刷新数据"));
        QCOMPARE(header.currentState(), int(StateView::AllLoaded));
        // State 2 gives the header its refreshing text and starts the spinner.
        header.changeState(2);
        QCOMPARE(header.stateLabel()->text(), QString("正在刷新.."));
        QVERIFY(header.indicatorView()->isAnimating());
        // Any value outside the known states is stored as Normal. It also stops the spinner and
        // leaves the arrow hidden.
        header.changeState(17); // unknown states count as normal
        QCOMPARE(header.currentState(), int(StateView::Normal));
        QVERIFY(!header.indicatorView()->isAnimating());
        QVERIFY(isHidden(header.arrowView())); // never shown again
        // A type of 5 reads back as 1 (footer). A fresh footer's time label is empty until a
        // reload sets it.
        StateView footer(QRectF(0, 0, 320, 40), 5);
        QCOMPARE(footer.viewType(), 1);
        QCOMPARE(footer.timeLabel()->text(), QString());
    }

    void progressBar() {
        ZVRProgressBarView bar(QRectF(10, 10, 200, 12));
        bar.setProgress(0);
        // The inner bar's width is the track width times the progress: 0 → 0, 1 → 200, 0.25 → 50.
        QCOMPARE(bar.inner()->frame(), QRectF(0, 0, 0, 12));
        bar.setProgress(1);
        QCOMPARE(bar.inner()->frame(), QRectF(0, 0, 200, 12));
        bar.setProgress(0.25f);
        QCOMPARE(bar.inner()->frame(), QRectF(0, 0, 50, 12));
        // Progress above 1 is clamped, so 1.7 still gives the full 200.
        bar.setProgress(1.7f); // a partial file larger than announced still fits the track
        QCOMPARE(bar.inner()->frame(), QRectF(0, 0, 200, 12));
        // The inner image stretches with a 14-point left cap, so its rounded end keeps its shape
        // at any width.
        QCOMPARE(bar.inner()->image().leftCapWidth(), 14);
        bar.resetProgress();
        QCOMPARE(bar.outter()->frame(), QRectF(0, 0, 200, 12));
        bar.setProgressWidth(QRectF(0, 0, 100, 10), 0.5f);
        // The given rect is inset 4 points on both axes and its width scaled by the progress: 100
        // × 0.5 = 50 at (4, 4).
        QCOMPARE(bar.inner()->frame(), QRectF(4, 4, 50, 10));
    }

    void navigationBarBack() {
        Window window;
        window.show();
        auto *bar = new ZVRNavigationBar(QRectF(0, 0, 320, 44), &window);
        bar->titleLabel()->setText("登录");
        // The 200-point title is centred in the 320-point bar: (320 - 200) / 2 = 60.
        QCOMPARE(bar->titleLabel()->frame(), QRectF(60, 12, 200, 22));
        QCOMPARE(bar->backButton()->frame(), QRectF(5, 9, 46, 28));
        QTest::mouseClick(bar->backButton(), Qt::LeftButton); // no delegate: nothing
        auto *owner = new BarOwner;
        bar->setDelegate(owner);
        QTest::mouseClick(bar->backButton(), Qt::LeftButton);
        QCOMPARE(owner->backs, 1);
        // After the owner is deleted, the next click must run without reaching the freed delegate.
        delete owner; // a screen that went leaves no dangling delegate
        QTest::mouseClick(bar->backButton(), Qt::LeftButton);
    }

    void tabBarTaps() {
        Window window;
        TabOwner owner;
        auto *tabs = new ALTabBarController;
        tabs->setViewControllers(
            {new ViewController, new ViewController, new ViewController, new ViewController});
        tabs->setDelegate(&owner);
        window.setRootViewController(tabs);
        window.show();
        ALTabBarView *bar = tabs->customTabBarView();
        QCOMPARE(bar->selectedButton(), bar->firstButton());
        // The custom bar is 49 points tall and pinned to the bottom of the 568-point window, at y
        // = 519. The platform's own bar stays hidden.
        QCOMPARE(bar->frame(), QRectF(0, 568 - 49, 320, 49));
        QVERIFY(isHidden(tabs->tabBar()));
        // Touch-down alone asks the delegate and records the pending index 2. Nothing is selected
        // until touch-up.
        QTest::mousePress(bar->thirdButton(), Qt::LeftButton);
        QCOMPARE(owner.log, QStringList({"should"}));
        QCOMPARE(tabs->willSelectIndex(), 2);
        QTest::mouseRelease(bar->thirdButton(), Qt::LeftButton);
        QCOMPARE(owner.log, QStringList({"should", "did2"}));
        QCOMPARE(tabs->selectedIndex(), 2);
        QCOMPARE(bar->selectedButton(), bar->thirdButton());
        QCOMPARE(bar->thirdButton()->currentBackgroundImage().name(), QString("tabbarSelect.png"));
        QVERIFY(bar->firstButton()->currentBackgroundImage().isNull());
        // A refused touch-down makes the touch-up select nothing.
        owner.allow = false;
        owner.log.clear();
        // With the delegate refusing, the touch-up selects nothing: the log holds only "should"
        // and the third button stays selected.
        QTest::mouseClick(bar->secondButton(), Qt::LeftButton);
        QCOMPARE(owner.log, QStringList({"should"}));
        QCOMPARE(tabs->selectedIndex(), 2);
        QCOMPARE(bar->selectedButton(), bar->thirdButton());
        // An index no button carries leaves nothing highlighted.
        bar->selectButtonIndex(7);
        QCOMPARE(bar->selectedButton(), nullptr);
        // Disabled: only the first button stays usable.
        tabs->setTabBarEnable(0);
        QVERIFY(bar->firstButton()->isEnabled());
        QVERIFY(!bar->secondButton()->isEnabled() && !bar->thirdButton()->isEnabled() &&
                !bar->SpecialButton()->isEnabled());
        tabs->setTabBarEnable(1);
        QVERIFY(bar->SpecialButton()->isEnabled());
        // Showing the bar never brings the platform's bar back.
        tabs->setTabBarHidden(true);
        QVERIFY(isHidden(bar));
        tabs->setTabBarHidden(false);
        QVERIFY(!isHidden(bar));
        QVERIFY(isHidden(tabs->tabBar()));
        tabs->setSelectedIndex(1);
        QCOMPARE(bar->selectedButton(), bar->secondButton());
    }

    void tabBarSwipesLeaveTheStore() {
        Window window;
        auto *tabs = new ALTabBarController;
        tabs->setViewControllers({new ViewController});
        window.setRootViewController(tabs);
        window.show();
        QStringList posted;
        QObject observer;
        auto &center = platform::NotificationCenter::defaultCenter();
        for (const char *name : {"goBookshelfView", "goSettingView"})
            center.addObserver(&observer, name,
                               [&](const platform::Notification &n) { posted << n.name; });
        QWidget *page = tabs->selectedViewController()->view();
        // The swipe drifts only 4 points vertically, so it reads as horizontal. Its length is toX
        // - fromX.
        auto swipe = [&](int fromX, int toX) {
            QTest::mousePress(page, Qt::LeftButton, {}, QPoint(fromX, 200));
            QTest::mouseMove(page, QPoint((fromX + toX) / 2, 202));
            QTest::mouseMove(page, QPoint(toX, 204));
            QTest::mouseRelease(page, Qt::LeftButton, {}, QPoint(toX, 204));
        };
        // A 190-point swipe to the left posts the bookshelf notification. The same length to the
        // right posts the settings one.
        swipe(250, 60);
        QCOMPARE(posted, QStringList({"goBookshelfView"}));
        swipe(60, 250);
        QCOMPARE(posted, QStringList({"goBookshelfView", "goSettingView"}));
        // A 30-point swipe is below the distance needed and posts nothing.
        swipe(100, 130); // too short
        QCOMPARE(posted.size(), 2);
    }

    void deleteMenuTags() {
        Window window;
        auto *root = new ViewController;
        window.setRootViewController(new NavigationController(root));
        window.show();
        MenuOwner owner;
        ZVRButtonMenuViewController menu({"删除所选图书", "取消"});
        menu.setDelegate(&owner);
        QVERIFY(!menu.visible());
        menu.showInView(root->view());
        QVERIFY(menu.visible());
        const QList<Button *> buttons = menu.buttons();
        QCOMPARE(buttons.size(), 2);
        // Each button is 45 tall, starting at y = 30 with 15 points between buttons: 30, then 30 +
        // 45 + 15 = 90.
        QCOMPARE(buttons[0]->frame(), QRectF(0, 30, 320, 45));
        QCOMPARE(buttons[1]->frame(), QRectF(0, 90, 320, 45));
        // The first button is tagged 1 and every later one 2. The delegate receives these tags,
        // not the positions.
        QCOMPARE(buttons[0]->tag(), 1);
        QCOMPARE(buttons[1]->tag(), 2);
        // The scroll content height is the button heights only: 2 × 45 = 90. The gaps are not
        // counted.
        QCOMPARE(menu.buttonWrapper()->contentSize(), QSizeF(320, 90));
        // The menu is added as a sibling of the given view, under its parent, so it covers the
        // whole screen rather than sitting inside the view.
        QCOMPARE(menu.view()->parentWidget(), root->view()->parentWidget());
        // The panel is the bottom third of the screen.
        const QRectF panel = menu.buttonView()->frame();
        // The panel's bottom edge lies one point below the menu view's height.
        QCOMPARE(panel.bottom(), menu.view()->height() + 1.0);
        // A touch on the dimmed area does nothing; the buttons report their tags.
        QTest::mouseClick(menu.modalView(), Qt::LeftButton, {}, QPoint(160, 50));
        QVERIFY(owner.tapped.isEmpty());
        QVERIFY(menu.visible());
        QTest::mouseClick(buttons[1], Qt::LeftButton);
        QTest::mouseClick(buttons[0], Qt::LeftButton);
        // Taps arrive in click order as tags: second button (2), then first (1). None of them
        // counts as a cancel.
        QCOMPARE(owner.tapped, (QList<unsigned>{2, 1}));
        QCOMPARE(owner.cancels, 0);
        menu.hide();
        QVERIFY(!menu.visible());
        // Hiding detaches the menu view from its parent as well as marking it not visible.
        QCOMPARE(menu.view()->parentWidget(), nullptr);
        // Shown again, with three titles: every button after the first carries tag 2.
        menu.setButtonTitles({"a", "b", "c"});
        menu.showInView(root->view());
        QCOMPARE(menu.buttons().size(), 3);
        QCOMPARE(menu.buttons()[2]->tag(), 2);
        // The third button's y is 2 × 45 + 30 + 2 × 15 = 150. The panel frame is unchanged, so the
        // extra button scrolls rather than growing the panel.
        QCOMPARE(menu.buttons()[2]->frame().y(), 2 * 45 + 30 + 2 * 0.5 * 30);
        QCOMPARE(menu.buttonView()->frame(), panel);
    }

private:
    std::unique_ptr<zvrtest::TestEnvironment> m_env;
};

QTEST_MAIN(TestSharedViews)
#include "tst_sharedviews.moc"
