/*
 * Sends a social screen's alerts to ZVRAlertUtil, and shows or hides its progress overlay through
 * platform::Presentation over the held view.
 */
#include "Logic/Setting/ZVRSocialHost.h"

#include "Platform/Presentation.h"
#include "Utils/ZVRAlertUtil.h"

void ZVRSocialHost::showAlert(const QString &title, const QString &message, const QString &button) {
    ZVRAlertUtil::showAlertView(title, message, nullptr, {}, button, QString());
}

void ZVRSocialHost::showProgress() const {
    platform::Presentation::overlays().show(m_host, QString());
}

void ZVRSocialHost::hideProgress() const {
    platform::Presentation::overlays().hide(m_host);
}
