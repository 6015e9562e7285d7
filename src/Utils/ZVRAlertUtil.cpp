/*
 * Turns alert and toast calls into platform::Presentation requests.
 */
#include "Utils/ZVRAlertUtil.h"

#include "Platform/Presentation.h"

quint64 ZVRAlertUtil::showAlertView(const QString &title, const QString &message, QObject *receiver,
                                    Answer answer, const QString &okButtonTitle,
                                    const QString &cancelButtonTitle, int tag) {
    platform::AlertRequest request;
    request.title = title;
    request.message = message;
    // Buttons are appended in order, so the OK button is always index 0. A cancel title that is
    // empty but not null still adds a button 1.
    request.buttons.append(okButtonTitle);
    if (!cancelButtonTitle.isNull())
        request.buttons.append(cancelButtonTitle);
    request.tag = tag;
    request.receiver = receiver;
    request.answered = std::move(answer);
    return platform::Presentation::alerts().show(request);
}

void ZVRAlertUtil::showUnzipErrorAlert() {
    // With no receiver, an empty answer and no cancel title, this is a single-button alert that
    // reports nothing back.
    showAlertView(QStringLiteral("Error"), QStringLiteral("Error while unzipping the epub"),
                  nullptr, {}, QStringLiteral("OK"), QString());
}

void ZVRAlertUtil::showMessage(const QString &text, QObject *view) {
    platform::Presentation::toasts().show(text, view);
}
