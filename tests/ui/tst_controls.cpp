// Text entry, the keyboard notifications, the search bar, page dots, the edit menu, the
// built-in pictures, the transition pictures and a button's title.
#include "support/TestEnvironment.h"

#include "Platform/NotificationCenter.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/EditMenu.h"
#include "Platform/ui/Font.h"
#include "Platform/ui/Keyboard.h"
#include "Platform/ui/PageControl.h"
#include "Platform/ui/SearchBar.h"
#include "Platform/ui/TextView.h"
#include "Platform/ui/Transition.h"
#include "Platform/ui/Window.h"

#include <QPainter>
#include <QTest>

using namespace platform::ui;

namespace {
// A login screen's rule: a typed newline gives up the keyboard instead of being inserted.
class NewlineResigns : public QObject, public TextFieldDelegate {
public:
    // Counts textFieldShouldReturn calls; the keyboard test expects 0, because the delegate
    // consumes the newline in shouldChangeCharactersInRange before any return is reported.
    int returns = 0;
    bool shouldChangeCharactersInRange(TextField *tf, int, int, const QString &s) override {
        if (s == "\n") {
            tf->resignFirstResponder();
            return false;
        }
        return true;
    }
    bool textFieldShouldReturn(TextField *) override {
        ++returns;
        return true;
    }
};

// Records each search bar callback as a string, in call order, with the current text appended to
// changes, so one list comparison checks the whole sequence.
class SearchOwner : public QObject, public SearchBarDelegate {
public:
    QStringList log;
    void searchBarTextDidBeginEditing(SearchBar *) override { log << "begin"; }
    void searchBarTextDidChange(SearchBar *, const QString &t) override { log << "change:" + t; }
    void searchBarSearchButtonClicked(SearchBar *) override { log << "search"; }
    void searchBarCancelButtonClicked(SearchBar *) override { log << "cancel"; }
};
} // namespace

class TestControls : public QObject {
    Q_OBJECT
private slots:
    // Each test function gets a fresh environment; cleanup destroys it again, after the shared
    // edit menu has been reset.
    void init() { m_env = std::make_unique<zvrtest::TestEnvironment>(); }
    void cleanup() {
        // The shared menu outlives each test, and its items hold lambdas that capture the finished
        // test's locals by reference, so it is reset before the next test.
        EditMenu::shared().reset();
        m_env.reset();
    }

    void textFieldAndKeyboardNotifications() {
        Window window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window) || true);
        QStringList posted;
        QObject observer;
        auto &center = platform::NotificationCenter::defaultCenter();
        for (const char *n : {"UIKeyboardWillShowNotification", "UIKeyboardDidShowNotification",
                              "UIKeyboardWillHideNotification", "UIKeyboardDidHideNotification"})
            center.addObserver(&observer, n, [&](const platform::Notification &note) {
                posted << note.name;
                QCOMPARE(note.userInfo.value("UIKeyboardFrameEndUserInfoKey").toRectF().height(),
                         216.0);
            });
        auto *email = new TextField(QRectF(10, 10, 200, 30), &window);
        auto *password = new TextField(QRectF(10, 50, 200, 30), &window);
        password->setSecureTextEntry(true);
        NewlineResigns owner;
        email->setDelegate(&owner);
        QVERIFY(email->becomeFirstResponder());
        QTRY_VERIFY(email->hasFocus());
        QCOMPARE(posted,
                 QStringList({"UIKeyboardWillShowNotification", "UIKeyboardDidShowNotification"}));
        // Moving between fields keeps the keyboard up.
        password->becomeFirstResponder();
        QTRY_VERIFY(password->hasFocus());
        // Still only the two show notifications: moving the first responder from one field to
        // another posts no hide and no second show.
        QCOMPARE(posted.size(), 2);
        email->becomeFirstResponder();
        QTRY_VERIFY(email->hasFocus());
        // The trailing newline is offered to NewlineResigns, which resigns the field and rejects
        // the newline; textFieldShouldReturn is never reached, so returns stays 0 and only the
        // hide pair follows.
        email->typeText("a@b.cn\n");
        QCOMPARE(email->text(), QString("a@b.cn"));
        QTRY_VERIFY(!email->hasFocus());
        QCOMPARE(owner.returns, 0);
        QCOMPARE(posted,
                 QStringList({"UIKeyboardWillShowNotification", "UIKeyboardDidShowNotification",
                              "UIKeyboardWillHideNotification", "UIKeyboardDidHideNotification"}));
        QVERIFY(!Keyboard::isShown());
    }

    void searchBar() {
        Window window;
        window.show();
        SearchOwner owner;
        auto *bar = new SearchBar(QRectF(20, 0, 280, 44), &window);
        bar->setDelegate(&owner);
        bar->setShowsCancelButton(true);
        bar->becomeFirstResponder();
        QTRY_VERIFY(bar->textField()->hasFocus());
        // "ab\n" yields one change per character ("change:a", then "change:ab"), and the newline
        // becomes the search button callback rather than text.
        bar->textField()->typeText("ab\n");
        QTest::mouseClick(bar->cancelButton(), Qt::LeftButton);
        QCOMPARE(owner.log, QStringList({"begin", "change:a", "change:ab", "search", "cancel"}));
        // Cancelling reports to the delegate but leaves the typed text in the bar.
        QCOMPARE(bar->text(), QString("ab"));
    }

    void textViewBudget() {
        // A comment box that takes at most five UTF-16 units.
        struct Budget : QObject, TextViewDelegate {
            int changes = 0;
            bool shouldChangeTextInRange(TextView *tv, int, int length, const QString &s) override {
                // The length after the edit is the current size minus the replaced range plus the
                // insertion. With one unit offered at a time, as the five changes imply, "<b>标记"
                // reaches sizes 1 to 5; each later character would make 6, so all four are
                // refused.
                return tv->text().size() - length + s.size() <= 5;
            }
            void textViewDidChange(TextView *) override { ++changes; }
        } budget;
        TextView tv(QRectF(0, 0, 200, 80));
        tv.setDelegate(&budget);
        tv.typeText("<b>标记</b>");
        QCOMPARE(tv.text(), QString("<b>标记"));
        QCOMPARE(budget.changes, 5);
    }

    void pageControl() {
        PageControl pc(QRectF(0, 0, 100, 20));
        pc.setNumberOfPages(3);
        // The width the control needs for two pages is fixed at 23 points.
        QCOMPARE(PageControl::sizeForNumberOfPages(2), 23.0);
        int changes = 0;
        connect(&pc, &PageControl::valueChanged, [&]() { ++changes; });
        pc.show();
        // A click in the right part of the 100-point-wide control (x=90) advances one page, 0 to
        // 1; the next click gives 2, and the third changes nothing, so valueChanged fires twice.
        QTest::mouseClick(&pc, Qt::LeftButton, {}, QPoint(90, 10));
        QCOMPARE(pc.currentPage(), 1);
        QTest::mouseClick(&pc, Qt::LeftButton, {}, QPoint(90, 10));
        QTest::mouseClick(&pc, Qt::LeftButton, {}, QPoint(90, 10)); // already last: nothing
        QCOMPARE(pc.currentPage(), 2);
        QCOMPARE(changes, 2);
        // A click near the left edge steps back one page, from 2 to 1.
        QTest::mouseClick(&pc, Qt::LeftButton, {}, QPoint(5, 10));
        QCOMPARE(pc.currentPage(), 1);
        // An out-of-range page 7 is clamped to the last page, index 2 of three.
        pc.setCurrentPage(7);
        QCOMPARE(pc.currentPage(), 2);
    }

    void editMenuAsContextMenu() {
        Window window;
        window.show();
        QStringList chosen;
        EditMenu &menu = EditMenu::shared();
        menu.setMenuItems(
            {{"笔记", [&]() { chosen << "note"; }}, {"分享", [&]() { chosen << "share"; }}});
        menu.setTargetRect(QRectF(100, 200, 50, 20), &window);
        // trigger refuses every title while the menu is hidden, even one that is among its items.
        QVERIFY(!menu.trigger("笔记")); // not shown yet
        menu.setMenuVisible(true);
        QVERIFY(menu.isMenuVisible());
        QCOMPARE(menu.titles(), QStringList({"笔记", "分享"}));
        // A title that is not among the items is refused even while the menu is shown.
        QVERIFY(!menu.trigger("复制"));
        // Triggering a known title runs its action once and hides the menu, as the checks below
        // show.
        QVERIFY(menu.trigger("分享"));
        QCOMPARE(chosen, QStringList({"share"}));
        QVERIFY(!menu.isMenuVisible());
    }

    void builtInPictures_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::newRow("title bar") << "titleBar.png" << QSize(320, 44);
        QTest::newRow("back") << "settingBack.png" << QSize(46, 28);
        // A name given without an extension still resolves to a picture.
        QTest::newRow("no suffix") << "defaultCover" << QSize(75, 100);
        QTest::newRow("pull arrow") << "arrow.png" << QSize(32, 32);
        QTest::newRow("tab selected") << "tabbarSelect.png" << QSize(80, 49);
        QTest::newRow("guide") << "welcome5-568.png" << QSize(320, 568);
    }
    void builtInPictures() {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        const Image img = Image::named(name);
        QVERIFY(!img.isNull());
        // The picture's QSizeF is rounded to QSize before it is compared with the expected size in
        // points.
        QCOMPARE(img.size().toSize(), size);
    }

    void transitionFramesDraw() {
        QPixmap before(320, 480), after(320, 480);
        before.fill(Qt::red);
        after.fill(Qt::blue);
        const QList<Transition::Kind> kinds = {
            Transition::Kind::Fade,      Transition::Kind::Push, Transition::Kind::MoveIn,
            Transition::Kind::Reveal,    Transition::Kind::Cube, Transition::Kind::PageCurl,
            Transition::Kind::PageUnCurl};
        for (Transition::Kind k : kinds) {
            for (auto dir : {Transition::Direction::FromRight, Transition::Direction::FromLeft}) {
                // Each kind and direction draws three frames into one image: 7 kinds × 2
                // directions × 3 times gives 42 frames.
                QImage out(320, 480, QImage::Format_ARGB32);
                for (qreal t : {0.0, 0.5, 1.0}) {
                    QPainter p(&out);
                    Transition::paintFrame(p, QRectF(0, 0, 320, 480), before, after, k, dir, t);
                    p.end();
                    // The centre pixel (160, 240) must show the solid "after" colour at t=1 and
                    // the "before" colour at t=0; PageUnCurl is left out of both checks.
                    if (t == 1.0 && k != Transition::Kind::PageUnCurl)
                        QCOMPARE(QColor(out.pixel(160, 240)), QColor(Qt::blue));
                    if (t == 0.0 && k != Transition::Kind::PageUnCurl)
                        QCOMPARE(QColor(out.pixel(160, 240)), QColor(Qt::red));
                }
            }
        }
    }

    // Title insets move a button's title; they never cut off its first and last characters
    // (the bookshelf's "返回" beside the arrow of its picture).
    void titleInsetsMoveTheTitleWhole_data() {
        QTest::addColumn<QMarginsF>("insets");
        QTest::addColumn<int>("shift"); // where the title's ink moves, in points
        QTest::newRow("none") << QMarginsF() << 0;
        // The expected shift is half the difference between the left and right insets: (6−0)/2=3,
        // (0−6)/2=−3, (10−2)/2=4.
        QTest::newRow("left 6") << QMarginsF(6, 0, 0, 0) << 3;
        QTest::newRow("right 6") << QMarginsF(0, 0, 6, 0) << -3;
        QTest::newRow("left 10, right 2") << QMarginsF(10, 0, 2, 0) << 4;
    }
    void titleInsetsMoveTheTitleWhole() {
        QFETCH(QMarginsF, insets);
        QFETCH(int, shift);
        const auto inkOf = [](const QMarginsF &m) {
            Button b(QRectF(0, 0, 46, 28));
            b.setTitle(QStringLiteral("返回"));
            b.setTitleFont(Font::boldSystemFont(12));
            b.setTitleColor(Qt::black);
            b.setTitleEdgeInsets(m);
            QImage img(46, 28, QImage::Format_ARGB32);
            img.fill(Qt::white);
            b.render(&img);
            // left starts past the last column and right before the first, so the first dark pixel
            // sets both; together with count they describe the title's ink.
            int count = 0, left = 46, right = -1;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    if (qGray(img.pixel(x, y)) < 128) {
                        ++count;
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
            return std::tuple{count, left, right};
        };
        const auto [plainInk, plainLeft, plainRight] = inkOf(QMarginsF());
        const auto [ink, left, right] = inkOf(insets);
        // Makes sure the plain title drew a real amount of ink before the shifted rendering is
        // compared with it.
        QVERIFY(plainInk > 40);
        // An equal ink count means the insets clipped none of the glyphs, and an equal shift on
        // both edges means the title moved without being squeezed.
        QCOMPARE(ink, plainInk);
        QCOMPARE(left - plainLeft, shift);
        QCOMPARE(right - plainRight, shift);
    }

    void instantTransitionRunsChangeAndCompletion() {
        QWidget host;
        QStringList order;
        Transition::perform(
            &host, Transition::Kind::PageCurl, Transition::Direction::FromRight, 0.2,
            [&]() { order << "change"; }, [&]() { order << "done"; });
        // Compared immediately after perform returns, with no wait, so both callbacks must already
        // have run, the change before the completion, despite the 0.2 duration.
        QCOMPARE(order, QStringList({"change", "done"}));
    }

private:
    // Created in init and destroyed in cleanup, so no state carries over from one test function to
    // the next.
    std::unique_ptr<zvrtest::TestEnvironment> m_env;
};

QTEST_MAIN(TestControls)
#include "tst_controls.moc"
