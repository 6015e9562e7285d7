#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QObject;

namespace platform {

// What core asks of the user interface: alerts, the toast, the progress overlay, the pictures
// the image cache holds and opening an address outside the program. Core sees only these
// interfaces; the user interface layer implements them (platform::ui::installPresentation) and the
// application delegate and the test environment install that at start. Until something is installed
// every request is logged and dropped.
//
// A host is the view an overlay or a toast shows over, handed to core by a view controller as a
// QObject; core never looks inside it. A null host means the key window.

// One alert: title, message, buttons by index (button 0 first) and a tag its owner tells its
// questions apart by. Showing never blocks; `answered` hears the index of the button touched,
// once, unless `receiver` was given and is gone by then.
struct AlertRequest {
    QString title;
    QString message;
    QStringList buttons;
    int tag = 0;
    QObject *receiver = nullptr;
    std::function<void(int buttonIndex)> answered;
};

class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;
    // Shows the alert; returns its id, 0 when nothing was shown.
    virtual quint64 show(const AlertRequest &request) = 0;
    // Whether the alert is still on screen.
    virtual bool isShown(quint64 id) const = 0;
    // Whether any alert is on screen, however it was shown.
    virtual bool anyShown() const = 0;
    // Answers the alert as if its button `index` had been touched (nothing when it is gone).
    virtual void answer(quint64 id, int index) = 0;
};

// The short toast (it goes by itself).
class ToastPresenter {
public:
    virtual ~ToastPresenter() = default;
    virtual void show(const QString &text, QObject *host) = 0;
};

// The progress overlay of a host view. Hiding takes down every overlay shown on that host.
class ProgressOverlay {
public:
    virtual ~ProgressOverlay() = default;
    // A spinner with an optional text, until hide().
    virtual void show(QObject *host, const QString &text) = 0;
    // A text alone (the network message: a wrapped line of small text) that hides itself after
    // `seconds`.
    virtual void showText(QObject *host, const QString &text, double seconds) = 0;
    virtual void hide(QObject *host) = 0;
};

// Pictures the image cache already holds (none is fetched for this).
class ImageSource {
public:
    virtual ~ImageSource() = default;
    // The picture of the URL, null when the cache does not hold it.
    virtual QImage cachedImage(const QUrl &url) = 0;
};

// Hands an address outside the program to the desktop (the browser, the mail program).
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // False when nothing took the address.
    virtual bool open(const QUrl &url) = 0;
};

// The installed implementations (never null: a stand-in that logs and drops until installed).
class Presentation {
public:
    static AlertPresenter &alerts();
    static ToastPresenter &toasts();
    static ProgressOverlay &overlays();
    static ImageSource &images();
    static UrlOpener &urls();

    // Installs the implementations (not owned; they must outlive their use). A null pointer puts
    // the stand-in back.
    static void install(AlertPresenter *alerts, ToastPresenter *toasts, ProgressOverlay *overlays,
                        ImageSource *images, UrlOpener *urls);
};

} // namespace platform
