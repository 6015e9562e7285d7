/*
 * Carries out screen requests with widgets. It builds one alert view per request, shows or hides
 * the progress overlay on the host view, and opens addresses through the desktop services.
 */
#include "Views/Common/ZVRWidgetPresenter.h"

#include "Platform/ui/AlertCenter.h"
#include "Platform/ui/ProgressHUD.h"

#include <QDesktopServices>

using namespace platform::ui;

ZVRWidgetPresenter::ZVRWidgetPresenter(QObject *parent) : QObject(parent) {}

void ZVRWidgetPresenter::showAlert(const ZVRAlertRequest &alert) {
    // The first button title is passed on its own and the rest follow it; with no buttons,
    // value(0) gives an empty title.
    auto *view = new AlertView(alert.title, alert.message, nullptr, alert.buttons.value(0),
                               alert.buttons.mid(1));
    view->setTag(alert.tag);
    if (alert.answered) {
        const int tag = alert.tag;
        connect(view, &AlertBase::clicked, this,
                [this, tag](int index) { emit alertAnswered(tag, index); });
    }
    view->show();
}

void ZVRWidgetPresenter::showProgress() {
    if (m_host)
        ProgressHUD::showHUDAddedTo(m_host, true);
}

void ZVRWidgetPresenter::hideProgress() {
    if (m_host)
        ProgressHUD::hideAllHUDsForView(m_host, true);
}

bool ZVRWidgetPresenter::openExternalUrl(const QUrl &url) {
    return QDesktopServices::openUrl(url);
}
