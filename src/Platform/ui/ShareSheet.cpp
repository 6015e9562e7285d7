/*
 * Puts the sharing kit's presenter interface on this platform. install registers a new instance
 * with SharingKit, presentShareSheet shows an ActionSheet of the given titles over
 * Window::overlayHost(), and showStatusTip shows a toast.
 */
#include "Platform/ui/ShareSheet.h"

#include "Platform/social/SharingKit.h"
#include "Platform/ui/AlertCenter.h"
#include "Platform/ui/Toast.h"
#include "Platform/ui/Window.h"

namespace platform::ui {

void ShareSheet::presentShareSheet(const QStringList &titles, std::function<void(int)> done) {
    auto *sheet = new ActionSheet(QStringLiteral("分享到"), nullptr, QStringLiteral("取消"),
                                  QString(), titles);
    const int count = int(titles.size());
    // Any index outside 0..count−1 reaches done as −1; with three titles, index 3 becomes −1.
    sheet->onClicked = [done, count](int index) {
        if (done)
            done(index >= 0 && index < count ? index : -1);
    };
    sheet->showInView(Window::overlayHost());
}

void ShareSheet::showStatusTip(const QString &text) {
    Toast::show(text, nullptr);
}

void ShareSheet::install() {
    SharingKit::shared().setSheetPresenter(std::make_shared<ShareSheet>());
}

} // namespace platform::ui
