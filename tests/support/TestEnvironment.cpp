#include "support/TestEnvironment.h"

#include "Platform/Analytics.h"
#include "Platform/Folders.h"
#include "Platform/Keychain.h"
#include "Platform/Log.h"
#include "Platform/NotificationCenter.h"
#include "Platform/PushNotifications.h"
#include "Platform/Reachability.h"
#include "Platform/SandboxStore.h"
#include "Platform/UserDefaults.h"
#include "Platform/net/HttpClient.h"
#include "Platform/ui/AlertCenter.h"
#include "Platform/ui/Animation.h"
#include "Platform/ui/Toast.h"
#include "Services/ZVRDownloadManager.h"
#include "Services/ZVRIAPManager.h"
#include "Services/ZVRReadingStateUpload.h"
#include "Utils/ZVRCommon.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVRDataBase.h"
#include "Utils/ZVRSharedValues.h"
#include "Utils/ZVRZipArchive.h"
#include "ZVRAppDelegate.h"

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
    ZVRDownloadManager::reset(); // first: it cancels its download and may still post
    platform::NotificationCenter::defaultCenter().reset();
    ZVRIAPManager::reset();          // before the store: it stops observing the queue
    platform::SandboxStore::reset(); // the store's queue goes; its file stays under the root
    platform::UserDefaults::reset();
    platform::Folders::reset();
    ZVRDBAction::reset();
    ZVRDataBase::reset();
    // User interface: no alert or toast left over, animations end at once.
    platform::ui::AlertCenter::shared().reset();
    platform::ui::Toast::reset();
    platform::ui::Animation::setInstant(true);
    ZVRZipArchive::resetDefaultLimits();
    platform::Keychain::resetForTests(); // in-memory secrets
    platform::HttpClient::reset();       // time-out override, pinned certificates, live replies
    platform::Reachability::reset(platform::Reachability::ReachableViaWiFi); // fake network
    platform::Analytics::reset();
    ZVRSharedValues::reset();
    platform::PushNotifications::reset();
    ZVRCommon::reset();
    ZVRReadingStateUpload::reset();
    // What core asks of the user interface goes to the real widgets (alerts through the alert
    // centre), and layouts to the web engine unless a test installs its own.
    ZVRAppDelegate::installUserInterface();
}

} // namespace zvrtest
