#pragma once

#include "Platform/social/ShareSheetPresenter.h"

namespace platform::ui {

// The sharing kit's sheet of networks as an action sheet titled "分享到" with the cancel button
// "取消", over the key window; its tip is a toast.
class ShareSheet : public ShareSheetPresenter {
public:
    void presentShareSheet(const QStringList &titles, std::function<void(int)> done) override;
    void showStatusTip(const QString &text) override;

    // Makes this the sharing kit's sheet.
    static void install();
};

} // namespace platform::ui
