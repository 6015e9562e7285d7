/*
 * Holds a store page's address and load state for its screen: start() checks the address, the web
 * view's reports drive the spinner and the failure alert, and leave() silences later reports.
 */
#include "Logic/Store/ZVRStorePageModel.h"

#include "Logic/Store/ZVRStoreAlerts.h"
#include "Platform/Log.h"
#include "Platform/net/HttpClient.h"

ZVRStorePageModel::ZVRStorePageModel(QObject *parent) : QObject(parent) {}

bool ZVRStorePageModel::isAllowedAddress(const QUrl &url) {
    // The program's one rule for addresses: https anywhere, plain http only to loopback hosts.
    return url.userInfo().isEmpty() && platform::HttpClient::isAllowedUrl(url);
}

QUrl ZVRStorePageModel::start() {
    ZVRLOG(QStringLiteral("url : %1").arg(m_targetUrl));
    // Leading and trailing spaces are dropped; text that fails strict parsing yields an invalid
    // QUrl, which still goes through the same check.
    const QUrl url(m_targetUrl.trimmed(), QUrl::StrictMode);
    if (!isAllowedAddress(url)) {
        showFailure();
        return QUrl();
    }
    return url;
}

void ZVRStorePageModel::webViewDidStartLoad() {
    if (!m_left)
        setSpinner(true);
}

void ZVRStorePageModel::webViewDidFinishLoad() {
    if (!m_left)
        setSpinner(false);
}

void ZVRStorePageModel::webViewDidFailLoad() {
    if (m_left)
        return;
    setSpinner(false);
    showFailure();
}

void ZVRStorePageModel::leave() {
    setSpinner(false);
    m_left = true;
}

void ZVRStorePageModel::setSpinner(bool shown) {
    // Emits only on a real change, so repeated start or finish reports send one signal.
    if (m_spinner == shown)
        return;
    m_spinner = shown;
    emit spinnerChanged(shown);
}

void ZVRStorePageModel::showFailure() {
    ZVRStoreAlerts::show(QStringLiteral("提示"), QStringLiteral("打开网页失败!"),
                         {QStringLiteral("确定")});
}
