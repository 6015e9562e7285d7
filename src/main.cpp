#include "Platform/Memory.h"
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

    // The delegate builds the window with the navigation hub, runs the launch sequence and
    // follows the window's life cycle until the program quits.
    ZVRAppDelegate delegate;
    if (!delegate.run())
        return 1;
    return app.exec();
}
