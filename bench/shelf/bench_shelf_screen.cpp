// Showing the bookshelf screen as the hub does at every showing (read the whole shelf, fill the
// title, redraw the table) with 1,000 and 10,000 books, against the two store reads it makes
// (the count and the shelf list), in the same run. Also times a scroll through the whole grid,
// one row height at a time, per row. Prints medians and the ratio; what the screen adds to the
// reads is the redraw of the rows on screen, whatever the number of books.
#include "Platform/Folders.h"
#include "Platform/Memory.h"
#include "Platform/Reachability.h"
#include "Platform/UserDefaults.h"
#include "Platform/ui/Animation.h"
#include "Platform/ui/Window.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVRDataBase.h"
#include "Views/Bookshelf/ZVRBookshelfViewController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
const char *const kAccount = "42";

void fill(int count) {
    ZVRDataBase &db = ZVRDataBase::share();
    db.runAsUnit([&] {
        db.updateDB("DELETE FROM ZVRBook");
        db.updateDB("DELETE FROM ZVRBookState");
        for (int i = 1; i <= count; ++i) {
            const QString created = QStringLiteral("2026-01-%1 %2:%3:00")
                                        .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                                        .arg(i % 24, 2, 10, QLatin1Char('0'))
                                        .arg(i % 60, 2, 10, QLatin1Char('0'));
            db.updateDB("INSERT INTO ZVRBook (bookID, bookServerID, bookType, downloadState, "
                        "createTime, title, author, englishTitle, englishAuthor, "
                        "bookThumbnailURL, bookSize, downloadSize, downloadTime) "
                        "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)",
                        {i, 1000 + i, 1, i % 3 == 0 ? 1 : 4, created,
                         QStringLiteral("书名第%1本").arg(i), QStringLiteral("作者%1").arg(i),
                         QStringLiteral("Book Number %1").arg(i),
                         QStringLiteral("Author %1").arg(i), QString(), 2.5, i % 3 == 0 ? 0.0 : 2.5,
                         created});
            if (i % 2 == 0)
                db.updateDB("INSERT INTO ZVRBookState (bookID, accountID, readSchedule, "
                            "lastReadEdition, lastOprationTime, lastReadTime) "
                            "VALUES (?,?,?,?,?,?)",
                            {i, QString::fromLatin1(kAccount), 0.5, 1, created, created});
        }
        return true;
    });
}

qint64 median(std::vector<qint64> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::Memory::keepFreedMemoryForReuse();
    QTemporaryDir root;
    qputenv("ZEVRIN_HOME", root.path().toLocal8Bit());
    platform::Folders::reset();
    platform::Reachability::reset(0); // no network: the screen asks the web service nothing
    platform::ui::Animation::setInstant(true);
    platform::UserDefaults::standard().setObject(QStringLiteral("accountID"),
                                                 QString::fromLatin1(kAccount));
    auto &store = ZVRDBAction::sharedDBAction();
    store.startMergeData();

    std::printf("%-8s %16s %16s %8s %16s\n", "books", "showing (ms)", "reads (ms)", "ratio",
                "scroll (ms/row)");
    for (const int count : {1000, 10000}) {
        fill(count);
        platform::ui::Window window;
        auto *vc = new ZVRBookshelfViewController();
        window.setRootViewController(vc);
        vc->getLocalBooks();
        window.show();
        vc->updateTableView();
        const int runs = count >= 10000 ? 11 : 31;
        std::vector<qint64> screen, reads;
        for (int r = 0; r < runs; ++r) {
            QElapsedTimer t;
            t.start();
            const int total = store.queryBooks();
            const auto books = store.queryBooks(0, total);
            reads.push_back(t.nsecsElapsed());
            t.restart();
            vc->getLocalBooks();
            vc->updateTableView();
            screen.push_back(t.nsecsElapsed());
            if (int(books.size()) != count + 0 || int(vc->booksArray().size()) != count)
                std::printf("unexpected shelf size %d / %d\n", int(books.size()),
                            int(vc->booksArray().size()));
        }
        // Scroll through the grid one row at a time (cells reused as they leave the screen).
        auto *table = vc->tableView();
        const qreal end = table->maximumOffset().y();
        int steps = 0;
        QElapsedTimer t;
        t.start();
        for (qreal y = 44; y <= end; y += ZVRBookshelfViewController::kGridRowHeight, ++steps)
            table->setContentOffset(QPointF(0, y));
        const double perRow = steps ? double(t.nsecsElapsed()) / steps / 1e6 : 0;
        const double ms = median(screen) / 1e6;
        const double base = median(reads) / 1e6;
        std::printf("%-8d %16.2f %16.2f %8.2f %16.3f\n", count, ms, base, ms / base, perRow);
        delete vc;
    }
    return 0;
}
