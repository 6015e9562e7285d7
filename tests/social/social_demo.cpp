// zvr-social-demo: the sharing screen, the binding screen, the login screen or the settings
// screen (its binding row, the login and the reading record's share), each against the loopback
// social networks and web service, for trying them by hand.
//   zvr-social-demo weibo | binding | login | settings
#include "Logic/Setting/ZVRSocialConfig.h"
#include "Models/ZVRBook.h"
#include "Platform/ui/Animation.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/ShareSheet.h"
#include "Platform/ui/View.h"
#include "Platform/ui/Window.h"
#include "Platform/web/SignInWebView.h"
#include "SocialTestUtil.h"
#include "Views/Setting/ZVRLogInViewController.h"
#include "Views/Setting/ZVRSettingViewController.h"
#include "Views/Setting/ZVRSettingWeiBoViewController.h"
#include "Views/Setting/ZVRWeiboViewController.h"
#include "support/LoopbackServer.h"
#include "support/LoopbackSocialProvider.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

using namespace platform::ui;

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    // With no argument the sharing screen is shown. Any word other than binding, login or settings
    // also falls to it through the final else.
    const QString which = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("weibo");
    zvrtest::TestEnvironment env;
    // Animations keep their real timing, since the screens are watched by hand.
    platform::ui::Animation::setInstant(false);
    zvrtest::LoopbackSocialProvider provider;
    zvrtest::LoopbackServer server;
    // If either loopback service fails to start, the demo exits with 1 before any configuration is
    // written.
    if (!provider.start() || !server.start())
        return 1;
    // The user configuration holds the provider's keys plus the loopback server as host. It is
    // written before the sign-in view, the share sheet and the sharing kit are set up.
    QVariantMap config = provider.configuration();
    config.insert(QStringLiteral("ServerHost"), server.baseUrl());
    zvrtest::writeUserConfig(config);
    platform::SignInWebView::install();
    platform::ui::ShareSheet::install();
    ZVRSocialConfig::connectSharingKit();

    Window window;
    auto *root = new ViewController();
    auto *nav = new NavigationController(root, &window);
    // Reparenting the root to the navigation controller makes it live and die with it. The hidden
    // bar leaves each pushed screen its own top.
    root->setParent(nav);
    nav->setNavigationBarHidden(true);
    window.setRootViewController(nav);
    window.show();

    if (which == QLatin1String("binding")) {
        nav->pushViewController(new ZVRSettingWeiBoViewController(), false);
    } else if (which == QLatin1String("login")) {
        nav->pushViewController(new ZVRLogInViewController(), false);
    } else if (which == QLatin1String("settings")) {
        // The first accounts the social logins make have a reading record to share.
        for (int id = 1001; id < 1004; ++id)
            server.setExperienceInfo(
                QString::number(id),
                QJsonObject{
                    {"errorCode", 0},
                    {"ranking", 0.8},
                    {"readingQuantity", 3},
                    {"totalReadingTime", 300},
                    {"zhReadingTime", 200},
                    {"enReadingTime", 100},
                    {"useDays", 9},
                    {"readingHabit", QJsonArray{10, 0, 0, 0, 20, 40, 60, 30, 50, 90, 0, 0}}});
        // The settings screen is pushed only after the reading records are set on the server.
        nav->pushViewController(new ZVRSettingViewController(), false);
    } else {
        auto *vc = new ZVRWeiboViewController(root);
        auto book = std::make_shared<ZVRBook>();
        book->bookChineseTitle = QStringLiteral("瓦尔登湖");
        vc->setBook(book);
        vc->setSelectedStr(ZVRWeiboViewController::excerpt(
            QStringLiteral("我到林中去，因为我希望从容不迫地生活，只面对生活的基本事实。")));
        vc->totalWorldLabel()->setText(QStringLiteral("已输入0字"));
        // The sharing screen is presented from the event loop, once app.exec() runs with the
        // window already shown.
        QTimer::singleShot(0, [root, vc] { root->presentViewController(vc, false); });
    }
    // When the window closes, the texts posted to the loopback Sina and the number of requests
    // that reached the redirect address go to standard error.
    const int rc = app.exec();
    for (const auto &p : provider.posts(zvrtest::LoopbackSocialProvider::Network::Sina))
        std::fprintf(stderr, "sina post: %s\n", p.toUtf8().constData());
    std::fprintf(stderr, "redirect requests: %d\n", int(provider.redirectRequests().size()));
    return rc;
}
