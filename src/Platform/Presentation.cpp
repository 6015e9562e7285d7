#include "Platform/Presentation.h"

#include "Platform/Log.h"

namespace platform {

namespace {

// Stands in until the user interface installs its own: says what was asked and drops it.
class Unpresented : public AlertPresenter,
                    public ToastPresenter,
                    public ProgressOverlay,
                    public ImageSource,
                    public UrlOpener {
public:
    // Returns 0, the id that means nothing was shown, so callers have no alert to follow with
    // isShown or answer.
    quint64 show(const AlertRequest &request) override {
        ZVRLOG(QStringLiteral("no user interface for the alert \"%1\"").arg(request.title));
        return 0;
    }
    bool isShown(quint64) const override { return false; }
    bool anyShown() const override { return false; }
    void answer(quint64, int) override {}
    void show(const QString &text, QObject *) override {
        ZVRLOG(QStringLiteral("no user interface for the toast \"%1\"").arg(text));
    }
    // The spinner form of the overlay logs nothing, unlike the toast and the text overlay.
    void show(QObject *, const QString &) override {}
    void showText(QObject *, const QString &text, double) override {
        ZVRLOG(QStringLiteral("no user interface for the overlay \"%1\"").arg(text));
    }
    void hide(QObject *) override {}
    QImage cachedImage(const QUrl &) override { return QImage(); }
    bool open(const QUrl &url) override {
        // Only the scheme goes to the log, not the whole address.
        ZVRLOG(QStringLiteral("no user interface to open %1").arg(url.scheme()));
        return false;
    }
};

// One instance serves all five interfaces; as a function-local static it is built on first use,
// whatever order static initialisation takes.
Unpresented &standIn() {
    static Unpresented s;
    return s;
}

struct Installed {
    AlertPresenter *alerts = nullptr;
    ToastPresenter *toasts = nullptr;
    ProgressOverlay *overlays = nullptr;
    ImageSource *images = nullptr;
    UrlOpener *urls = nullptr;
};

Installed &installed() {
    static Installed s;
    return s;
}

} // namespace

AlertPresenter &Presentation::alerts() {
    return installed().alerts ? *installed().alerts : standIn();
}

ToastPresenter &Presentation::toasts() {
    return installed().toasts ? *installed().toasts : standIn();
}

ProgressOverlay &Presentation::overlays() {
    return installed().overlays ? *installed().overlays : standIn();
}

ImageSource &Presentation::images() {
    return installed().images ? *installed().images : standIn();
}

UrlOpener &Presentation::urls() {
    return installed().urls ? *installed().urls : standIn();
}

void Presentation::install(AlertPresenter *alerts, ToastPresenter *toasts,
                           ProgressOverlay *overlays, ImageSource *images, UrlOpener *urls) {
    installed() = Installed{alerts, toasts, overlays, images, urls};
}

} // namespace platform
