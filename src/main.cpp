#include "Platform/Memory.h"
#include "Platform/QuitSignals.h"
#include "ZVRAppDelegate.h"
#include "ZVRDemoService.h"

#include <QApplication>
#include <QStringList>

namespace {
// The value of the option `name` ("--name value" or "--name=value"); empty when not given.
QString optionValue(const QStringList &arguments, const QString &name) {
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == name && i + 1 < arguments.size())
            return arguments[i + 1];
        if (arguments[i].startsWith(name + QLatin1Char('=')))
            return arguments[i].mid(name.size() + 1);
    }
    return QString();
}
} // namespace

int main(int argc, char *argv[]) {
    platform::Memory::keepFreedMemoryForReuse();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zevrin Reader"));

    // Without a configured web service the loopback demo service given by "--demo-service"
    // plays it for this run; it stops with the program.
    ZVRDemoService demo;
    demo.startUnlessConfigured(
        optionValue(QApplication::arguments(), QStringLiteral("--demo-service")));

    // SIGTERM and SIGINT quit as the window's close button and the quit shortcut do: the event
    // loop ends and the program goes down in order.
    platform::QuitSignals quitSignals;
    QObject::connect(&quitSignals, &platform::QuitSignals::quitRequested, &app,
                     &QCoreApplication::quit);

    // The delegate builds the window with the navigation hub, runs the launch sequence and
    // follows the window's life cycle until the program quits.
    ZVRAppDelegate delegate;
    if (!delegate.run())
        return 1;
    const int code = app.exec();
    // Done already when the application said it quits; here for any other end of the loop.
    // Everything goes while QApplication is still there (no web page outlives its profile).
    delegate.applicationWillTerminate();
    return code;
}
