#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace platform {

// What code without widgets asks of the screen: alerts and the progress overlay over the
// application window. The UI layer installs the implementation; without one, alerts and
// overlays are only logged. Main thread only.
class Presentation {
public:
    virtual ~Presentation() = default;

    // A non-blocking alert with the buttons in index order; `answered` gets the index of the
    // button touched (it may never be called).
    virtual void showAlert(const QString &title, const QString &message, const QStringList &buttons,
                           int tag = 0, std::function<void(int)> answered = {}) = 0;
    // The progress overlay over the application window. Hiding takes down every overlay
    // shown on the window.
    virtual void showWindowProgress() = 0;
    virtual void hideWindowProgress() = 0;

    // The installed presentation (a logging one when none is installed).
    static Presentation &current();
    // Installs a presentation (not owned; null: none).
    static void install(Presentation *presentation);
    static bool isInstalled();
};

} // namespace platform
