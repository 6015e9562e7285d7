#include "Logic/Setting/ZVREffectModel.h"

#include "Platform/UserDefaults.h"

QStringList ZVREffectModel::effectArray() {
    return {QStringLiteral("无"), QStringLiteral("卷页"), QStringLiteral("推入"),
            QStringLiteral("揭开"), QStringLiteral("覆盖")};
}

int ZVREffectModel::selectedRow() {
    return int(platform::UserDefaults::standard().integerForKey(QStringLiteral("gestureType")));
}

void ZVREffectModel::selectRow(int row) {
    if (row < 0 || row >= effectArray().size())
        return;
    auto &d = platform::UserDefaults::standard();
    d.setObject(QStringLiteral("gestureType"), row);
    d.synchronize();
}
