// The keyboard's road through a window: Tab and Shift+Tab reach the buttons a person can see and
// touch (a click gives them no focus), Space, Return and Enter press them, the outline shows only
// for focus the keys gave; the focus never lands on a button by itself (a focused widget hidden,
// the keyboard taken back); a button scrolled out of a scroll view is scrolled into sight; a
// table's rows are chosen with the arrow keys and Return. What is out of sight is marked so where
// it goes out of sight and passed over: a view slid out of its superview, a table header scrolled
// away, the screens under a presented one. Tab and Shift+Tab leave text boxes (a search bar's
// editing goes on on its cancel button); a screen's own keys give a target the keyboard as Tab
// does; a screen that asks for it is gone through in reading order.
#include "support/TestEnvironment.h"

#include "Platform/ui/Animation.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/KeyboardFocus.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/ScrollView.h"
#include "Platform/ui/SearchBar.h"
#include "Platform/ui/TabOrder.h"
#include "Platform/ui/TableView.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/TextView.h"
#include "Platform/ui/View.h"
#include "Platform/ui/ViewController.h"
#include "Platform/ui/ViewHelpers.h"
#include "Platform/ui/Window.h"

#include <QSignalSpy>
#include <QTest>

using namespace platform::ui;

namespace {

// A table of `rows` rows whose row `deaf` takes no touches; it records the rows chosen.
class Rows : public QObject, public TableViewDataSource, public TableViewDelegate {
public:
    int rows = 5;
    int deaf = -1;
    bool withButtons = false; // each row holds a button
    QList<int> chosen;
    int numberOfRowsInSection(TableView *, int) override { return rows; }
    TableViewCell *cellForRowAtIndexPath(TableView *, const IndexPath &ip) override {
        auto *cell = new TableViewCell();
        cell->textLabel()->setText(QString::number(ip.row));
        if (withButtons)
            (new Button(QRectF(200, 5, 80, 30), cell->contentView()))
                ->setObjectName(QStringLiteral("row%1").arg(ip.row));
        setUserInteractionEnabled(cell, ip.row != deaf);
        return cell;
    }
    void didSelectRowAtIndexPath(TableView *, const IndexPath &ip) override { chosen << ip.row; }
};

// A search bar's delegate that shows the cancel button while the editing lasts (as the store's
// search does) and records what it is told.
class Searching : public SearchBarDelegate {
public:
    int began = 0, ended = 0, cancelled = 0;
    void searchBarTextDidBeginEditing(SearchBar *sb) override {
        ++began;
        sb->setShowsCancelButton(true);
    }
    void searchBarTextDidEndEditing(SearchBar *sb) override {
        ++ended;
        sb->setShowsCancelButton(false);
    }
    void searchBarCancelButtonClicked(SearchBar *sb) override {
        ++cancelled;
        sb->resignFirstResponder();
    }
};

} // namespace

class TestKeyboard : public QObject {
    Q_OBJECT
    std::unique_ptr<zvrtest::TestEnvironment> m_env;
    std::unique_ptr<Window> m_window;

    QWidget *focused() const { return KeyboardFocus::focusWidgetOf(m_window.get()); }
    void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget *to = focused();
        QTest::keyClick(to ? to : m_window.get(), Qt::Key(key), mods);
    }
    Button *button(const QRectF &frame, QWidget *parent, const QString &name) {
        auto *b = new Button(frame, parent);
        b->setObjectName(name);
        b->setTitle(name);
        return b;
    }
    // A table of `rows` in rows of 44 points under the top of the window, its rows chosen from
    // when `selectable`.
    TableView *tableOf(Rows &rows, bool selectable) {
        auto *table = new TableView(QRectF(0, 50, 320, 220), m_window.get());
        table->setRowHeight(44);
        table->setAllowsSelection(selectable);
        table->setDataSource(&rows);
        table->setDelegate(&rows);
        table->reloadData();
        return table;
    }

private slots:
    void init() {
        m_env = std::make_unique<zvrtest::TestEnvironment>();
        m_window = std::make_unique<Window>();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }
    void cleanup() {
        m_window.reset();
        m_env.reset();
    }

    // Tab goes along the buttons and around, Shift+Tab back; a click presses a button without
    // giving it the focus, and shows no outline.
    void tabGoesAlongTheButtons() {
        Button *a = button(QRectF(10, 10, 80, 30), m_window.get(), "a");
        Button *b = button(QRectF(10, 50, 80, 30), m_window.get(), "b");
        Button *c = button(QRectF(10, 90, 80, 30), m_window.get(), "c");
        QSignalSpy clicked(b, &Button::touchUpInside);
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        QVERIFY(!b->hasFocus());
        QVERIFY(!KeyboardFocus::mark());

        press(Qt::Key_Tab);
        QCOMPARE(focused(), a);
        press(Qt::Key_Tab);
        QCOMPARE(focused(), b);
        press(Qt::Key_Tab);
        QCOMPARE(focused(), c);
        press(Qt::Key_Tab);
        QCOMPARE(focused(), a);
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focused(), c);
        // Between buttons the arrow keys move as Tab does.
        press(Qt::Key_Up);
        QCOMPARE(focused(), b);
    }

    void spaceReturnAndEnterPressTheButton_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
    }
    void spaceReturnAndEnterPressTheButton() {
        QFETCH(int, key);
        Button *a = button(QRectF(10, 10, 80, 30), m_window.get(), "a");
        QSignalSpy clicked(a, &Button::touchUpInside);
        QSignalSpy down(a, &Button::touchDown);
        press(Qt::Key_Tab);
        QCOMPARE(focused(), a);
        press(key);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(down.count(), 1);
        // Not with Control held (the page's and the system's shortcuts).
        press(key, Qt::ControlModifier);
        QCOMPARE(clicked.count(), 1);
    }

    // The outline goes around the button the keys reached, follows the focus and goes with a
    // press of the mouse until the keys move the focus again.
    void theOutlineShowsOnlyForTheKeys() {
        Button *a = button(QRectF(10, 10, 80, 30), m_window.get(), "a");
        Button *b = button(QRectF(10, 50, 80, 30), m_window.get(), "b");
        press(Qt::Key_Tab);
        QVERIFY(KeyboardFocus::mark());
        QCOMPARE(KeyboardFocus::mark()->parentWidget(), a);
        QCOMPARE(KeyboardFocus::mark()->geometry(), a->rect());
        press(Qt::Key_Tab);
        QCOMPARE(KeyboardFocus::mark()->parentWidget(), b);
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, QPoint(200, 300));
        QVERIFY(!KeyboardFocus::mark());
        press(Qt::Key_Tab);
        QVERIFY(KeyboardFocus::mark());
        QCOMPARE(KeyboardFocus::mark()->parentWidget(), a);
        // The outline takes no touches: a click on the outlined button still presses it.
        QSignalSpy clicked(a, &Button::touchUpInside);
        QTest::mouseClick(a, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
    }

    // What a person cannot see or touch is passed over.
    void buttonsOutOfReachArePassedOver_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("hidden") << "hidden";
        QTest::newRow("disabled") << "disabled";
        QTest::newRow("taking no touches") << "no touches";
        QTest::newRow("its view taking no touches") << "parent no touches";
        QTest::newRow("transparent") << "alpha 0";
        QTest::newRow("moved out of its view") << "outside";
        QTest::newRow("its view slid out of the window") << "slid out";
    }
    void buttonsOutOfReachArePassedOver() {
        QFETCH(QString, how);
        Button *first = button(QRectF(10, 10, 80, 30), m_window.get(), "first");
        auto *panel = new View(QRectF(0, 100, 320, 100), m_window.get());
        Button *away = button(QRectF(10, 10, 80, 30), panel, "away");
        Button *last = button(QRectF(10, 300, 80, 30), m_window.get(), "last");
        if (how == "hidden")
            setHidden(away, true);
        else if (how == "disabled")
            away->setEnabled(false);
        else if (how == "no touches")
            setUserInteractionEnabled(away, false);
        else if (how == "parent no touches")
            setUserInteractionEnabled(panel, false);
        else if (how == "alpha 0")
            setAlpha(away, 0);
        else if (how == "outside")
            setFrame(away, QRectF(10, 150, 80, 30));
        else if (how == "slid out")
            Animation::animate(0.3, [panel] { setFrame(panel, QRectF(0, 600, 320, 100)); });
        QVERIFY(!KeyboardFocus::reachable(away));
        press(Qt::Key_Tab);
        QCOMPARE(focused(), first);
        press(Qt::Key_Tab);
        QCOMPARE(focused(), last);
        // In reach again, it is reached again.
        setHidden(away, false);
        away->setEnabled(true);
        setUserInteractionEnabled(away, true);
        setUserInteractionEnabled(panel, true);
        setAlpha(away, 1);
        setFrame(away, QRectF(10, 10, 80, 30));
        Animation::animate(0.3, [panel] { setFrame(panel, QRectF(0, 100, 320, 100)); });
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focused(), away);
    }

    // A view that takes taps through a recogniser (a book on the shelf) is a stop for Tab too:
    // Space, Return and Enter do what its tap does; a click gives it no focus.
    void aViewTakingTapsIsPressedWithTheKeys() {
        auto *book = new View(QRectF(10, 10, 80, 120), m_window.get());
        int taps = 0;
        KeyboardFocus::makeTarget(book, [&taps] { ++taps; });
        QTest::mouseClick(book, Qt::LeftButton);
        QVERIFY(focused() != book);
        press(Qt::Key_Tab);
        QCOMPARE(focused(), book);
        QVERIFY(KeyboardFocus::mark());
        for (int key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Enter})
            press(key);
        QCOMPARE(taps, 3);
        press(Qt::Key_Right); // no press
        QCOMPARE(taps, 3);
    }

    // A button the keys had moved away from its sight (its panel slid off) takes no Space or
    // Return: nobody would see what was pressed.
    void aButtonOutOfSightTakesNoPress() {
        auto *panel = new View(QRectF(0, 100, 320, 100), m_window.get());
        Button *b = button(QRectF(10, 10, 80, 30), panel, "b");
        QSignalSpy clicked(b, &Button::touchUpInside);
        press(Qt::Key_Tab);
        QCOMPARE(focused(), b);
        setFrame(panel, QRectF(0, 600, 320, 100));
        press(Qt::Key_Return);
        press(Qt::Key_Space);
        QCOMPARE(clicked.count(), 0);
    }

    // A focused widget that goes gives the keyboard to the next widget that is no button (as
    // before buttons were reached by Tab), never to a button.
    void theFocusNeverLandsOnAButtonByItself() {
        auto *screen = new View(QRectF(0, 0, 320, 568), m_window.get());
        auto *field = new TextField(QRectF(10, 10, 200, 30), screen);
        button(QRectF(10, 60, 80, 30), m_window.get(), "after");
        auto *page = new View(QRectF(0, 200, 320, 200), m_window.get());
        page->setFocusPolicy(Qt::StrongFocus);
        field->setFocus(Qt::OtherFocusReason);
        QCOMPARE(focused(), field);
        setHidden(screen, true);
        QCOMPARE(focused(), page);

        // With no other widget the focus goes nowhere rather than onto the button.
        setHidden(page, true);
        QVERIFY(!KeyboardFocus::isTarget(focused()));
        QVERIFY(!KeyboardFocus::mark());
    }

    // Code that hands a button the keyboard (or the window system choosing the first widget)
    // sends it on to a widget that is no button; the keys coming back to the button they left
    // (an alert answered with the keys) keep it there.
    void onlyTheKeysGiveAButtonTheKeyboard() {
        Button *a = button(QRectF(10, 10, 80, 30), m_window.get(), "a");
        auto *page = new View(QRectF(0, 200, 320, 200), m_window.get());
        page->setFocusPolicy(Qt::StrongFocus);
        a->setFocus(Qt::OtherFocusReason);
        QCOMPARE(focused(), page);

        press(Qt::Key_Tab); // from the page to the button
        QCOMPARE(focused(), a);
        page->setFocus(Qt::OtherFocusReason);
        a->setFocus(Qt::OtherFocusReason); // back where the keys left it
        QCOMPARE(focused(), a);
        QVERIFY(KeyboardFocus::mark());
        // After a click the keyboard's road starts again from the keys.
        QTest::mouseClick(page, Qt::LeftButton);
        page->setFocus(Qt::OtherFocusReason);
        a->setFocus(Qt::OtherFocusReason);
        QCOMPARE(focused(), page);
    }

    // A button scrolled out of a scroll view is reached and scrolled into sight; a paging view
    // comes to rest on the button's page.
    void aButtonScrolledAwayIsScrolledIntoSight_data() {
        QTest::addColumn<bool>("paging");
        QTest::addColumn<QPointF>("offset");
        QTest::newRow("scrolling") << false << QPointF(0, 230);
        QTest::newRow("paging") << true << QPointF(0, 400);
    }
    void aButtonScrolledAwayIsScrolledIntoSight() {
        QFETCH(bool, paging);
        QFETCH(QPointF, offset);
        auto *sv = new ScrollView(QRectF(0, 0, 320, 200), m_window.get());
        sv->setPagingEnabled(paging);
        sv->setContentSize(QSizeF(320, 1000));
        Button *top = button(QRectF(10, 10, 80, 30), sv->contentView(), "top");
        Button *far = button(QRectF(10, 400, 80, 30), sv->contentView(), "far");
        press(Qt::Key_Tab);
        QCOMPARE(focused(), top);
        press(Qt::Key_Tab);
        QCOMPARE(focused(), far);
        QCOMPARE(sv->contentOffset(), offset);
        QVERIFY(KeyboardFocus::reachable(far));
    }

    // Scrolling a rectangle into sight goes only as far as it needs, within the scrolling range
    // on the way: a rectangle in sight moves nothing, even where the content rests beyond its
    // range (a table header put away above a short list), and the range never turns the scroll
    // back the other way. A view 200 points high.
    void scrollingIntoSightGoesNoFurtherThanNeeded_data() {
        QTest::addColumn<qreal>("contentHeight");
        QTest::addColumn<qreal>("start");
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<qreal>("offset");
        QTest::newRow("in sight") << 1000.0 << 100.0 << QRectF(10, 150, 80, 30) << 100.0;
        QTest::newRow("below") << 1000.0 << 0.0 << QRectF(10, 400, 80, 30) << 230.0;
        QTest::newRow("above") << 1000.0 << 300.0 << QRectF(10, 100, 80, 30) << 100.0;
        QTest::newRow("past the end") << 1000.0 << 0.0 << QRectF(10, 990, 80, 30) << 800.0;
        QTest::newRow("short list, in sight") << 150.0 << 44.0 << QRectF(10, 50, 80, 30) << 44.0;
        QTest::newRow("short list, below the fold")
            << 150.0 << 44.0 << QRectF(10, 220, 80, 30) << 44.0;
        QTest::newRow("short list, above") << 150.0 << 44.0 << QRectF(10, 10, 80, 30) << 10.0;
        QTest::newRow("pulled down, below") << 1000.0 << -40.0 << QRectF(10, 400, 80, 30) << 230.0;
    }
    void scrollingIntoSightGoesNoFurtherThanNeeded() {
        QFETCH(qreal, contentHeight);
        QFETCH(qreal, start);
        QFETCH(QRectF, rect);
        QFETCH(qreal, offset);
        auto *sv = new ScrollView(QRectF(0, 0, 320, 200), m_window.get());
        sv->setContentSize(QSizeF(320, contentHeight));
        sv->setContentOffset(QPointF(0, start));
        QCOMPARE(sv->contentOffset(), QPointF(0, start));
        sv->scrollRectToVisible(rect, false);
        QCOMPARE(sv->contentOffset(), QPointF(0, offset));
    }

    // Tab to the rows of a short list whose header rests put away above it: the list stays
    // where it rests, so the header does not come into sight by itself and its field takes no
    // keys.
    void aStopInSightLeavesTheHeaderAway() {
        Rows rows;
        rows.rows = 2;
        rows.withButtons = true;
        TableView *table = tableOf(rows, false);
        auto *header = new View(QRectF(0, 0, 320, 44));
        auto *field = new TextField(QRectF(10, 5, 200, 30), header);
        table->setTableHeaderView(header);
        table->setContentOffset(QPointF(0, 44));
        QVERIFY(KeyboardFocus::isCovered(field));
        for (const QString row : {"row0", "row1", "row0"}) {
            press(Qt::Key_Tab);
            QVERIFY(focused());
            QCOMPARE(focused()->objectName(), row);
            QCOMPARE(table->contentOffset(), QPointF(0, 44));
            QVERIFY(KeyboardFocus::isCovered(field));
        }
    }

    // Tab reaches a table with rows to choose; the arrow keys go along the rows that take
    // touches, outlined, and Return, Enter or Space chooses one as a tap does.
    void aTableIsChosenFromWithTheKeys() {
        Rows rows;
        rows.rows = 12;
        rows.deaf = 2;
        Button *before = button(QRectF(10, 10, 80, 30), m_window.get(), "before");
        auto *table = tableOf(rows, true);
        press(Qt::Key_Tab);
        QCOMPARE(focused(), before);
        press(Qt::Key_Tab);
        QCOMPARE(focused(), table);
        QCOMPARE(KeyboardFocus::mark()->parentWidget(), table->cellForRowAtIndexPath({0, 0}));
        press(Qt::Key_Down);
        press(Qt::Key_Down); // past the row that takes no touches
        QCOMPARE(KeyboardFocus::mark()->parentWidget(), table->cellForRowAtIndexPath({0, 3}));
        press(Qt::Key_Return);
        QCOMPARE(rows.chosen, QList<int>{3});
        QCOMPARE(table->indexPathForSelectedRow(), (IndexPath{0, 3}));
        // Down to the last row: the table scrolls along; no further than the last.
        for (int i = 0; i < 15; ++i)
            press(Qt::Key_Down);
        QVERIFY(table->cellForRowAtIndexPath({0, 11}));
        QCOMPARE(KeyboardFocus::mark()->parentWidget(), table->cellForRowAtIndexPath({0, 11}));
        QVERIFY(KeyboardFocus::reachable(KeyboardFocus::mark()->parentWidget()));
        press(Qt::Key_Space);
        QCOMPARE(rows.chosen, (QList<int>{3, 11}));
        press(Qt::Key_Up);
        press(Qt::Key_Enter);
        QCOMPARE(rows.chosen, (QList<int>{3, 11, 10}));
    }

    // A table with nothing to choose is no stop for Tab.
    void aTableWithNothingToChooseIsPassedOver_data() {
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<bool>("selectable");
        QTest::newRow("no rows") << 0 << true;
        QTest::newRow("rows not chosen") << 4 << false;
    }
    void aTableWithNothingToChooseIsPassedOver() {
        QFETCH(int, rowCount);
        QFETCH(bool, selectable);
        Rows rows;
        rows.rows = rowCount;
        Button *before = button(QRectF(10, 10, 80, 30), m_window.get(), "before");
        tableOf(rows, selectable);
        press(Qt::Key_Tab);
        QCOMPARE(focused(), before);
        press(Qt::Key_Tab);
        QCOMPARE(focused(), before);
    }
    // Tab and Shift+Tab leave a text box for the next and the previous control; no tab character
    // is typed.
    void tabLeavesATextBox_data() {
        QTest::addColumn<bool>("multiLine");
        QTest::newRow("text view") << true;
        QTest::newRow("text field") << false;
    }
    void tabLeavesATextBox() {
        QFETCH(bool, multiLine);
        Button *before = button(QRectF(10, 10, 80, 30), m_window.get(), "before");
        QWidget *box =
            multiLine
                ? static_cast<QWidget *>(new TextView(QRectF(10, 50, 200, 80), m_window.get()))
                : new TextField(QRectF(10, 50, 200, 30), m_window.get());
        Button *after = button(QRectF(10, 300, 80, 30), m_window.get(), "after");
        box->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(box, QStringLiteral("ab"));
        press(Qt::Key_Tab);
        QCOMPARE(focused(), after);
        QVERIFY(KeyboardFocus::mark());
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focused(), box);
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focused(), before);
        const QString typed = multiLine ? static_cast<TextView *>(box)->text()
                                        : static_cast<TextField *>(box)->text();
        QCOMPARE(typed, QStringLiteral("ab"));
    }

    // The cancel button a search bar shows while it is edited is reached from the field with
    // Tab: the editing goes on there (the button stays), Shift+Tab goes back into it; it ends
    // when the keyboard leaves the bar, or with the button pressed by the keys.
    void aSearchBarsCancelIsReachedFromItsField() {
        Searching searching;
        auto *bar = new SearchBar(QRectF(0, 10, 320, 40), m_window.get());
        bar->setDelegate(&searching);
        Button *after = button(QRectF(10, 300, 80, 30), m_window.get(), "after");
        QWidget *field = bar->textField();
        Button *cancel = bar->cancelButton();
        bar->becomeFirstResponder();
        QCOMPARE(searching.began, 1);
        QVERIFY(cancel->isVisible());
        press(Qt::Key_Tab);
        QCOMPARE(focused(), cancel);
        QVERIFY(cancel->isVisible());
        QVERIFY(KeyboardFocus::mark());
        QCOMPARE(searching.ended, 0);
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focused(), field);
        QCOMPARE(searching.began, 1); // the editing never ended
        press(Qt::Key_Tab);
        QCOMPARE(focused(), cancel);
        press(Qt::Key_Tab);
        QCOMPARE(focused(), after);
        QCOMPARE(searching.ended, 1);
        QVERIFY(!cancel->isVisible());

        // Pressed with the keys, it cancels and the editing ends.
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focused(), field);
        QCOMPARE(searching.began, 2);
        press(Qt::Key_Tab);
        QCOMPARE(focused(), cancel);
        press(Qt::Key_Return);
        QCOMPARE(searching.cancelled, 1);
        QCOMPARE(searching.ended, 2);
        QVERIFY(!cancel->isVisible());
        QVERIFY(!KeyboardFocus::mark());
        press(Qt::Key_Tab);
        QCOMPARE(focused(), after);
    }

    // A screen's own keys give a target the keyboard as Tab does, outlined, also after the key
    // was delivered (what it asked for came later); never one out of reach.
    void aScreensKeysGiveATargetTheKeyboard() {
        Button *a = button(QRectF(10, 10, 80, 30), m_window.get(), "a");
        Button *b = button(QRectF(10, 50, 80, 30), m_window.get(), "b");
        Button *hidden = button(QRectF(10, 90, 80, 30), m_window.get(), "hidden");
        hidden->hide();
        Button *deaf = button(QRectF(10, 130, 80, 30), m_window.get(), "deaf");
        deaf->setAttribute(Qt::WA_TransparentForMouseEvents);
        press(Qt::Key_Tab);
        QCOMPARE(focused(), a);
        QVERIFY(KeyboardFocus::giveByKeys(b));
        QCOMPARE(focused(), b);
        QVERIFY(KeyboardFocus::keyboardMode());
        QVERIFY(KeyboardFocus::mark());
        QCOMPARE(KeyboardFocus::mark()->parentWidget(), b);
        QVERIFY(!KeyboardFocus::giveByKeys(hidden));
        QVERIFY(!KeyboardFocus::giveByKeys(deaf));
        QCOMPARE(focused(), b);
    }

    // A view moved wholly out of its superview is out of sight there, at once or where its
    // slide ends, and in sight again from the start of its way back; whether it shows stays its
    // screen's to say. A button of it that had the keyboard hands it on.
    void aViewMovedOutOfItsSuperviewIsOutOfSightThere_data() {
        QTest::addColumn<bool>("animated");
        QTest::newRow("at once") << false;
        QTest::newRow("sliding") << true;
    }
    void aViewMovedOutOfItsSuperviewIsOutOfSightThere() {
        QFETCH(bool, animated);
        auto *panel = new View(QRectF(0, 100, 320, 100), m_window.get());
        Button *b = button(QRectF(10, 10, 80, 30), panel, "b");
        Button *other = button(QRectF(10, 400, 80, 30), m_window.get(), "other");
        const auto move = [&](const QRectF &f) {
            if (animated)
                Animation::animate(0.3, [&] { setFrame(panel, f); });
            else
                setFrame(panel, f);
        };
        press(Qt::Key_Tab);
        QCOMPARE(focused(), b);
        move(QRectF(0, 568, 320, 100)); // its top on the window's bottom edge
        QVERIFY(KeyboardFocus::isCovered(b));
        QVERIFY(!KeyboardFocus::reachable(b));
        QVERIFY(focused() != b);
        QVERIFY(panel->isVisible()); // the screen's own to hide
        press(Qt::Key_Tab);
        QCOMPARE(focused(), other);
        press(Qt::Key_Tab);
        QCOMPARE(focused(), other);
        move(QRectF(0, 540, 320, 100)); // partly in sight
        QVERIFY(!KeyboardFocus::isCovered(b));
        QCOMPARE(frame(panel), QRectF(0, 540, 320, 100));
        move(QRectF(-320, 100, 320, 100));
        QVERIFY(KeyboardFocus::isCovered(b));
        move(QRectF(0, 100, 320, 100));
        press(Qt::Key_Tab);
        QCOMPARE(focused(), b);
        // Hidden by its screen while out of sight, it stays hidden when it comes back.
        move(QRectF(0, 600, 320, 100));
        setHidden(panel, true);
        move(QRectF(0, 100, 320, 100));
        QVERIFY(panel->isHidden());
        // A subview outside a superview that grows around it comes into sight.
        setHidden(panel, false);
        auto *low = new View(QRectF(0, 150, 40, 40), panel);
        setFrame(low, QRectF(0, 150, 40, 40));
        QVERIFY(KeyboardFocus::isCovered(low));
        setFrame(panel, QRectF(0, 100, 320, 200));
        QVERIFY(!KeyboardFocus::isCovered(low));
        // A superview whose frame was never set says nothing (it may not be laid out yet).
        auto *loose = new QWidget(m_window.get());
        auto *inLoose = new View(QRectF(0, 500, 40, 40), loose);
        QVERIFY(!KeyboardFocus::isCovered(inLoose));
    }

    // The screens under a presented one take no focus while it is in place (a text box of
    // theirs that had the keyboard lets it go; what they show does not change); from the start
    // of its dismissal they do again.
    void aScreenUnderAPresentedOneTakesNoFocus_data() {
        QTest::addColumn<bool>("animated");
        QTest::newRow("at once") << false;
        QTest::newRow("sliding") << true;
    }
    void aScreenUnderAPresentedOneTakesNoFocus() {
        QFETCH(bool, animated);
        auto *root = new ViewController(m_window.get());
        m_window->setRootViewController(root);
        Button *under = button(QRectF(10, 10, 80, 30), root->view(), "under");
        auto *field = new TextField(QRectF(10, 60, 200, 30), root->view());
        field->setFocus(Qt::OtherFocusReason);
        QCOMPARE(focused(), field);
        auto *front = new ViewController();
        Button *top = button(QRectF(10, 300, 80, 30), front->view(), "top");
        root->presentViewController(front, animated);
        QVERIFY(KeyboardFocus::isCovered(under));
        QVERIFY(!KeyboardFocus::reachable(under));
        QVERIFY(focused() != field);
        QVERIFY(under->isEnabled());
        for (int i = 0; i < 3; ++i) {
            press(Qt::Key_Tab);
            QCOMPARE(focused(), top);
        }
        root->dismissViewController(animated);
        QVERIFY(!KeyboardFocus::isCovered(under));
        press(Qt::Key_Tab);
        QVERIFY(focused() == under || focused() == field);
    }

    // A panel laid over part of a screen covers what it hides wholly while it shows: Tab goes
    // round the panel's own buttons and what lies beside it, never under it; the keyboard in a
    // view going under it comes to the panel; hidden or gone, the panel uncovers them.
    void aPanelCoversWhatItHides_data() {
        QTest::addColumn<bool>("byDeletion");
        QTest::newRow("hidden") << false;
        QTest::newRow("gone") << true;
    }
    void aPanelCoversWhatItHides() {
        QFETCH(bool, byDeletion);
        auto *screen = new View(QRectF(0, 0, 320, 480), m_window.get());
        auto *card = new View(QRectF(20, 100, 280, 200), screen);
        Button *underA = button(QRectF(10, 10, 80, 30), card, "underA");
        Button *underB = button(QRectF(10, 60, 80, 30), card, "underB");
        Button *beside = button(QRectF(10, 420, 80, 30), screen, "beside");
        auto *field = new TextField(QRectF(10, 110, 200, 30), card);
        QSignalSpy pressedUnder(underB, &Button::touchUpInside);
        field->setFocus(Qt::OtherFocusReason);
        QCOMPARE(focused(), field);
        auto *panel = new View(QRectF(0, 0, 320, 400), screen);
        panel->setFocusPolicy(Qt::ClickFocus);
        Button *back = button(QRectF(10, 10, 60, 30), panel, "back");
        Button *more = button(QRectF(10, 300, 60, 30), panel, "more");
        panel->show();
        KeyboardFocus::coverUnder(panel);
        QVERIFY(KeyboardFocus::isCovered(underB));
        QVERIFY(!KeyboardFocus::isCovered(beside));
        QVERIFY(!KeyboardFocus::isCovered(back));
        QCOMPARE(focused(), panel);
        QList<QWidget *> reached;
        for (int i = 0; i < 6; ++i) {
            press(Qt::Key_Tab);
            reached << focused();
        }
        for (QWidget *w : reached)
            QVERIFY2(w == back || w == more || w == beside, qPrintable(w->objectName()));
        QVERIFY(reached.contains(back) && reached.contains(more) && reached.contains(beside));
        press(Qt::Key_Return);
        QCOMPARE(pressedUnder.count(), 0);
        if (byDeletion)
            delete panel;
        else
            panel->hide();
        QVERIFY(!KeyboardFocus::isCovered(underA));
        QVERIFY(!KeyboardFocus::isCovered(underB));
        bool underReached = false;
        for (int i = 0; i < 6 && !underReached; ++i) {
            press(Qt::Key_Tab);
            underReached = focused() == underA || focused() == underB;
        }
        QVERIFY(underReached);
    }

    // A table header scrolled out of sight (under a negative top inset, or scrolled past) is
    // out of sight for the keyboard, so Tab never lands in its field. A field being typed in
    // keeps the keyboard until the typing ends.
    void aTableHeaderOutOfSightTakesNoFocus() {
        Rows rows;
        rows.rows = 20;
        TableView *table = tableOf(rows, false);
        auto *header = new View(QRectF(0, 0, 320, 44));
        auto *field = new TextField(QRectF(10, 5, 200, 30), header);
        table->setTableHeaderView(header);
        Button *after = button(QRectF(10, 400, 80, 30), m_window.get(), "after");
        table->setContentInset(QMarginsF(0, -44, 0, 0));
        table->setContentOffset(table->minimumOffset());
        QVERIFY(KeyboardFocus::isCovered(field));
        for (int i = 0; i < 3; ++i) {
            press(Qt::Key_Tab);
            QCOMPARE(focused(), after);
        }
        table->setContentInset(QMarginsF());
        table->setContentOffset(QPointF(0, 0));
        QVERIFY(!KeyboardFocus::isCovered(field));
        press(Qt::Key_Tab);
        QCOMPARE(focused(), field);
        table->setContentOffset(QPointF(0, 200)); // typing: the field keeps the keyboard
        QCOMPARE(focused(), field);
        press(Qt::Key_Tab);
        QCOMPARE(focused(), after);
        table->setContentOffset(QPointF(0, 210));
        QVERIFY(KeyboardFocus::isCovered(field));
        press(Qt::Key_Tab);
        QCOMPARE(focused(), after);
    }

    // On a screen that asks for it Tab goes round as a person reads, top to bottom and left to
    // right, whatever order its controls were made in; what a scroll view holds (below its fold
    // too) comes between what is above it and what is below it.
    void tabFollowsTheLayout() {
        auto *screen = new View(QRectF(0, 0, 320, 568), m_window.get());
        setTabOrderFollowsLayout(screen);
        Button *bottom = button(QRectF(10, 500, 80, 30), screen, "bottom");
        auto *sv = new ScrollView(QRectF(0, 44, 320, 400), screen);
        sv->setContentSize(QSizeF(320, 1000));
        button(QRectF(10, 700, 80, 30), sv->contentView(), "far");
        button(QRectF(200, 10, 80, 30), sv->contentView(), "nearRight");
        button(QRectF(10, 12, 80, 30), sv->contentView(), "nearLeft");
        button(QRectF(200, 10, 80, 30), screen, "right");
        button(QRectF(10, 8, 80, 30), screen, "left");
        const QStringList reading{"left", "right", "nearLeft", "nearRight", "far", "bottom"};
        QStringList names;
        for (QWidget *w : tabStopsInReadingOrder(screen))
            names << w->objectName();
        QCOMPARE(names, reading);
        // Tab goes round in that order (from wherever the keyboard enters it).
        for (int i = 0; i <= reading.size() && (!focused() || focused()->objectName() != "left");
             ++i)
            press(Qt::Key_Tab);
        names.clear();
        for (int i = 0; i < reading.size(); ++i) {
            names << focused()->objectName();
            if (i + 1 < reading.size())
                press(Qt::Key_Tab);
        }
        QCOMPARE(names, reading);
        QCOMPARE(focused(), bottom);
        QVERIFY(sv->contentOffset().y() > 0); // "far" was scrolled into sight
        names.clear();
        for (int i = 0; i < reading.size(); ++i) {
            press(Qt::Key_Backtab, Qt::ShiftModifier);
            names.prepend(focused()->objectName());
        }
        QCOMPARE(names, QStringList(reading.mid(5) + reading.mid(0, 5)));
    }

    void readingOrder_data() {
        QTest::addColumn<QRectF>("a");
        QTest::addColumn<QRectF>("b");
        QTest::addColumn<bool>("aFirst");
        QTest::newRow("one line, left first")
            << QRectF(10, 10, 50, 30) << QRectF(100, 14, 50, 20) << true;
        QTest::newRow("one line, right second")
            << QRectF(100, 8, 50, 30) << QRectF(10, 10, 50, 30) << false;
        QTest::newRow("lower line, further left")
            << QRectF(200, 10, 50, 30) << QRectF(10, 60, 50, 30) << true;
        QTest::newRow("touching lines")
            << QRectF(200, 10, 50, 30) << QRectF(10, 30, 50, 30) << true;
    }
    void readingOrder() {
        QFETCH(QRectF, a);
        QFETCH(QRectF, b);
        QFETCH(bool, aFirst);
        QCOMPARE(readsBefore(a, b), aFirst);
        QCOMPARE(readsBefore(b, a), !aFirst);
    }
};

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
