#include "Utils/ZVRAlertUtil.h"

#include "Platform/ui/AlertCenter.h"
#include "Platform/ui/Toast.h"

platform::ui::AlertView *ZVRAlertUtil::showAlertView(const QString &title, const QString &message,
                                                     platform::ui::AlertViewDelegate *delegate,
                                                     const QString &okButtonTitle,
                                                     const QString &cancelButtonTitle) {
    QStringList others;
    if (!cancelButtonTitle.isNull())
        others.append(cancelButtonTitle);
    // The alert's own "cancel" button is button 0: it carries the ok title.
    auto *alert = new platform::ui::AlertView(title, message, delegate, okButtonTitle, others);
    alert->show();
    return alert;
}

platform::ui::AlertView *ZVRAlertUtil::showAlertView(const QString &title, const QString &message,
                                                     platform::ui::AlertViewDelegate *delegate,
                                                     const QString &okButtonTitle,
                                                     const QString &cancelButtonTitle, int tag) {
    QStringList others;
    if (!cancelButtonTitle.isNull())
        others.append(cancelButtonTitle);
    auto *alert = new platform::ui::AlertView(title, message, delegate, okButtonTitle, others);
    alert->setTag(tag);
    alert->show();
    return alert;
}

void ZVRAlertUtil::showMessage(const QString &text, QWidget *view) {
    platform::ui::Toast::show(text, view);
}
