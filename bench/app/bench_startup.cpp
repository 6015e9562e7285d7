// The program's start, as a user waits for it: from the delegate's run() to the bookshelf on
// screen with the sample book's item drawn and the program active (activation sequence done),
// for a first start (empty program folder: database put in place, sample book copied) and a
// later start (everything in place). The baseline, measured in the same run, is a bare window
// of the same size with one label, shown and painted. Prints the median of several rounds of
// each and the ratios.
//
//   QT_QPA_PLATFORM=offscreen ./build/bench/app/bench_app_startup
#include "Platform/Analytics.h"
#include "Platform/Folders.h"
#include "Platform/Log.h"
#include "Platform/NotificationCenter.h"
#include "Platform/PushNotifications.h"
#include "Platform/Reachability.h"
#include "Platform/UserDefaults.h"
#include "Platform/ui/AlertCenter.h"
#include "Platform/ui/Animation.h"
#include "Platform/ui/LifeCycle.h"
#include "Platform/ui/Toast.h"
#include "Platform/ui/Window.h"
#include "Services/ZVRDownloadManager.h"
#include "Utils/ZVRCommon.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVRDataBase.h"
#include "Utils/ZVRSharedValues.h"
#include "Utils/ZVRURLUtil.h"
#include "Views/Bookshelf/ZVRBookshelfViewController.h"
#include "ZVRAppDelegate.h"
#include "ZVRRootViewController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRounds = 7;

void spinUntil(const std::function<bool()> &done) {
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A bare window of the program's size with one label, shown and painted once.
double bareWindowMs() {
    QElapsedTimer t;
    t.start();
    {
        QWidget window;
        window.setFixedSize(320, 568);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(new QLabel(QStringLiteral("书架"), &window), 0, Qt::AlignCenter);
        window.show();
        window.grab();
    }
    return double(t.nsecsElapsed()) / 1e6;
}

// Every single instance forgets its files, as in a new process.
void resetSingletons() {
    ZVRDownloadManager::reset();
    platform::NotificationCenter::defaultCenter().reset();
    platform::UserDefaults::reset();
    platform::Folders::reset();
    ZVRDBAction::reset();
    ZVRDataBase::reset();
    platform::ui::AlertCenter::shared().reset();
    platform::ui::Toast::reset();
    platform::Analytics::reset();
    platform::PushNotifications::reset();
    ZVRSharedValues::reset();
    ZVRCommon::reset();
}

// The program from run() to the active bookshelf showing the sample book, drawn once.
double programMs(const QString &home) {
    qputenv("ZEVRIN_HOME", home.toLocal8Bit());
    resetSingletons();
    QElapsedTimer t;
    t.start();
    double ms = 0;
    {
        ZVRAppDelegate delegate;
        delegate.run();
        delegate.lifeCycle()->settleNow(); // the settling wait is not start-up work
        spinUntil([&] {
            auto *shelf = delegate.rootViewController()->bookshelfViewController();
            return delegate.lifeCycle()->isActive() && shelf && shelf->itemViewForBook(0);
        });
        delegate.window()->grab();
        ms = double(t.nsecsElapsed()) / 1e6;
    }
    resetSingletons();
    return ms;
}

} // namespace

int main(int argc, char *argv[]) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    platform::setLoggingEnabled(false);
    platform::ui::Animation::setInstant(true);
    // No web service and no network probe: the start must not wait on either.
    platform::Reachability::setFakeStatus(platform::Reachability::NotReachable);
    ZVRURLUtil::setHostOverride(QStringLiteral("http://127.0.0.1:9"));

    bareWindowMs(); // warm-up of the widget and font machinery
    std::vector<double> bare, first, later;
    for (int i = 0; i < kRounds; ++i) {
        QTemporaryDir home;
        bare.push_back(bareWindowMs());
        first.push_back(programMs(home.path()));
        later.push_back(programMs(home.path()));
    }
    const double b = median(bare), f = median(first), l = median(later);
    std::printf("bare window shown and painted: %8.1f ms\n", b);
    std::printf("first start to the bookshelf:  %8.1f ms  (ratio %.1f)\n", f, f / b);
    std::printf("later start to the bookshelf:  %8.1f ms  (ratio %.1f)\n", l, l / b);
    return 0;
}
