#include "support/TestEnvironment.h"

#include "Logic/Setting/ZVRSilentLogin.h"
#include "Platform/Folders.h"
#include "Platform/Keychain.h"
#include "Platform/Log.h"
#include "Platform/Reachability.h"
#include "Platform/ui/Animation.h"
#include "Services/ZVRKeptReceipts.h"
#include "Services/ZVRService.h"
#include "Utils/ZVRDataBase.h"
#include "Utils/ZVRZipArchive.h"
#include "ZVRAppDelegate.h"
#include "ZVRShutdown.h"

#include <QDir>

namespace zvrtest {

namespace {
void restore(const char *name, const QByteArray &previous) {
    if (previous.isEmpty())
        qunsetenv(name);
    else
        qputenv(name, previous);
}
} // namespace

TestEnvironment::TestEnvironment() : m_dir(std::make_unique<QTemporaryDir>()) {
    m_previousHome = qgetenv("ZEVRIN_HOME");
    m_previousDataHome = qgetenv("XDG_DATA_HOME");
    // The program's root and, beside it, the user's data home (the sandbox store keeps the
    // user's purchases there, outside the program's folder), for this process and the programs
    // it starts.
    QDir(m_dir->path()).mkdir(QStringLiteral("program"));
    qputenv("ZEVRIN_HOME", root().toLocal8Bit());
    qputenv("XDG_DATA_HOME", dataHome().toLocal8Bit());
    resetSingletons();
}

TestEnvironment::~TestEnvironment() {
    resetSingletons();
    restore("ZEVRIN_HOME", m_previousHome);
    restore("XDG_DATA_HOME", m_previousDataHome);
    platform::Folders::reset();
}

QString TestEnvironment::dataHome() const {
    return m_dir->filePath(QStringLiteral("user-data"));
}

QString TestEnvironment::root() const {
    return m_dir->filePath(QStringLiteral("program"));
}

void TestEnvironment::resetSingletons() {
    // Everything goes in the order the program goes down in when it quits.
    ZVRShutdown::releaseSharedInstances();
    ZVRDataBase::reset();
    platform::Folders::reset();
    // User interface: animations end at once.
    platform::ui::Animation::setInstant(true);
    ZVRZipArchive::resetDefaultLimits();
    platform::Keychain::resetForTests();                                     // in-memory secrets
    platform::Reachability::reset(platform::Reachability::ReachableViaWiFi); // fake network
    ZVRSilentLogin::install(); // the road of lapsed sign-ins, fresh
    ZVRService::resetAnswerWatch();
    ZVRKeptReceipts::beginRun(); // what the web service said in the run before is forgotten
    // What core asks of the user interface goes to the real widgets (alerts through the alert
    // centre), and layouts to the web engine unless a test installs its own.
    ZVRAppDelegate::installUserInterface();
}

} // namespace zvrtest
