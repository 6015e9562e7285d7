// In-book search benchmark. Builds a bilingual book of 2 x 30 chapters (about 30 KB each) whose
// English edition holds a word in ten chapters, lays that edition out as the pagination does,
// then measures, from the search screen's search button to the end of the search (the result
// count shown), against a baseline measured in the same run: a plain case-insensitive scan of
// the chapter texts plus one bare-engine load of each of the ten chapters in one reused view
// (made for the run, as the search makes its own). Median of seven alternating rounds; also
// prints the views alive during the search (target: one).
#include "Logic/Reading/ZVRSearchEngine.h"
#include "Logic/Reading/ZVRSearchReadingModel.h"
#include "Logic/Reading/ZVRSearchResultsModel.h"
#include "Models/Layout/ZVRChapter.h"
#include "Models/ZVRBookEdition.h"
#include "Platform/ui/SearchBar.h"
#include "Utils/ZVRData.h"
#include "Views/Reading/searching/ZVRSearchReadingViewController.h"
#include "Views/Reading/searching/ZVRWebSearchEngine.h"
#include "search/SearchFixtures.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int kChapters = 30;
constexpr int kHitChapters = 10;

void waitUntil(const std::function<bool()> &done) {
    while (!done()) {
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

double median(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

// The baseline: which chapters hold the word (a plain scan), then each of them loaded in one
// bare view made for the run.
double baseline(const ZVRBookEdition &edition, const QString &word, int *loaded) {
    QElapsedTimer t;
    t.start();
    QStringList files;
    for (const auto &c : edition.chapters)
        if (c->text().contains(word, Qt::CaseInsensitive))
            files << c->spinePath();
    QWebEngineView view;
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(ZVRData::layoutWindow().size().toSize());
    for (const QString &file : files) {
        bool done = false;
        auto c = QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool) { done = true; });
        view.load(QUrl::fromLocalFile(file));
        waitUntil([&] { return done; });
        QObject::disconnect(c);
    }
    *loaded = int(files.size());
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    zvrtest::TestEnvironment env;
    const int rounds = 7;
    const QString word = searchtest::kWord;

    const zvrtest::EpubBuilder book = searchtest::benchBook(kChapters, 40, kHitChapters);
    const QString dir = env.root() + "/caches/books/1/1";
    if (!book.writeEditions(dir, "1")) {
        std::fprintf(stderr, "cannot write the book\n");
        return 1;
    }
    std::printf("book: 2 x %d chapters, English chapter %lld bytes; \"%s\" in %d chapters\n",
                kChapters, qint64(book.en.chapterHtml(book.en.chapters.first()).size()),
                qPrintable(word), kHitChapters);
    auto edition = searchtest::laidOutEdition(dir + "/1en.epub", 2, 1, ZVRData::layoutWindow());
    if (!edition) {
        std::fprintf(stderr, "cannot lay the edition out\n");
        return 1;
    }
    std::printf("edition laid out: %lld pages\n", qint64(edition->pageArray.size()));

    ZVRSearchReadingViewController screen;
    screen.view()->resize(320, 548);
    screen.setCurrentBookEdition(edition);
    int mostViews = 0;
    screen.model()->results()->setEngineFactory([&](const QSizeF &size) {
        auto e = ZVRWebSearchEngine::factory()(size);
        mostViews = std::max(mostViews, ZVRSearchEngine::liveCount());
        return e;
    });
    auto searchOnce = [&](int *hits) {
        bool finished = false;
        auto c = QObject::connect(screen.model()->results(), &ZVRSearchResultsModel::searchFinished,
                                  [&](int n) {
                                      *hits = n;
                                      finished = true;
                                  });
        screen.mySearchBar()->setText(word);
        QElapsedTimer t;
        t.start();
        screen.searchBarSearchButtonClicked(screen.mySearchBar());
        waitUntil([&] { return finished; });
        const double ms = t.nsecsElapsed() / 1e6;
        QObject::disconnect(c);
        return ms;
    };

    { // Warm the engine up once so neither side pays for its start.
        int n = 0, hits = 0;
        baseline(*edition, word, &n);
        searchOnce(&hits);
    }
    QList<double> ours, bare;
    int hits = 0, loaded = 0;
    for (int r = 0; r < rounds; ++r) {
        if (r % 2 == 0) {
            ours << searchOnce(&hits);
            bare << baseline(*edition, word, &loaded);
        } else {
            bare << baseline(*edition, word, &loaded);
            ours << searchOnce(&hits);
        }
    }
    waitUntil([&] { return ZVRSearchEngine::liveCount() == 0; });
    const double o = median(ours), b = median(bare);
    std::printf("search: %d hits, %d chapters rendered; baseline loaded %d chapters\n", hits,
                int(screen.model()->results()->renderedChapters().size()), loaded);
    std::printf("search button to the end: %.1f ms (median of %d), baseline %.1f ms, ratio %.2f "
                "(target <= 1.5)\n",
                o, rounds, b, o / b);
    std::printf("search views alive at most: %d (target 1), after the search: %d\n", mostViews,
                ZVRSearchEngine::liveCount());
    return 0;
}
