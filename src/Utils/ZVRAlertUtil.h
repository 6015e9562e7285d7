#pragma once

#include <QString>

class QWidget;

namespace platform::ui {
class AlertView;
class AlertViewDelegate;
} // namespace platform::ui

// Alerts and the short toast, shown through the alert centre and the toast of the UI layer.
class ZVRAlertUtil {
public:
    // An alert whose button 0 bears `okButtonTitle` and whose button 1 bears
    // `cancelButtonTitle` (a null title leaves its button out); the delegate receives the
    // index of the button touched. Never blocks; returns the alert on screen.
    static platform::ui::AlertView *showAlertView(const QString &title, const QString &message,
                                                  platform::ui::AlertViewDelegate *delegate,
                                                  const QString &okButtonTitle,
                                                  const QString &cancelButtonTitle);
    // The same with a tag on the alert, so its delegate can tell its questions apart.
    static platform::ui::AlertView *showAlertView(const QString &title, const QString &message,
                                                  platform::ui::AlertViewDelegate *delegate,
                                                  const QString &okButtonTitle,
                                                  const QString &cancelButtonTitle, int tag);
    // Shows `text` as a toast over `view` (the main window when null); it goes by itself
    // after 2 s when the first preferred language is "zh-Hans", else after 3 s.
    static void showMessage(const QString &text, QWidget *view);
};
