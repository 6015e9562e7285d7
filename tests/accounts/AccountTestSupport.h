#pragma once

// What the account tests share: the recorder of what the logic asks of the user interface, a
// signed-in account on the loopback web service, and reads of the keychain and the settings file.

#include "Logic/Setting/ZVRAccountKeeper.h"
#include "Platform/Keychain.h"
#include "Platform/UserDefaults.h"
#include "support/RecordingPresentation.h"

#include <QFile>
#include <QList>
#include <QUrl>

namespace accounttest {

using zvrtest::RecordingPresentation;

// The re-login password as the in-memory keychain holds it; empty when there is none.
inline QString keptPassword() {
    auto *memory =
        dynamic_cast<platform::MemoryKeychainBackend *>(platform::Keychain::shared().backend());
    return memory ? memory->contents().value(ZVRAccountKeeper::ReloginPasswordKey) : QString();
}

inline bool keychainHoldsPassword() {
    auto *memory =
        dynamic_cast<platform::MemoryKeychainBackend *>(platform::Keychain::shared().backend());
    return memory && memory->contents().contains(ZVRAccountKeeper::ReloginPasswordKey);
}

// The settings file's text as it lies on disk.
inline QByteArray settingsFileText() {
    platform::UserDefaults::standard().synchronize();
    QFile f(platform::UserDefaults::standard().filePath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QString defaultText(const QString &key) {
    return platform::UserDefaults::standard().stringForKey(key);
}

} // namespace accounttest
