/*
 * Copies the arguments into a platform::AlertRequest, with `context` as its receiver, and hands it
 * to the platform's alert presenter.
 */
#include "Logic/Store/ZVRStoreAlerts.h"

#include "Platform/Presentation.h"

namespace ZVRStoreAlerts {

void show(const QString &title, const QString &message, const QStringList &buttons, int tag,
          QObject *context, std::function<void(int index)> answered) {
    platform::AlertRequest request;
    request.title = title;
    request.message = message;
    request.buttons = buttons;
    request.tag = tag;
    request.receiver = context;
    request.answered = std::move(answered);
    platform::Presentation::alerts().show(request);
}

} // namespace ZVRStoreAlerts
