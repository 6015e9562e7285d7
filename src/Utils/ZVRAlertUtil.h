#pragma once

#include <QString>

#include <functional>

class QObject;

// Alerts and the short toast, asked of the user interface through platform::Presentation.
class ZVRAlertUtil {
public:
    using Answer = std::function<void(int buttonIndex)>;

    // An alert whose button 0 bears `okButtonTitle` and whose button 1 bears
    // `cancelButtonTitle` (a null title leaves its button out), with `tag` on it; `answer` hears
    // the index of the button touched, unless `receiver` was given and is gone by then. Never
    // blocks; returns the alert's id (see platform::AlertPresenter), 0 when none was shown.
    static quint64 showAlertView(const QString &title, const QString &message, QObject *receiver,
                                 Answer answer, const QString &okButtonTitle,
                                 const QString &cancelButtonTitle, int tag = 0);
    // The alert "Error" / "Error while unzipping the epub" / "OK" of a book archive or edition
    // that did not unpack.
    static void showUnzipErrorAlert();
    // Shows `text` as a toast over `view` (the main window when null); it goes by itself
    // after 2 s when the first preferred language is "zh-Hans", else after 3 s.
    static void showMessage(const QString &text, QObject *view);
};
