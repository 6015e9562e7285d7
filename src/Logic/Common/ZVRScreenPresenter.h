#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// One alert a screen's logic asks for: title, message, the button titles by index (0 first)
// and the tag that tells its questions apart. When `answered` is set, the touched button comes
// back to the logic through its own `alertAnswered(tag, buttonIndex)`; other alerts only
// inform.
struct ZVRAlertRequest {
    QString title;
    QString message;
    QStringList buttons;
    int tag = 0;
    bool answered = false;
};

// What the logic of a screen asks of the screen that shows it: alerts, the progress overlay
// over the whole screen, and opening an address outside the program. The view controller
// implements it; tests implement it with a recorder.
class ZVRScreenPresenter {
public:
    virtual ~ZVRScreenPresenter() = default;
    virtual void showAlert(const ZVRAlertRequest &alert) = 0;
    virtual void showProgress() = 0;
    virtual void hideProgress() = 0;
    // Hands the address to the desktop (browser, mail program); false when nothing took it.
    virtual bool openExternalUrl(const QUrl &url) {
        Q_UNUSED(url);
        return false;
    }
};
