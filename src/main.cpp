#include "Platform/Memory.h"
#include "ZVRAppDelegate.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    platform::Memory::keepFreedMemoryForReuse();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zevrin Reader"));

    // The delegate builds the window with the navigation hub, runs the launch sequence and
    // follows the window's life cycle until the program quits.
    ZVRAppDelegate delegate;
    if (!delegate.run())
        return 1;
    return app.exec();
}
