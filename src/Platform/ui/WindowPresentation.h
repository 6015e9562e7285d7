#pragma once

#include "Platform/Presentation.h"

#include <QPointer>
#include <QWidget>

namespace platform::ui {

// The presentation of the UI layer: alerts through the alert centre, the progress overlay over
// the key window.
class WindowPresentation : public Presentation {
public:
    void showAlert(const QString &title, const QString &message, const QStringList &buttons,
                   int tag, std::function<void(int)> answered) override;
    void showWindowProgress() override;
    void hideWindowProgress() override;

    // The one instance the program installs.
    static WindowPresentation &shared();

private:
    QPointer<QWidget> m_host; // where the overlays went
};

} // namespace platform::ui
