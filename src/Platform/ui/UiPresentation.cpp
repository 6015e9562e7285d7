/*
 * A single function-local `WidgetPresentation` serves all five presentation interfaces with
 * widgets, and `installPresentation` registers it for each of them. Alerts are kept under
 * increasing ids in a hash of guarded pointers; an entry leaves the hash when its alert is
 * destroyed. Toasts, progress overlays, wrapped status text, cached images and URL opening forward
 * to `Toast`, `ProgressHUD`, `ImageCache` and `QDesktopServices`.
 */
#include "Platform/ui/UiPresentation.h"

#include "Platform/Presentation.h"
#include "Platform/ui/AlertCenter.h"
#include "Platform/ui/ImageCache.h"
#include "Platform/ui/ProgressHUD.h"
#include "Platform/ui/Toast.h"
#include "Platform/ui/Window.h"

#include <QDesktopServices>
#include <QHash>
#include <QPointer>
#include <QWidget>

namespace platform::ui {

namespace {

// A null host is the key window.
QWidget *widgetOf(QObject *host) {
    // A host that is not a widget gives null, which each caller treats as having no view.
    return host ? qobject_cast<QWidget *>(host) : Window::overlayHost();
}

class WidgetPresentation : public AlertPresenter,
                           public ToastPresenter,
                           public ProgressOverlay,
                           public ImageSource,
                           public UrlOpener {
public:
    quint64 show(const AlertRequest &request) override {
        // With fewer than two buttons `others` is empty; with none, the cancel title is an empty
        // string.
        QStringList others = request.buttons.mid(1);
        // Button 0 is the alert's own "cancel" button: it carries the first title.
        auto *alert = new AlertView(request.title, request.message, nullptr,
                                    request.buttons.value(0), others);
        alert->setTag(request.tag);
        if (request.answered) {
            // An answer is dropped only when a receiver was given and has since been destroyed;
            // with no receiver it is always delivered.
            const bool guarded = request.receiver != nullptr;
            QPointer<QObject> receiver(request.receiver);
            auto answered = request.answered;
            alert->onClicked = [guarded, receiver, answered](int index) {
                if (!guarded || receiver)
                    answered(index);
            };
        }
        // Ids start at 1, so 0 never names an alert.
        const quint64 id = m_nextId++;
        m_alerts.insert(id, alert);
        // Once the alert is destroyed its id looks up null, so `isShown` is false and `answer`
        // does nothing.
        QObject::connect(alert, &QObject::destroyed, [this, id] { m_alerts.remove(id); });
        alert->show();
        return id;
    }
    bool isShown(quint64 id) const override {
        const QPointer<AlertView> alert = m_alerts.value(id);
        return alert && alert->isVisible();
    }
    // This counts the alerts AlertCenter holds, not the entries in `m_alerts`.
    bool anyShown() const override { return AlertCenter::shared().count() > 0; }
    void answer(quint64 id, int index) override {
        // An unknown or destroyed id is ignored.
        if (const QPointer<AlertView> alert = m_alerts.value(id))
            alert->dismissWithClickedButtonIndex(index, false);
    }

    void show(const QString &text, QObject *host) override { Toast::show(text, widgetOf(host)); }

    void show(QObject *host, const QString &text) override {
        QWidget *view = widgetOf(host);
        if (!view)
            return;
        ProgressHUD *hud = ProgressHUD::showHUDAddedTo(view, true);
        // An empty text leaves the overlay without a label.
        if (!text.isEmpty())
            hud->setLabelText(text);
    }
    void showText(QObject *host, const QString &text, double seconds) override {
        // White 13-point text at most 200 points wide, wrapped as it needs, in an overlay of
        // opacity 0.65 (with no window yet it counts as said, as the toast does).
        Toast::showWrapped(text, widgetOf(host), 200, 13, seconds);
    }
    void hide(QObject *host) override {
        if (QWidget *view = widgetOf(host))
            ProgressHUD::hideAllHUDsForView(view, true);
    }

    QImage cachedImage(const QUrl &url) override {
        return ImageCache::shared().cachedImage(url).image();
    }

    bool open(const QUrl &url) override { return QDesktopServices::openUrl(url); }

private:
    quint64 m_nextId = 1;
    QHash<quint64, QPointer<AlertView>> m_alerts;
};

} // namespace

void installPresentation() {
    // Created on the first call; later calls register the same object again.
    static WidgetPresentation presentation;
    Presentation::install(&presentation, &presentation, &presentation, &presentation,
                          &presentation);
}

} // namespace platform::ui
