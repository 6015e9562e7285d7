#include "Platform/Presentation.h"

#include "Platform/Log.h"

namespace platform {

namespace {

class LoggingPresentation : public Presentation {
public:
    void showAlert(const QString &title, const QString &message, const QStringList &buttons,
                   int tag, std::function<void(int)> answered) override {
        Q_UNUSED(buttons);
        Q_UNUSED(tag);
        Q_UNUSED(answered);
        ZVRLOG(QStringLiteral("alert (not shown) %1: %2").arg(title, message));
    }
    void showWindowProgress() override {}
    void hideWindowProgress() override {}
};

Presentation *g_installed = nullptr;

} // namespace

Presentation &Presentation::current() {
    static LoggingPresentation logging;
    return g_installed ? *g_installed : logging;
}

void Presentation::install(Presentation *presentation) {
    g_installed = presentation;
}

bool Presentation::isInstalled() {
    return g_installed != nullptr;
}

} // namespace platform
