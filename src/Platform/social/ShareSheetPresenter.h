#pragma once

#include <QStringList>

#include <functional>

namespace platform {

// The sharing kit's sheet of networks, shown by the user-interface layer.
class ShareSheetPresenter {
public:
    virtual ~ShareSheetPresenter() = default;
    // Shows the titles to choose from with a cancel button; `done` gets the index chosen, or -1
    // when the user cancelled.
    virtual void presentShareSheet(const QStringList &titles, std::function<void(int)> done) = 0;
    // A short note that goes by itself.
    virtual void showStatusTip(const QString &text) = 0;
};

} // namespace platform
