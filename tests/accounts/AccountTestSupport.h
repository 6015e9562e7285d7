#pragma once

// What the account tests share: a presenter that records what the logic asks for, a signed-in
// account on the loopback web service, and reads of the keychain and the settings file.

#include "Logic/Common/ZVRScreenPresenter.h"
#include "Logic/Setting/ZVRAccountKeeper.h"
#include "Platform/Keychain.h"
#include "Platform/UserDefaults.h"

#include <QFile>
#include <QList>
#include <QUrl>

namespace accounttest {

class RecordingPresenter : public ZVRScreenPresenter {
public:
    QList<ZVRAlertRequest> alerts;
    QList<QUrl> opened;
    int progressShown = 0;
    int progressHidden = 0;
    bool opens = true;

    void showAlert(const ZVRAlertRequest &alert) override { alerts.append(alert); }
    void showProgress() override { ++progressShown; }
    void hideProgress() override { ++progressHidden; }
    bool openExternalUrl(const QUrl &url) override {
        opened.append(url);
        return opens;
    }
    bool overlayShown() const { return progressShown > progressHidden; }
    QStringList messages() const {
        QStringList list;
        for (const auto &a : alerts)
            list.append(a.message);
        return list;
    }
};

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
