// What the store says as a person meets it on a virtual X display, with real input (xdotool) and
// captures of the display itself (xwd): a program started on a fresh data folder with no web
// service at all (the store's home page, its search, the settings' first switches, the login,
// the registration and the reading record's row), the offline message over the store's home page
// when the service stops (whole, one message), and the review screen's fields and the shelf's back
// button as they are drawn. Captures go to "display-captures/store-messages/".

#include "Logic/Setting/ZVRRegisterModel.h"
#include "Logic/Setting/ZVRSettingModel.h"
#include "Logic/Store/ZVRSearchModel.h"
#include "Platform/Reachability.h"
#include "Platform/UserDefaults.h"
#include "Platform/ui/AlertCenter.h"
#include "Platform/ui/Animation.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Font.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/TableView.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/TextView.h"
#include "Platform/ui/Toast.h"
#include "Platform/ui/Window.h"
#include "Utils/ZVRCommon.h"
#include "Utils/ZVRSharedValues.h"
#include "Views/Bookshelf/ZVRBookshelfViewController.h"
#include "Views/Common/ZVRNavigationBar.h"
#include "Views/Reading/ZVRReviewViewController.h"
#include "Views/Search/ZVRSearchViewController.h"
#include "Views/Setting/ZVRLogInViewController.h"
#include "Views/Setting/ZVRRegisterViewController.h"
#include "Views/Setting/ZVRSettingViewController.h"
#include "Views/Setting/ZVRToggleView.h"
#include "Views/Store/Tabbar/ALTabBarController.h"
#include "Views/Store/ZVRRecommendViewController.h"
#include "Views/Store/ZVRSubRecommendImageview.h"
#include "ZVRAppDelegate.h"
#include "ZVRRootViewController.h"

#include "support/LoopbackServer.h"
#include "support/WebTestUtil.h"

#include "ReaderSuite.h"

#include <QPainter>
#include <QTest>

using namespace zvrdisplay;
using platform::ui::AlertCenter;

class TestStoreMessages : public ReaderSuite {
    Q_OBJECT
public:
    explicit TestStoreMessages(bool haveDisplay) : ReaderSuite(haveDisplay) {}

private:
    bool type(const QString &text) {
        return xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
    }
    // Captures the screen until `drawn` finds on it what the program has shown (the X server
    // draws a moment after the widgets say so), for at most 10 s; the last capture, kept.
    QImage shotWhen(const QString &name, const std::function<bool(const QImage &)> &drawn) {
        QImage img;
        zvrtest::waitUntil(
            [&] {
                img = captureScreen();
                return drawn(img);
            },
            10000);
        return m_captures.keep(img, name);
    }
    // The front alert's button titled `button`, clicked on the screen, once the alert says
    // `message`.
    bool answerAlert(const QString &button, const QString &message) {
        auto &alerts = AlertCenter::shared();
        if (!zvrtest::waitUntil(
                [&] {
                    auto *a = alerts.topAlert();
                    return a && a->message() == message && a->buttonTitles().contains(button) &&
                           platform::ui::Animation::running() == 0;
                },
                20000))
            return false;
        auto *shown = alertButton(button);
        return shown && clickWidget(shown) &&
               zvrtest::waitUntil([&] { return alerts.count() == 0; }, 5000);
    }
    // Text drawn in a widget's place on a capture: dark points, or light ones on a dark toast.
    static int inkIn(const QImage &capture, QWidget *w) {
        return countPixels(capture, onScreen(w), isText);
    }

    // The program on a fresh data folder, with the loopback service as its web service or with
    // none at all; the network is judged as the program judges it (real probes).
    void startProgram(bool service) {
        makeFolder(true); // the guide has checks of its own
        if (service) {
            QVERIFY(startService(true));
            m_server->addDemoCatalogue({});
        } else {
            zvrtest::forgetWebService();
        }
        platform::Reachability::clearFakeStatus();
        QVERIFY(runProgram());
    }

private slots:
    void initTestCase() {
        if (const QString missing = prepareDisplay(QString(), QStringLiteral("store-messages"));
            !missing.isEmpty())
            QSKIP(qPrintable(missing));
    }
    void cleanup() { stopProgram(); }

    // No web service: the start says so once; the store's home page and its search say it in
    // the same words where their books would be, the search keeps its header; the first start
    // switched sync and notifications on all the same; the login says it too, not "connect to
    // the network", and so do the registration and the reading record's row.
    void withoutAWebService() {
        startProgram(false);
        QVERIFY(answerAlert(QStringLiteral("确认"), ZVRCommon::NoWebServiceMessage));

        ALTabBarController *store = openStore();
        QVERIFY(store);
        auto *home = qobject_cast<ZVRRecommendViewController *>(store->selectedViewController());
        QVERIFY(home && home->noWebServiceLabel());
        QVERIFY(
            zvrtest::waitUntil([home] { return home->noWebServiceLabel()->isVisible(); }, 5000));
        QCOMPARE(home->noWebServiceLabel()->text(), ZVRCommon::NoWebServiceMessage);
        // Said whole, once, on the page: no alert over it.
        QCOMPARE(home->noWebServiceLabel()->displayedLines().join(QString()),
                 ZVRCommon::NoWebServiceMessage);
        const QImage homeShot = shotWhen(QStringLiteral("no-service-home"), [&](const QImage &i) {
            return inkIn(i, home->noWebServiceLabel()) > 150;
        });
        QVERIFY2(inkIn(homeShot, home->noWebServiceLabel()) > 150, "the home page says nothing");
        QCOMPARE(AlertCenter::shared().count(), 0);

        // The search: a typed search leaves the header and the words where they were.
        QVERIFY(clickWidget(store->customTabBarView()->searchButton()));
        ZVRSearchViewController *search = nullptr;
        QVERIFY(zvrtest::waitUntil(
            [&] {
                search = qobject_cast<ZVRSearchViewController *>(store->selectedViewController());
                return search && search->view()->isVisible() &&
                       platform::ui::Animation::running() == 0;
            },
            10000));
        QVERIFY(clickWidget(search->view()->findChild<QWidget *>(QStringLiteral("searchBar"))));
        QVERIFY(type(QStringLiteral("Little Prince")));
        QVERIFY(xdo({QStringLiteral("key"), QStringLiteral("Return")}));
        QVERIFY(zvrtest::waitUntil(
            [&] {
                auto *title = search->view()->findChild<QWidget *>(QStringLiteral("hotTitle"));
                return title && title->isVisible() && search->noWebServiceLabel() &&
                       search->noWebServiceLabel()->isVisible() &&
                       platform::ui::Animation::running() == 0;
            },
            10000));
        QCOMPARE(search->model()->n(), ZVRSearchModel::kKeywords);
        QCOMPARE(search->noWebServiceLabel()->text(), ZVRCommon::NoWebServiceMessage);
        const QImage searchShot =
            shotWhen(QStringLiteral("no-service-search"),
                     [&](const QImage &i) { return inkIn(i, search->noWebServiceLabel()) > 150; });
        QVERIFY2(inkIn(searchShot,
                       search->view()->findChild<QWidget *>(QStringLiteral("hotTitle"))) > 40,
                 "the search lost its header");
        QVERIFY2(inkIn(searchShot, search->noWebServiceLabel()) > 150, "the search says nothing");
        QCOMPARE(AlertCenter::shared().count(), 0);

        // The settings: the first start switched sync and notifications on.
        QVERIFY(clickWidget(search->view()->findChild<QWidget *>(QStringLiteral("settingButton"))));
        auto *settings = waitForTop<ZVRSettingViewController>();
        QVERIFY(settings);
        const auto &defaults = platform::UserDefaults::standard();
        QVERIFY(defaults.boolForKey(QStringLiteral("autoSync")));
        QVERIFY(defaults.boolForKey(QStringLiteral("autoPush")));
        for (int tag : {ZVRSettingModel::kAutoSyncToggleTag, ZVRSettingModel::kAutoPushToggleTag}) {
            auto *toggle =
                settings->view()->findChild<ZVRToggleView *>(QStringLiteral("toggle%1").arg(tag));
            QVERIFY(toggle && toggle->isOn());
        }
        shot(QStringLiteral("no-service-settings"));

        // The login: the same words, once, for a network that is there.
        QVERIFY(clickWidget(settings->view()->findChild<QWidget *>(QStringLiteral("rightButton"))));
        auto *login = waitForTop<ZVRLogInViewController>();
        QVERIFY(login);
        QVERIFY(clickWidget(login->emailText()));
        QVERIFY(type(QStringLiteral("reader@zevrin.test")));
        QVERIFY(clickWidget(login->passwordText()));
        QVERIFY(type(QStringLiteral("secret_1")));
        QVERIFY(clickWidget(login->longInButton()));
        QVERIFY(zvrtest::waitUntil([] { return AlertCenter::shared().count() > 0; }, 5000));
        QCOMPARE(AlertCenter::shared().count(), 1);
        QCOMPARE(AlertCenter::shared().topAlert()->message(), ZVRCommon::NoWebServiceMessage);
        shot(QStringLiteral("no-service-login"));
        QVERIFY(answerAlert(QStringLiteral("确认"), ZVRCommon::NoWebServiceMessage));

        // Registration: a form that passes its checks says the same words, once (not a failed
        // request), and keeps what was typed.
        QVERIFY(clickWidget(login->registerButton()));
        auto *form = waitForTop<ZVRRegisterViewController>();
        QVERIFY(form);
        using Field = ZVRRegisterModel::Field;
        const QList<QPair<Field, QString>> typed = {{Field::Email, "new@zevrin.test"},
                                                    {Field::Nickname, "newreader"},
                                                    {Field::Password, "secret_1"},
                                                    {Field::RePassword, "secret_1"}};
        for (const auto &[field, text] : typed) {
            QVERIFY(clickWidget(form->field(field)));
            QVERIFY(type(text));
            QVERIFY(zvrtest::waitUntil([&] { return form->field(field)->text() == text; }, 5000));
        }
        QVERIFY(clickWidget(form->registerButton()));
        QVERIFY(zvrtest::waitUntil([] { return AlertCenter::shared().count() > 0; }, 5000));
        QCOMPARE(AlertCenter::shared().topAlert()->message(), ZVRCommon::NoWebServiceMessage);
        shot(QStringLiteral("no-service-register"));
        QVERIFY(answerAlert(QStringLiteral("确认"), ZVRCommon::NoWebServiceMessage));
        QTest::qWait(300); // a failed request's alert would follow by now
        QCOMPARE(AlertCenter::shared().count(), 0);
        QCOMPARE(form->field(Field::Email)->text(), QStringLiteral("new@zevrin.test"));

        // The reading record: the row says it, and opens neither the record nor the login.
        QVERIFY(clickWidget(form->view()->findChild<ZVRNavigationBar *>()->backButton()));
        QVERIFY(waitForTop<ZVRLogInViewController>() == login);
        QVERIFY(clickWidget(login->view()->findChild<ZVRNavigationBar *>()->backButton()));
        QVERIFY(waitForTop<ZVRSettingViewController>() == settings);
        auto *recordRow =
            settings->tableView()->cellForRowAtIndexPath(platform::ui::IndexPath::forRow(3, 0));
        QVERIFY(recordRow);
        QVERIFY(clickWidget(recordRow));
        QVERIFY(zvrtest::waitUntil([] { return AlertCenter::shared().count() > 0; }, 5000));
        QCOMPARE(AlertCenter::shared().count(), 1);
        QCOMPARE(AlertCenter::shared().topAlert()->message(), ZVRCommon::NoWebServiceMessage);
        shot(QStringLiteral("no-service-record"));
        QVERIFY(answerAlert(QStringLiteral("确认"), ZVRCommon::NoWebServiceMessage));
        QTest::qWait(300);
        QCOMPARE(nav()->topViewController(), settings);
        QCOMPARE(AlertCenter::shared().count(), 0);
    }

    // The service stops while the store's home page is shown: the offline message says it,
    // whole and alone.
    void theOfflineMessageShowsWhole() {
        startProgram(true);
        QVERIFY(zvrtest::waitUntil(
            [] { return ZVRSharedValues::shared().currentNetworkStatus != 0; }, 20000));
        ALTabBarController *store = openStore();
        QVERIFY(store);
        auto *home = qobject_cast<ZVRRecommendViewController *>(store->selectedViewController());
        QVERIFY(home);
        QVERIFY(zvrtest::waitUntil([home] { return !home->tiles(1).isEmpty(); }, 15000));

        m_server->stop();
        platform::ui::Label *toast = nullptr;
        QVERIFY(zvrtest::waitUntil(
            [&] {
                for (auto *l : m_delegate->window()->findChildren<platform::ui::Label *>("toast"))
                    if (l->isVisible() && l->text() == ZVRAppDelegate::OfflineMessage)
                        toast = l;
                return toast && platform::ui::Animation::running() == 0;
            },
            25000));
        // Every character on the screen: the lines drawn hold the whole text.
        QCOMPARE(toast->displayedLines().join(QString()), ZVRAppDelegate::OfflineMessage);
        const auto light = [](QRgb c) { return qGray(c) > 200; };
        const QImage said = shotWhen(QStringLiteral("offline-message-whole"), [&](const QImage &i) {
            return countPixels(i, onScreen(toast), light) > 150;
        });
        QVERIFY2(countPixels(said, onScreen(toast), light) > 150,
                 "the offline message is not drawn");
        QCOMPARE(AlertCenter::shared().count(), 0);
        QCOMPARE(platform::ui::Toast::history().count(ZVRAppDelegate::OfflineMessage), 1);
    }

    // The shelf's back button and the review screen as drawn: "返回" whole beside the arrow of
    // its picture; the review box whole below the title bar; the title a field with a frame.
    void reviewFieldsAndTheShelfsBackButton() {
        startProgram(true);
        ZVRRootViewController *hub = m_delegate->rootViewController();
        auto *shelf = hub->bookshelfViewController();
        QVERIFY(zvrtest::waitUntil(
            [&] {
                return nav()->topViewController() == shelf &&
                       platform::ui::Animation::running() == 0;
            },
            10000));
        auto *back = shelf->view()->findChild<platform::ui::Button *>(QStringLiteral("backButton"));
        QVERIFY(back);
        // The title's ink: the capture against the button's picture drawn without a title, and
        // against "返回" drawn whole in the button's font.
        QImage bare(back->size(), QImage::Format_RGB32);
        bare.fill(Qt::white);
        {
            const QString title = back->currentTitle();
            back->setTitle(QString());
            back->render(&bare);
            back->setTitle(title);
        }
        QImage whole(back->size(), QImage::Format_RGB32);
        whole.fill(Qt::white);
        {
            QPainter p(&whole);
            p.setFont(back->titleFont());
            p.setPen(Qt::black);
            p.drawText(QRectF(whole.rect()), Qt::AlignCenter, QStringLiteral("返回"));
        }
        const int wholeInk = countPixels(whole, whole.rect(), isText);
        const auto titleInkOn = [&](const QImage &capture) {
            return countPixels(capture, onScreen(back), isText) -
                   countPixels(bare, bare.rect(), isText);
        };
        const QImage shelfShot = shotWhen(QStringLiteral("shelf-back-button"),
                                          [&](const QImage &i) { return titleInkOn(i) > 0; });
        const int titleInk = titleInkOn(shelfShot);
        QVERIFY2(titleInk * 10 >= wholeInk * 9,
                 qPrintable(QStringLiteral("返回 drawn with %1 points of ink of %2")
                                .arg(titleInk)
                                .arg(wholeInk)));

        auto *screen = new ZVRReviewViewController();
        screen->bookId = 1001;
        screen->total = QStringLiteral("0");
        nav()->pushViewController(screen, false);
        QVERIFY(waitForTop<ZVRReviewViewController>() == screen);
        QVERIFY(zvrtest::waitUntil([&] { return screen->mainBodyText()->isVisible(); }, 5000));
        auto *bar = screen->view()->findChild<ZVRNavigationBar *>();
        QVERIFY(bar);
        const int barBottom = onScreen(bar).bottom();
        const QRect box = onScreen(screen->mainBodyText());
        QVERIFY2(box.top() > barBottom + 4, "the review box starts under the title bar");
        // A frame is a line around a field: along its top edge the points differ from the
        // page just above it.
        const auto framed = [&](const QImage &capture, QWidget *field) {
            const QRect r = onScreen(field);
            int edge = 0;
            for (int x = r.left() + 8; x < r.right() - 8; ++x) {
                const QRgb above = capture.pixel(x, r.top() - 3);
                bool line = false;
                for (int y = r.top() - 1; y <= r.top() + 1; ++y)
                    line = line || std::abs(qGray(capture.pixel(x, y)) - qGray(above)) > 25;
                edge += line ? 1 : 0;
            }
            return edge * 10 >= (r.width() - 16) * 8;
        };
        // The screen is drawn once the publish button's label is.
        const QImage review = shotWhen(QStringLiteral("review-fields"), [&](const QImage &i) {
            return inkIn(i, screen->buttonText1()) > 0 && framed(i, screen->mainBodyText()) &&
                   framed(i, screen->titleTextField());
        });
        QVERIFY2(framed(review, screen->mainBodyText()),
                 "the review box has no frame on the screen");
        QVERIFY2(framed(review, screen->titleTextField()), "the title field has no frame");
        QVERIFY(clickWidget(screen->titleTextField()));
        QVERIFY(type(QStringLiteral("A title")));
        QVERIFY(zvrtest::waitUntil(
            [&] { return screen->titleTextField()->text() == QStringLiteral("A title"); }, 5000));
        shot(QStringLiteral("review-title-typed"));
    }
};

int runStoreMessageTests(bool haveDisplay, int argc, char *argv[]) {
    TestStoreMessages test(haveDisplay);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_storemessages.moc"
