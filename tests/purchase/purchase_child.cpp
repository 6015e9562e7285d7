// A program that starts a purchase and waits: the purchase tests kill it with SIGKILL at a
// chosen moment and check that a restart loses nothing. It runs on the program root of
// ZEVRIN_HOME with its configuration and user defaults.
//   zvr-purchase-child <approve|hold> <book server id> <price>

#include "Platform/SandboxStore.h"
#include "Services/ZVRIAPManager.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVRIAPServer.h"

#include <QCoreApplication>
#include <QTimer>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    ZVRDBAction::sharedDBAction().startMergeData();
    ZVRIAPServer::configureStoreFromSettings();
    platform::SandboxStore::setPolicy(args[1] == QLatin1String("hold")
                                          ? platform::SandboxStore::Policy::Hold
                                          : platform::SandboxStore::Policy::Approve);
    ZVRIAPManager &manager = ZVRIAPManager::shareInstance();
    const qint64 bookId = args[2].toLongLong();
    const float price = args[3].toFloat();
    QTimer::singleShot(0, &app, [&] { manager.buyBook(bookId, price); });
    return app.exec();
}
