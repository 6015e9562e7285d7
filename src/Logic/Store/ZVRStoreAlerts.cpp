#include "Logic/Store/ZVRStoreAlerts.h"

#include "Platform/ui/AlertCenter.h"
#include "Utils/ZVRAlertUtil.h"

#include <QPointer>

namespace ZVRStoreAlerts {

void show(const QString &title, const QString &message, const QStringList &buttons, int tag,
          QObject *context, std::function<void(int index)> answered) {
    const QString first = buttons.value(0);
    const QString second = buttons.size() > 1 ? buttons.at(1) : QString();
    platform::ui::AlertView *alert =
        ZVRAlertUtil::showAlertView(title, message, nullptr, first, second, tag);
    if (!alert || !answered)
        return;
    QPointer<QObject> guard(context);
    const bool guarded = context != nullptr;
    alert->onClicked = [guard, guarded, answered](int index) {
        if (guarded && !guard)
            return;
        answered(index);
    };
}

} // namespace ZVRStoreAlerts
