/*
 * Keeps the page-turn effect as a row index in the user defaults. selectRow drops any row outside
 * effectArray's five names, while selectedRow returns whatever number is stored.
 */
#include "Logic/Setting/ZVREffectModel.h"

#include "Platform/UserDefaults.h"

namespace {
const QString kEffectGestureKey = QStringLiteral("gestureType");
} // namespace

QStringList ZVREffectModel::effectArray() {
    return {QStringLiteral("无"), QStringLiteral("卷页"), QStringLiteral("推入"),
            QStringLiteral("揭开"), QStringLiteral("覆盖")};
}

int ZVREffectModel::selectedRow() {
    return int(platform::UserDefaults::standard().integerForKey(kEffectGestureKey));
}

void ZVREffectModel::selectRow(int row) {
    if (row < 0 || row >= effectArray().size())
        return;
    auto &d = platform::UserDefaults::standard();
    d.setObject(kEffectGestureKey, row);
    d.synchronize();
}
