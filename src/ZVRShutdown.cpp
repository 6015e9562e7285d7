#include "ZVRShutdown.h"

#include "Logic/Reading/ZVRReadingSync.h"
#include "Platform/Analytics.h"
#include "Platform/Keychain.h"
#include "Platform/NotificationCenter.h"
#include "Platform/PushNotifications.h"
#include "Platform/Reachability.h"
#include "Platform/SandboxStore.h"
#include "Platform/UserDefaults.h"
#include "Platform/net/HttpClient.h"
#include "Platform/social/SharingKit.h"
#include "Platform/ui/AlertCenter.h"
#include "Platform/ui/EditMenu.h"
#include "Platform/ui/ImageCache.h"
#include "Platform/ui/Toast.h"
#include "Services/ZVRDownloadManager.h"
#include "Services/ZVRIAPManager.h"
#include "Services/ZVRReadingStateUpload.h"
#include "Utils/ZVRCommon.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVRDataBase.h"
#include "Utils/ZVRNetworkMessages.h"
#include "Utils/ZVRSharedValues.h"

#include <QCoreApplication>
#include <QEvent>

void ZVRShutdown::releaseSharedInstances() {
    // Jobs and sessions: they cancel their requests and may still post.
    ZVRDownloadManager::reset();
    ZVRReadingStateUpload::reset();
    ZVRReadingSync::reset(); // reading spans and note uploads; what was not answered goes again
    ZVRIAPManager::reset();  // stops observing the payment queue and the notification centre
    platform::SharingKit::reset();
    platform::PushNotifications::reset();
    ZVRCommon::reset();
    ZVRNetworkMessages::reset(); // a question of the network still open goes unanswered

    // Services, each before what it uses.
    platform::SandboxStore::reset(); // the payment queue; its file stays
    platform::ui::ImageCache::shared().reset();
    platform::Keychain::release();
    platform::Reachability::reset();
    platform::HttpClient::reset(); // live replies are aborted
    platform::Analytics::reset();
    platform::ui::AlertCenter::shared().reset();
    platform::ui::Toast::reset();
    platform::ui::EditMenu::shared().reset();
    deleteDeferred();
    platform::NotificationCenter::defaultCenter().reset();
    ZVRSharedValues::reset();
    platform::UserDefaults::reset(); // written to disk

    // The store and the database.
    ZVRDBAction::reset();
    ZVRDataBase::closeShared();
}

void ZVRShutdown::deleteDeferred() {
    // Deleting may hand more to deleteLater(): a few rounds take those too.
    for (int round = 0; round < 4; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
