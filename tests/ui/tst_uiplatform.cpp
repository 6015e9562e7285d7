// The user-interface layer: navigation and appearance, alerts, toast, progress overlay, timers,
// view helpers and labels.
#include "support/TestEnvironment.h"

#include "Platform/Clock.h"
#include "Platform/UserDefaults.h"
#include "Platform/ui/AlertCenter.h"
#include "Platform/ui/Animation.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Font.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/ProgressHUD.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/Toast.h"
#include "Platform/ui/View.h"
#include "Platform/ui/Window.h"

#include <QTest>

using namespace platform::ui;
using platform::Clock;
using platform::ManualClock;
using platform::Timer;

namespace {
// Shared log of the lifecycle hooks of every Screen, cleared in init. The appearance tests compare
// its order.
QStringList g_log;

class Screen : public ViewController {
public:
    explicit Screen(const QString &name, QObject *parent = nullptr) : ViewController(parent) {
        setTitle(name);
    }
    // Counts viewDidLoad calls; a view is loaded once, on the first view() access.
    int loads = 0;

protected:
    void viewDidLoad() override {
        ++loads;
        g_log << title() + ":load";
    }
    void viewWillAppear(bool) override { g_log << title() + ":willAppear"; }
    void viewDidAppear(bool) override { g_log << title() + ":didAppear"; }
    void viewWillDisappear(bool) override { g_log << title() + ":willDisappear"; }
    void viewDidDisappear(bool) override { g_log << title() + ":didDisappear"; }
};

class AlertOwner : public QObject, public AlertViewDelegate, public ActionSheetDelegate {
public:
    // Alerts and action sheets both record here, so a test can check the tag and index together.
    QList<QPair<int, int>> clicks; // (tag, index)
    // Filled only by alerts; action sheets report no dismissal to this owner.
    QList<int> dismissed;
    void alertViewClickedButtonAtIndex(AlertView *a, int index) override {
        clicks.append({a->tag(), index});
    }
    void alertViewDidDismissWithButtonIndex(AlertView *, int index) override {
        dismissed.append(index);
    }
    void actionSheetClickedButtonAtIndex(ActionSheet *s, int index) override {
        clicks.append({s->tag(), index});
    }
};
} // namespace

class TestUiPlatform : public QObject {
    Q_OBJECT
private slots:
    void init() {
        m_env = std::make_unique<zvrtest::TestEnvironment>();
        // Animations finish at once, so push, pop and present run all their hooks before
        // returning. Tests that switch this off set it back before they end.
        Animation::setInstant(true);
        g_log.clear();
    }
    void cleanup() {
        m_env.reset();
        Clock::setCurrent(nullptr);
    }

    void navigationStackAndAppearance_data() {
        QTest::addColumn<bool>("animated");
        QTest::newRow("instant") << false;
        QTest::newRow("animated") << true;
    }
    void navigationStackAndAppearance() {
        QFETCH(bool, animated);
        Window window;
        auto *a = new Screen("A");
        auto *nav = new NavigationController(a);
        window.setRootViewController(nav);
        window.show();
        // Showing the window loads the root screen and runs both appear hooks in order.
        QCOMPARE(g_log, QStringList({"A:load", "A:willAppear", "A:didAppear"}));
        g_log.clear();

        QPointer<Screen> b = new Screen("B");
        nav->pushViewController(b, animated);
        // Pushing loads the new screen first, then interleaves the hooks: both "will" calls come
        // before both "did" calls, and the outgoing screen goes first each time.
        QCOMPARE(g_log, QStringList({"B:load", "A:willDisappear", "B:willAppear", "A:didDisappear",
                                     "B:didAppear"}));
        QCOMPARE(nav->topViewController(), b.data());
        QCOMPARE(b->navigationController(), nav);
        QVERIFY(b->view()->isVisible());
        QVERIFY(!a->view()->isVisible());
        g_log.clear();

        QPointer<Screen> c = new Screen("C");
        nav->pushViewController(c, animated);
        g_log.clear();
        // Both screens above the root are popped, but only the top one (C) and the root (A) get
        // hooks. B, in the middle, gets none.
        const auto popped = nav->popToRootViewController(animated);
        QCOMPARE(popped.size(), 2);
        QCOMPARE(g_log,
                 QStringList({"C:willDisappear", "A:willAppear", "C:didDisappear", "A:didAppear"}));
        QCOMPARE(nav->viewControllers(), QList<ViewController *>({a}));
        // The stack owned the popped screens: they go once control returns to the loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(b.isNull());
        QVERIFY(c.isNull());
        // Popping never removes the last screen; it returns null instead.
        QCOMPARE(nav->popViewController(animated), nullptr); // the root stays
    }

    void poppedScreenWithOwnerSurvives() {
        Window window;
        auto *nav = new NavigationController(new Screen("A"));
        window.setRootViewController(nav);
        window.show();
        QObject owner;
        // A screen with its own QObject parent is only removed from the stack on pop and keeps
        // living.
        QPointer<Screen> kept = new Screen("K", &owner);
        nav->pushViewController(kept, false);
        QCOMPARE(nav->popViewController(false), kept.data());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!kept.isNull());
        nav->pushViewController(kept, false); // it can be shown again
        QCOMPARE(nav->topViewController(), kept.data());
    }

    void cubeTransitionIsUsedOnceForTheNextChange() {
        Animation::setInstant(false);
        Window window;
        auto *nav = new NavigationController(new Screen("A"));
        window.setRootViewController(nav);
        window.show();
        // The added transition applies to the next change even though that push passes animated =
        // false.
        nav->addTransition(Transition::Kind::Cube, Transition::Direction::FromRight, 0.5);
        auto *b = new Screen("B");
        g_log.clear();
        nav->pushViewController(b, false);
        // The stack changes at once; the picture turns for 0.5 s and the hooks finish after.
        QCOMPARE(nav->topViewController(), b);
        // The stack is updated at once while the picture still turns. didAppear waits for the turn
        // to end.
        QCOMPARE(Transition::running(), 1);
        QCOMPARE(g_log, QStringList({"B:load", "A:willDisappear", "B:willAppear"}));
        QTRY_COMPARE_WITH_TIMEOUT(Transition::running(), 0, 3000);
        QCOMPARE(g_log.last(), QString("B:didAppear"));
        // No transition is left for the following change.
        nav->popViewController(false);
        QCOMPARE(Transition::running(), 0);
        Animation::setInstant(true);
    }

    void windowGoneDuringATransition() {
        // The window (and with it the stack) goes while a push still slides: the slide ends
        // without touching what is gone.
        Animation::setInstant(false);
        {
            Window window;
            auto *nav = new NavigationController(new Screen("A"));
            window.setRootViewController(nav);
            window.show();
            nav->pushViewController(new Screen("B"), true);
            QCOMPARE(Transition::running(), 1);
        }
        // The running count must fall back to 0 on its own after the window and stack are gone.
        QTRY_COMPARE_WITH_TIMEOUT(Transition::running(), 0, 3000);
        Animation::setInstant(true);
    }

    void presentAndDismiss() {
        Window window;
        auto *a = new Screen("A");
        auto *nav = new NavigationController(a);
        window.setRootViewController(nav);
        window.show();
        g_log.clear();
        QPointer<Screen> m = new Screen("M");
        bool presented = false;
        a->presentViewController(m, true, [&]() { presented = true; });
        // With instant animation the completion runs before presentViewController returns.
        QVERIFY(presented);
        QCOMPARE(a->presentedViewController(), m.data());
        QCOMPARE(m->presentingViewController(), a);
        QCOMPARE(nav->visibleViewController(), m.data());
        // A default modal fills the whole 320 × 568 window, whatever the presenter's size.
        QCOMPARE(frame(m->view()), QRectF(0, 0, 320, 568));
        QCOMPARE(g_log, QStringList({"M:load", "A:willDisappear", "M:willAppear", "A:didDisappear",
                                     "M:didAppear"}));
        g_log.clear();
        // Dismissing is called on the presented screen itself, and the hooks mirror the present in
        // reverse.
        m->dismissViewController(true);
        QCOMPARE(g_log,
                 QStringList({"M:willDisappear", "A:willAppear", "M:didDisappear", "A:didAppear"}));
        QCOMPARE(a->presentedViewController(), nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The dismissed modal is deleted once deferred deletes run, since no one else owns it.
        QVERIFY(m.isNull());
    }

    void overCurrentContextKeepsPresenterOnScreen() {
        Window window;
        auto *a = new Screen("A");
        window.setRootViewController(new NavigationController(a));
        window.show();
        g_log.clear();
        auto *s = new Screen("S");
        s->setModalPresentationStyle(ModalPresentationStyle::OverCurrentContext);
        // Calling view() loads the screen here, which is why S:load heads the log. It also lets
        // the frame be set before presenting.
        s->view();
        setFrame(s->view(), QRectF(0, 20, 320, 548));
        a->presentViewController(s, false);
        // Over the current context the presenter stays on screen: A gets no disappear hooks, and
        // the preset frame is kept.
        QCOMPARE(g_log, QStringList({"S:load", "S:willAppear", "S:didAppear"}));
        QCOMPARE(frame(s->view()), QRectF(0, 20, 320, 548));
    }

    void alertIndexesTagsAndDelegate() {
        AlertOwner owner;
        // The cancel title comes first and takes index 0; the other titles follow from 1.
        auto *alert = new AlertView("提示", "确定要删除么？", &owner, "确定", {"取消"});
        alert->setTag(10000);
        QCOMPARE(alert->cancelButtonIndex(), 0);
        QCOMPARE(alert->buttonTitleAtIndex(0), QString("确定"));
        QCOMPARE(alert->buttonTitleAtIndex(1), QString("取消"));
        // An added button gets the next free index, 2.
        QCOMPARE(alert->addButtonWithTitle("再说"), 2);
        alert->show(); // returns at once
        QCOMPARE(AlertCenter::shared().count(), 1);
        QCOMPARE(AlertCenter::shared().topAlert()->message(), QString("确定要删除么？"));
        // Index 3 names no button, so the answer fails and the alert stays up.
        QVERIFY(!AlertCenter::shared().answer(3));
        // Answering by title finds index 1. The delegate sees the click with the alert's tag, then
        // a dismissal with the same index.
        QVERIFY(AlertCenter::shared().answer("取消"));
        QCOMPARE(owner.clicks, (QList<QPair<int, int>>{{10000, 1}}));
        QCOMPARE(owner.dismissed, QList<int>{1});
        QCOMPARE(AlertCenter::shared().count(), 0);
        // The answered alert leaves the live set but stays in the history with its tag.
        QCOMPARE(AlertCenter::shared().history().size(), 1);
        QCOMPARE(AlertCenter::shared().history().first().tag, 10000);
        // With no alert up, any answer fails.
        QVERIFY(!AlertCenter::shared().answer(0));
    }

    void alertWithoutCancelAndGoneDelegate() {
        auto *owner = new AlertOwner;
        auto *alert = new AlertView(QString(), "当前网络连接失败！请检查你的网络状态", owner,
                                    QString(), {"确定"});
        // Without a cancel title the cancel index is -1, and the single other button takes index
        // 0.
        QCOMPARE(alert->cancelButtonIndex(), -1);
        alert->show();
        delete owner; // the screen went while its alert was up
        // The answer still succeeds after the delegate is deleted and must not call into it.
        QVERIFY(AlertCenter::shared().answer(0));
    }

    void alertButtonsAreClickable() {
        Window window;
        window.show();
        AlertOwner owner;
        auto *alert = new AlertView("提示", "m", &owner, "确认");
        alert->setTag(98);
        alert->show();
        // Alert buttons are widgets under the window, named by their index, so a real click
        // reaches the delegate.
        auto *button = window.findChild<Button *>("alertButton0");
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(owner.clicks, (QList<QPair<int, int>>{{98, 0}}));
    }

    // A palette set on the alert centre colours the alerts shown after it (the box, the title
    // and message, the buttons' titles); the default one keeps their own look.
    void alertsTakeThePaletteSet() {
        Window window;
        window.show();
        AlertOwner owner;
        QPalette dark;
        dark.setColor(QPalette::Base, QColor(0x32, 0x32, 0x32));
        dark.setColor(QPalette::WindowText, QColor(0xc0, 0xc0, 0xc0));
        dark.setColor(QPalette::ButtonText, QColor(0xb0, 0xb0, 0xb0));
        for (const bool withPalette : {true, false}) {
            // Each round sets the palette before showing, because only alerts shown after it take
            // its colours.
            AlertCenter::shared().setPalette(withPalette ? dark : QPalette());
            (new AlertView("提示", "内容", &owner, "确认"))->show();
            const auto layers = window.findChildren<QWidget *>("alertView");
            QVERIFY(!layers.isEmpty());
            // The last match is taken as this round's alert.
            QWidget *layer = layers.last();
            auto *message = layer->findChild<Label *>("alertMessage");
            auto *title = layer->findChild<Label *>("alertTitle");
            auto *button = layer->findChild<Button *>("alertButton0");
            QVERIFY(message && title && button);
            // The message label's parent is the box whose background the palette colours.
            auto *box = qobject_cast<View *>(message->parentWidget());
            QVERIFY(box);
            if (withPalette) {
                QCOMPARE(box->backgroundColor(), QColor(0x32, 0x32, 0x32));
                QCOMPARE(message->textColor(), QColor(0xc0, 0xc0, 0xc0));
                QCOMPARE(title->textColor(), QColor(0xc0, 0xc0, 0xc0));
                QCOMPARE(button->titleColorForState(StateNormal), QColor(0xb0, 0xb0, 0xb0));
            } else {
                // Without a palette the box stays light and the button titles keep their own
                // colour, (0, 122, 255).
                QVERIFY(box->backgroundColor().lightness() > 240);
                QCOMPARE(button->titleColorForState(StateNormal), QColor(0, 122, 255));
            }
            // Reset clears the palette and the alerts between rounds, so the second round starts
            // empty.
            AlertCenter::shared().reset();
        }
    }

    void alertKeys_data() {
        QTest::addColumn<QString>("cancel");
        QTest::addColumn<QStringList>("others");
        QTest::addColumn<bool>("sheet");
        QTest::addColumn<int>("key");
        // For sheets the index follows sheet order: other buttons first and cancel last, so 2 here
        // is the cancel.
        QTest::addColumn<int>("answer"); // -1: the key answers nothing
        const QString c = "取消";
        QTest::newRow("one button, return")
            << QString() << QStringList{"确定"} << false << int(Qt::Key_Return) << 0;
        QTest::newRow("one button, escape")
            << QString() << QStringList{"确定"} << false << int(Qt::Key_Escape) << 0;
        // With a cancel and one other, Enter picks the other (1) and Escape the cancel (0).
        QTest::newRow("cancel and other, enter")
            << c << QStringList{"登录"} << false << int(Qt::Key_Enter) << 1;
        QTest::newRow("cancel and other, escape")
            << c << QStringList{"登录"} << false << int(Qt::Key_Escape) << 0;
        // Return answers nothing when the choice is not clear: two buttons without a cancel, three
        // buttons, or a sheet.
        QTest::newRow("two without cancel, return")
            << QString() << QStringList{"继续", "取消"} << false << int(Qt::Key_Return) << -1;
        QTest::newRow("three buttons, return")
            << c << QStringList{"a", "b"} << false << int(Qt::Key_Return) << -1;
        QTest::newRow("letter") << c << QStringList{"登录"} << false << int(Qt::Key_A) << -1;
        QTest::newRow("sheet, escape")
            << c << QStringList{"全部图书", "已下载"} << true << int(Qt::Key_Escape) << 2;
        QTest::newRow("sheet of one choice, return")
            << c << QStringList{"分享"} << true << int(Qt::Key_Return) << -1;
    }

    void alertKeys() {
        // The keyboard answers the alert in front, and nothing typed reaches the field behind.
        QFETCH(QString, cancel);
        QFETCH(QStringList, others);
        QFETCH(bool, sheet);
        QFETCH(int, key);
        QFETCH(int, answer);
        Window window;
        auto *field = new TextField(QRectF(10, 100, 200, 30), &window);
        window.show();
        field->setFocus();
        QCOMPARE(window.focusWidget(), field);
        AlertOwner owner;
        if (sheet) {
            auto *a = new ActionSheet("", &owner, cancel, QString(), others);
            a->setTag(5);
            a->showInView(&window);
        } else {
            auto *a = new AlertView("提示", "m", &owner, cancel, others);
            a->setTag(5);
            a->show();
        }
        // The alert takes keyboard focus from the field when it shows.
        QWidget *front = window.focusWidget();
        QVERIFY(front && front != field);
        // Letters typed into the alert are swallowed. The field's text is checked to stay empty
        // afterwards.
        QTest::keyClicks(front, "ab");
        QTest::keyClick(front, Qt::Key(key));
        QCOMPARE(field->text(), QString());
        if (answer < 0) {
            QVERIFY(owner.clicks.isEmpty());
            // An unanswered alert stays up, so it is cleared by hand before the early return.
            QCOMPARE(AlertCenter::shared().count(), 1);
            AlertCenter::shared().reset();
            return;
        }
        QCOMPARE(owner.clicks, (QList<QPair<int, int>>{{5, answer}}));
        QCOMPARE(AlertCenter::shared().count(), 0);
        // The keyboard is back where it was, and typing goes on there.
        QCOMPARE(window.focusWidget(), field);
        QTest::keyClicks(field, "ok");
        QCOMPARE(field->text(), QString("ok"));
    }

    void stackedAlertsAnswerFrontMostFirst() {
        AlertOwner owner;
        auto *first = new AlertView("1", "", &owner, "a");
        first->setTag(1);
        first->show();
        auto *second = new AlertView("2", "", &owner, "b");
        second->setTag(2);
        second->show();
        // Each answer goes to the alert shown last, so tag 2 answers before tag 1.
        QVERIFY(AlertCenter::shared().answer(0));
        QVERIFY(AlertCenter::shared().answer(0));
        QCOMPARE(owner.clicks, (QList<QPair<int, int>>{{2, 0}, {1, 0}}));
    }

    void actionSheetOrder() {
        AlertOwner owner;
        ActionSheet sheet("", &owner, "取消", "删除", {"分享"});
        // Titles are ordered destructive first, then the others, then cancel last. That gives
        // indexes 0 and 2 for destructive and cancel.
        QCOMPARE(sheet.buttonTitles(), QStringList({"删除", "分享", "取消"}));
        QCOMPARE(sheet.destructiveButtonIndex(), 0);
        QCOMPARE(sheet.cancelButtonIndex(), 2);
        sheet.setTag(7);
        // A null view still registers the sheet with the alert centre, so it can be answered.
        sheet.showInView(nullptr);
        QVERIFY(AlertCenter::shared().answer(2));
        QCOMPARE(owner.clicks, (QList<QPair<int, int>>{{7, 2}}));
    }

    void toastDurationByLanguage_data() {
        QTest::addColumn<QVariant>("languages");
        QTest::addColumn<int>("ms");
        QTest::newRow("zh-Hans list") << QVariant(QStringList{"zh-Hans", "en"}) << 2000;
        // Only exactly "zh-Hans" is the short stay; a region appended is another language.
        QTest::newRow("zh-Hans-CN") << QVariant(QStringList{"zh-Hans-CN"}) << 3000;
        QTest::newRow("zh-Hant") << QVariant(QStringList{"zh-Hant", "zh-Hans"}) << 3000;
        QTest::newRow("en") << QVariant(QStringList{"en", "zh-Hans"}) << 3000;
        // A plain string instead of a list is read as the one language.
        QTest::newRow("text") << QVariant(QString("zh-Hans")) << 2000;
    }
    void toastDurationByLanguage() {
        QFETCH(QVariant, languages);
        QFETCH(int, ms);
        platform::UserDefaults::standard().setObject("AppleLanguages", languages);
        QCOMPARE(Toast::durationMs(), ms);
        ManualClock clock;
        Clock::setCurrent(&clock);
        Window window;
        window.show();
        Toast::show("服务器连接不稳定，目前程序运行在离线状态。");
        QCOMPARE(Toast::visibleTexts().size(), 1);
        // The phone's toast: 11-point text, at most 83 points wide, as many lines as the
        // rule counts; an overlay of opacity 0.65 that lets touches through.
        auto *label = window.findChild<Label *>("toast");
        QVERIFY(label);
        QCOMPARE(label->font().pixelSize(), 11); // points are pixels here
        QVERIFY(label->width() <= 83);
        const Toast::Metrics m = Toast::metrics("服务器连接不稳定，目前程序运行在离线状态。");
        // The shown label's line count must agree with the line rule applied to the text's
        // one-line width at the 83-point limit.
        QCOMPARE(m.lines, Toast::lineRule(
                              QFontMetricsF(label->font())
                                  .horizontalAdvance("服务器连接不稳定，目前程序运行在离线状态。"),
                              83)
                              .second);
        QVERIFY(m.lines >= 2);
        // The label height may differ from the computed one by at most a point, for rounding.
        QVERIFY(qAbs(label->height() - m.height) <= 1);
        auto *hud = qobject_cast<ProgressHUD *>(label->parentWidget());
        QVERIFY(hud);
        QCOMPARE(hud->opacity(), 0.65);
        QVERIFY(hud->testAttribute(Qt::WA_TransparentForMouseEvents));
        // The toast stays up for exactly ms on the manual clock: at ms - 1 it is shown, at ms it
        // is gone. It stays in the history.
        clock.advance(ms - 1);
        QCOMPARE(Toast::visibleTexts().size(), 1);
        clock.advance(1);
        QVERIFY(Toast::visibleTexts().isEmpty());
        QCOMPARE(Toast::history().size(), 1);
        Clock::setCurrent(nullptr);
    }

    // Width and lines of the toast's label: the text's one-line width up to the limit; the
    // integer part of text width ÷ label width, plus one when the integer parts do not divide.
    void toastLineRule_data() {
        QTest::addColumn<qreal>("textWidth");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("lines");
        QTest::newRow("short") << 40.0 << 40.0 << 1;
        QTest::newRow("exactly the limit") << 83.0 << 83.0 << 1;
        // 83.5 ÷ 83 has integer part 1, and 83 divides 83, so one line.
        QTest::newRow("a fraction over, same integer part") << 83.5 << 83.0 << 1;
        QTest::newRow("one point wider") << 84.0 << 83.0 << 2;
        QTest::newRow("exactly twice") << 166.0 << 83.0 << 2;
        // 167 ÷ 83 gives 2, and 167 mod 83 is 1, so one more: 3 lines at width 83.
        QTest::newRow("twice and a point") << 167.0 << 83.0 << 3;
        // An empty text still takes one line at zero width.
        QTest::newRow("empty") << 0.0 << 0.0 << 1;
        QTest::newRow("hair-thin") << 0.5 << 0.5 << 1;
    }
    void toastLineRule() {
        QFETCH(qreal, textWidth);
        QFETCH(qreal, width);
        QFETCH(int, lines);
        const auto [w, n] = Toast::lineRule(textWidth, 83);
        QCOMPARE(w, width);
        QCOMPARE(n, lines);
        // The second argument selects the tablet measures: a 200-point limit and 13-point text.
        const Toast::Metrics tablet = Toast::metrics("x", true);
        QCOMPARE(tablet.limit, 200.0);
        QCOMPARE(tablet.pointSize, 13.0);
    }

    void progressOverlayPerView() {
        View host(QRectF(0, 0, 320, 480));
        View other(QRectF(0, 0, 320, 480));
        // Overlays are counted per view, so two on the host and one on the other are kept apart.
        ProgressHUD::showHUDAddedTo(&host);
        ProgressHUD::showHUDAddedTo(&host);
        ProgressHUD::showHUDAddedTo(&other);
        QCOMPARE(ProgressHUD::allHUDsForView(&host).size(), 2);
        // One hide removes a single overlay from the host, leaving the other.
        QVERIFY(ProgressHUD::hideHUDForView(&host));
        QCOMPARE(ProgressHUD::allHUDsForView(&host).size(), 1);
        ProgressHUD::showHUDAddedTo(&host);
        // The count returned covers every overlay still on the host: the one left plus the new
        // one.
        QCOMPARE(ProgressHUD::hideAllHUDsForView(&host), 2);
        QCOMPARE(ProgressHUD::allHUDsForView(&host).size(), 0);
        QCOMPARE(ProgressHUD::allHUDsForView(&other).size(), 1);
        // A hide on a view with no overlay reports false; a null view reports 0 removed.
        QVERIFY(!ProgressHUD::hideHUDForView(&host));
        QCOMPARE(ProgressHUD::hideAllHUDsForView(nullptr), 0);
    }

    void delayedHideRunsOnTheClock() {
        ManualClock clock;
        Clock::setCurrent(&clock);
        View host(QRectF(0, 0, 320, 480));
        ProgressHUD *hud = ProgressHUD::showHUDAddedTo(&host);
        hud->setMode(ProgressHUD::Mode::Text);
        hud->setLabelText("加载中...");
        // The delay is in seconds. It runs on the current clock, so the manual clock's 1000 ms
        // removes the overlay and 999 does not.
        hud->hide(true, 1.0);
        clock.advance(999);
        QCOMPARE(ProgressHUD::allHUDsForView(&host).size(), 1);
        clock.advance(1);
        QCOMPARE(ProgressHUD::allHUDsForView(&host).size(), 0);
        Clock::setCurrent(nullptr);
    }

    void timersOnTheManualClock() {
        ManualClock clock;
        Clock::setCurrent(&clock);
        QStringList fired;
        Timer repeating;
        QObject::connect(&repeating, &Timer::timeout, [&]() { fired << "r"; });
        repeating.start(500);
        QObject ctx;
        Timer::singleShot(1200, &ctx, [&]() { fired << "s"; });
        // At 1000 ms the repeating timer has fired at 500 and 1000; the 1200 single shot has not.
        clock.advance(1000);
        QCOMPARE(fired, QStringList({"r", "r"}));
        clock.advance(500);
        // Advancing to 1500 fires the single shot at 1200 before the repeat at 1500, in time
        // order.
        QCOMPARE(fired, QStringList({"r", "r", "s", "r"}));
        repeating.stop();
        clock.advance(5000);
        QCOMPARE(fired.size(), 4);
        // Stopping the repeat, and the single shot having fired, leaves no timer pending, so 5000
        // ms more fires nothing.
        QCOMPARE(clock.pendingTimers(), 0);
        Clock::setCurrent(nullptr);
    }

    void viewHelpers() {
        View root(QRectF(0, 0, 320, 568));
        auto *a = new View(QRectF(10.5, 20.25, 100, 50), &root);
        auto *b = new Label(QRectF(0, 0, 10, 10), a);
        setTag(a, 1);
        setTag(b, 2);
        // Frames keep fractional coordinates as given.
        QCOMPARE(frame(a), QRectF(10.5, 20.25, 100, 50));
        QCOMPARE(viewWithTag(&root, 2), b);
        QCOMPARE(viewWithTag(&root, 3), nullptr);
        // The search starts at the view itself, so a view finds its own tag.
        QCOMPARE(viewWithTag(b, 2), b);
        setAlpha(a, 0.6);
        QCOMPARE(alpha(a), 0.6);
        // An alpha below 1 is shown through a graphics effect, and setting 1 removes it.
        QVERIFY(a->graphicsEffect());
        setAlpha(a, 1);
        QVERIFY(!a->graphicsEffect());
        auto *c = new View(&root);
        QCOMPARE(subviews(&root).last(), c);
        sendSubviewToBack(c);
        QCOMPARE(subviews(&root).first(), c);
        // Inserting above or below reorders c among root's children relative to a.
        insertSubviewAbove(&root, c, a);
        QCOMPARE(subviews(&root), QWidgetList({a, c}));
        insertSubviewBelow(&root, c, a);
        QCOMPARE(subviews(&root), QWidgetList({c, a}));
        root.show();
        QVERIFY(c->isVisible()); // views made with a parent show with it
        setHidden(c, true);
        QVERIFY(isHidden(c));
        // An animated move reports its target frame at once.
        Animation::setInstant(false);
        // With real animations the frame reads as the target at once, while the drawn move may
        // still be running.
        Animation::animate(10, [&]() { setFrame(a, QRectF(0, 0, 50, 50)); });
        QCOMPARE(frame(a), QRectF(0, 0, 50, 50));
        Animation::setInstant(true);
        bool done = false;
        Animation::animate(
            0.3, [&]() { setFrame(a, QRectF(1, 1, 5, 5)); }, [&](bool) { done = true; });
        // With instant animation the completion runs before animate returns, and the widget
        // geometry is already the target.
        QVERIFY(done);
        QCOMPARE(a->geometry(), QRect(1, 1, 5, 5));
    }

    void labelLinesAndMeasuring() {
        Label label(QRectF(0, 0, 100, 20));
        label.setFont(Font::systemFont(12));
        label.setText("<b>bold</b>");
        // Markup is shown as plain text, tags included.
        QCOMPARE(label.displayedLines(), QStringList({"<b>bold</b>"})); // plain text
        const QString longText = QString("word ").repeated(40).trimmed();
        label.setText(longText);
        QCOMPARE(label.displayedLines().size(), 1);
        // A text too long for one line ends in an ellipsis on the last line shown.
        QVERIFY(label.displayedLines().first().endsWith(QChar(0x2026)));
        label.setNumberOfLines(2);
        label.setFrame(QRectF(0, 0, 100, 200));
        QCOMPARE(label.displayedLines().size(), 2);
        QVERIFY(label.displayedLines().last().endsWith(QChar(0x2026)));
        // Zero lines means no limit, so the long text wraps over more than two lines.
        label.setNumberOfLines(0);
        QVERIFY(label.displayedLines().size() > 2);
        // A height of 0 leaves the height open. The width is capped at 100, so the long text wraps
        // over many lines.
        const QSizeF one = Label::sizeWithFont("abc", Font::systemFont(12), QSizeF(100, 0));
        const QSizeF many = Label::sizeWithFont(longText, Font::systemFont(12), QSizeF(100, 0));
        QVERIFY(many.width() <= 100);
        QVERIFY(many.height() > one.height() * 5);
        const QSizeF capped =
            Label::sizeWithFont(longText, Font::systemFont(12), QSizeF(100, one.height() * 2));
        // A nonzero height caps the measured height, here at two one-line heights.
        QCOMPARE(capped.height(), one.height() * 2);
    }

    // Chinese comes from a fallback face whose glyphs fill the whole em: its lines, and a Latin
    // line under one of them, keep a gap of clear rows between their inks.
    void labelLinesOfChineseKeepApart_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pixels");
        QTest::addRow("mixed at 10") << "百读不厌。\nEvery reading finds something new." << 10;
        QTest::addRow("mixed at 12") << "图书评论\nEvery reading finds something new." << 12;
        QTest::addRow("Chinese at 14") << "一位来自小行星的王子\n讲述他的旅行。" << 14;
    }

    void labelLinesOfChineseKeepApart() {
        QFETCH(QString, text);
        QFETCH(int, pixels);
        const QFont font = Font::systemFont(pixels);
        const QSizeF size = Label::sizeWithFont(text, font, QSizeF(280, 0));
        Label label(QRectF(QPointF(0, 0), size));
        label.setFont(font);
        label.setNumberOfLines(0);
        label.setBackgroundColor(Qt::white);
        label.setTextColor(Qt::black);
        label.setText(text);
        QCOMPARE(label.displayedLines().size(), 2);
        const QImage image = label.grab().toImage();
        // Runs of rows with ink, and the clear rows between the first two.
        QList<int> inkRows;
        // Each row with any dark pixel (gray below 160) is recorded once, at its first dark pixel.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 160) {
                    inkRows.append(y);
                    break;
                }
        QVERIFY(!inkRows.isEmpty());
        int widestGap = 0;
        // The gap is the number of clear rows between two consecutive ink rows. The widest one,
        // between the lines, must be at least 2.
        for (qsizetype i = 1; i < inkRows.size(); ++i)
            widestGap = std::max(widestGap, inkRows.at(i) - inkRows.at(i - 1) - 1);
        QVERIFY2(widestGap >= 2,
                 qPrintable(QString("clear rows between the lines: %1").arg(widestGap)));
        // Latin text alone keeps its face's own spacing.
        QCOMPARE(Label::lineHeight("Every reading", font), QFontMetricsF(font).lineSpacing());
    }

    void buttonStatesAndEvents() {
        Button b(QRectF(0, 0, 80, 30));
        b.setTitle("N");
        b.setTitle("H", StateHighlighted);
        b.setTitleColor(Qt::red, StateDisabled);
        QCOMPARE(b.currentTitle(), QString("N"));
        b.setEnabled(false);
        // A disabled button with no title of its own for that state shows the normal title, but it
        // uses the colour set for the disabled state.
        QCOMPARE(b.titleForState(b.state()), QString("N"));
        QCOMPARE(b.titleColorForState(b.state()), QColor(Qt::red));
        b.setEnabled(true);
        int down = 0, up = 0;
        connect(&b, &Button::touchDown, [&]() { ++down; });
        connect(&b, &Button::touchUpInside, [&]() { ++up; });
        b.show();
        QTest::mousePress(&b, Qt::LeftButton);
        // While pressed the button shows its highlighted title, and only touchDown has fired.
        QCOMPARE(b.currentTitle(), QString("H"));
        QCOMPARE(down, 1);
        QCOMPARE(up, 0);
        QTest::mouseRelease(&b, Qt::LeftButton);
        QCOMPARE(up, 1);
        // A release outside is no touch-up-inside.
        QTest::mousePress(&b, Qt::LeftButton);
        // Releasing outside the button's 80 × 30 area fires no touchUpInside.
        QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(200, 200));
        QCOMPARE(up, 1);
    }

    void missingImageIsNull() {
        // Each lookup that finds no picture returns a null image rather than failing: a missing
        // name, a path with "..", a missing file, or bytes that are not an image.
        QVERIFY(Image::named("no-such-picture.png").isNull());
        QVERIFY(Image::named("../etc/passwd").isNull());
        QVERIFY(Image::fromFile("/nonexistent").isNull());
        QVERIFY(Image::fromData("not a picture").isNull());
    }

private:
    std::unique_ptr<zvrtest::TestEnvironment> m_env;
};

QTEST_MAIN(TestUiPlatform)
#include "tst_uiplatform.moc"
