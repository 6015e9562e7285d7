#pragma once

#include "Logic/Common/ZVRScreenPresenter.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

// The widget side of `ZVRScreenPresenter` for a screen: alerts through the alert centre (the
// touched button of an answered alert comes back as `alertAnswered`), the progress overlay
// over the host view, and addresses handed to the desktop.
class ZVRWidgetPresenter : public QObject, public ZVRScreenPresenter {
    Q_OBJECT
public:
    explicit ZVRWidgetPresenter(QObject *parent = nullptr);

    // The view the progress overlay covers (the screen's view).
    void setHost(QWidget *host) { m_host = host; }

    void showAlert(const ZVRAlertRequest &alert) override;
    void showProgress() override;
    void hideProgress() override;
    bool openExternalUrl(const QUrl &url) override;

signals:
    void alertAnswered(int tag, int buttonIndex);

private:
    QPointer<QWidget> m_host;
};
