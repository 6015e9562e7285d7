#include "support/TestEnvironment.h"

#include "Platform/Folders.h"
#include "Platform/Keychain.h"
#include "Platform/Log.h"
#include "Platform/Reachability.h"
#include "Platform/ui/Animation.h"
#include "Utils/ZVRDataBase.h"
#include "Utils/ZVRZipArchive.h"
#include "ZVRAppDelegate.h"
#include "ZVRShutdown.h"

namespace zvrtest {

TestEnvironment::TestEnvironment() : m_dir(std::make_unique<QTemporaryDir>()) {
    m_previousHome = qgetenv("ZEVRIN_HOME");
    qputenv("ZEVRIN_HOME", m_dir->path().toLocal8Bit());
    resetSingletons();
}

TestEnvironment::~TestEnvironment() {
    resetSingletons();
    if (m_previousHome.isEmpty())
        qunsetenv("ZEVRIN_HOME");
    else
        qputenv("ZEVRIN_HOME", m_previousHome);
    platform::Folders::reset();
}

QString TestEnvironment::root() const {
    return m_dir->path();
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
    // What core asks of the user interface goes to the real widgets (alerts through the alert
    // centre), and layouts to the web engine unless a test installs its own.
    ZVRAppDelegate::installUserInterface();
}

} // namespace zvrtest
