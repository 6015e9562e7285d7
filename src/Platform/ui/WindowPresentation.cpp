/*
 * Routes the Presentation calls to the UI layer: each alert becomes an AlertView shown at once,
 * with the first button title in its own argument and the rest as a list. The progress overlay
 * goes on the overlay host, and that host is remembered so the hide still reaches it after the key
 * window changes.
 */
#include "Platform/ui/WindowPresentation.h"

#include "Platform/ui/AlertCenter.h"
#include "Platform/ui/ProgressHUD.h"
#include "Platform/ui/Window.h"

namespace platform::ui {

WindowPresentation &WindowPresentation::shared() {
    static WindowPresentation presentation;
    return presentation;
}

void WindowPresentation::showAlert(const QString &title, const QString &message,
                                   const QStringList &buttons, int tag,
                                   std::function<void(int)> answered) {
    auto *alert = new AlertView(title, message, nullptr, buttons.value(0), buttons.mid(1));
    alert->setTag(tag);
    if (answered)
        alert->onClicked = std::move(answered);
    alert->show();
}

void WindowPresentation::showWindowProgress() {
    QWidget *host = Window::overlayHost();
    if (!host)
        return;
    // Remembered so hideWindowProgress clears this widget even if another window has become the
    // overlay host meanwhile.
    m_host = host;
    ProgressHUD::showHUDAddedTo(host);
}

void WindowPresentation::hideWindowProgress() {
    if (m_host)
        ProgressHUD::hideAllHUDsForView(m_host);
    if (QWidget *host = Window::overlayHost(); host && host != m_host)
        ProgressHUD::hideAllHUDsForView(host);
}

} // namespace platform::ui
