// A small program that shows the review screen, or the end-of-book overlay with its reaction
// panel, against the loopback web service, for walking them with a mouse on a real display:
//   reviewwalk review [signed-out]   the review screen of a book with 14 reviews
//   reviewwalk last                  a blank page under the end-of-book overlay
// Nothing of the user's is touched: it runs in its own temporary home.
#include "Models/ZVRBook.h"
#include "Platform/UserDefaults.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/ViewController.h"
#include "Platform/ui/Window.h"
#include "Utils/ZVRURLUtil.h"
#include "Views/Reading/ZVRLastView.h"
#include "Views/Reading/ZVRReadingOverlays.h"
#include "Views/Reading/ZVRReviewViewController.h"
#include "support/LoopbackServer.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QJsonDocument>
#include <QTextStream>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    zvrtest::TestEnvironment env;
    zvrtest::LoopbackServer server;
    if (!server.start())
        return 1;
    ZVRURLUtil::setHostOverride(server.baseUrl());
    constexpr qint64 kBook = 5001;
    zvrtest::ServerBook book;
    book.id = kBook;
    book.title = QStringLiteral("雾中的小路");
    book.englishTitle = QStringLiteral("The Road in the Mist");
    book.author = QStringLiteral("林间");
    book.translator = QStringLiteral("Ann <b>Lee</b>");
    book.publisher = QStringLiteral("Zevrin Press");
    book.readableVersion = QStringLiteral("双语");
    server.addBook(book);
    for (int i = 0; i < 14; ++i)
        server.addReview(kBook, QStringLiteral("读者 %1").arg(i + 1),
                         i == 0 ? QStringLiteral("<b>not bold</b>") : QStringLiteral("图书评论"),
                         i == 0 ? QStringLiteral("<img src=x> stays text, & so does this.")
                                : QStringLiteral("第 %1 条评论。写得很好，值得一读。").arg(i + 1),
                         QStringLiteral("2026-01-01 10:00:%1").arg(i, 2, 10, QLatin1Char('0')));
    if (!args.contains(QStringLiteral("signed-out"))) {
        const QString account =
            server.addAccount("r@zevrin.test", "secret", QStringLiteral("读者"));
        auto &d = platform::UserDefaults::standard();
        d.setObject(QStringLiteral("accountID"), account);
        d.setObject(QStringLiteral("sessionID"), server.createSession(account));
    }

    platform::ui::Window window;
    auto *host = new platform::ui::ViewController();
    auto *nav = new platform::ui::NavigationController(host);
    window.setRootViewController(nav);
    window.makeKeyAndVisible();
    host->view()->setStyleSheet(QStringLiteral("background: rgb(240, 232, 214)"));

    ZVRReadingOverlays overlays(host,
                                {{}, [] { QTextStream(stdout) << "backToShelf\n"; }, {}, {}, {}});
    if (args.value(1) == QLatin1String("last")) {
        auto book = std::make_shared<ZVRBook>();
        book->bookServerId = kBook;
        overlays.presentLastView(book);
    } else {
        auto *review = new ZVRReviewViewController();
        review->bookId = kBook;
        review->total = QStringLiteral("14");
        nav->pushViewController(review, false);
    }
    const int rc = app.exec();
    // What the loopback service received, for the walker to check.
    for (const QJsonObject &upload : server.reviewUploads())
        QTextStream(stdout) << "upload " << QJsonDocument(upload).toJson(QJsonDocument::Compact)
                            << "\n";
    return rc;
}
