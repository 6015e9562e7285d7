// zvr-social-demo: the sharing screen, the binding screen or a login screen's social buttons,
// each against the loopback social networks and web service, for trying them by hand.
//   zvr-social-demo weibo | binding | login
#include "Logic/Setting/ZVRSocialConfig.h"
#include "Models/ZVRBook.h"
#include "Platform/ui/Animation.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Font.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/ShareSheet.h"
#include "Platform/ui/View.h"
#include "Platform/ui/Window.h"
#include "Platform/web/SignInWebView.h"
#include "SocialTestUtil.h"
#include "Views/Setting/ZVRSettingWeiBoViewController.h"
#include "Views/Setting/ZVRThirdPartLogin.h"
#include "Views/Setting/ZVRWeiboViewController.h"
#include "support/LoopbackServer.h"
#include "support/LoopbackSocialProvider.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QTimer>

using namespace platform::ui;

namespace {

// A stand-in for the login screen: the three social buttons.
class LoginStandIn : public ViewController, public ZVRThirdPartLoginDelegate {
public:
    void thirdPartLoginDidSucess(ZVRThirdPartLogin *) override {
        m_state->setTitle(QStringLiteral("已登录"));
    }

protected:
    void viewDidLoad() override {
        auto *v = static_cast<View *>(view());
        v->setBackgroundColor(QColor(240, 236, 228));
        m_login = new ZVRThirdPartLogin(this, v, this);
        const QStringList titles{QStringLiteral("新浪"), QStringLiteral("人人"),
                                 QStringLiteral("豆瓣")};
        for (int i = 0; i < 3; ++i) {
            auto *b = new Button(QRectF(160 - 23 + (i - 1) * 67, 300, 47, 47), v);
            b->setObjectName(titles[i]);
            b->setTitle(titles[i]);
            b->setTitleColor(Qt::white);
            b->setBackgroundColor(QColor(180, 70, 50));
            connect(b, &Button::touchUpInside, this, [this, i] {
                if (i == 0)
                    m_login->loginToSina();
                else if (i == 1)
                    m_login->loginToRenRen();
                else
                    m_login->loginToDouban();
            });
        }
        m_state = new Button(QRectF(60, 200, 200, 40), v);
        m_state->setTitle(QStringLiteral("未登录"));
        m_state->setTitleColor(Qt::black);
    }

private:
    ZVRThirdPartLogin *m_login = nullptr;
    Button *m_state = nullptr;
};

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const QString which = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("weibo");
    zvrtest::TestEnvironment env;
    platform::ui::Animation::setInstant(false);
    zvrtest::LoopbackSocialProvider provider;
    zvrtest::LoopbackServer server;
    if (!provider.start() || !server.start())
        return 1;
    QVariantMap config = provider.configuration();
    config.insert(QStringLiteral("ServerHost"), server.baseUrl());
    zvrtest::writeUserConfig(config);
    platform::SignInWebView::install();
    platform::ui::ShareSheet::install();
    ZVRSocialConfig::connectSharingKit();

    Window window;
    auto *root = new ViewController();
    auto *nav = new NavigationController(root, &window);
    root->setParent(nav);
    nav->setNavigationBarHidden(true);
    window.setRootViewController(nav);
    window.show();

    if (which == QLatin1String("binding")) {
        nav->pushViewController(new ZVRSettingWeiBoViewController(), false);
    } else if (which == QLatin1String("login")) {
        nav->pushViewController(new LoginStandIn(), false);
    } else {
        auto *vc = new ZVRWeiboViewController(root);
        auto book = std::make_shared<ZVRBook>();
        book->bookChineseTitle = QStringLiteral("瓦尔登湖");
        vc->setBook(book);
        vc->setSelectedStr(ZVRWeiboViewController::excerpt(
            QStringLiteral("我到林中去，因为我希望从容不迫地生活，只面对生活的基本事实。")));
        vc->totalWorldLabel()->setText(QStringLiteral("已输入0字"));
        QTimer::singleShot(0, [root, vc] { root->presentViewController(vc, false); });
    }
    const int rc = app.exec();
    for (const auto &p : provider.posts(zvrtest::LoopbackSocialProvider::Network::Sina))
        std::fprintf(stderr, "sina post: %s\n", p.toUtf8().constData());
    std::fprintf(stderr, "redirect requests: %d\n", int(provider.redirectRequests().size()));
    return rc;
}
