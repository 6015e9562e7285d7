#pragma once

// A recorder of what the logic asks of the user interface: it stands in for the alerts, the
// progress overlay and the address opener while it lives (only the parts it was made for; the
// rest stay as installed) and puts back what was installed before when it goes.

#include "Platform/Presentation.h"

#include <QList>
#include <QStringList>
#include <QUrl>

namespace zvrtest {

class RecordingPresentation : public platform::AlertPresenter,
                              public platform::ProgressOverlay,
                              public platform::UrlOpener {
public:
    enum Recorded { Alerts = 1, Overlays = 2, Urls = 4, All = Alerts | Overlays | Urls };

    explicit RecordingPresentation(int recorded = All)
        : m_alerts(&platform::Presentation::alerts()), m_toasts(&platform::Presentation::toasts()),
          m_overlays(&platform::Presentation::overlays()),
          m_images(&platform::Presentation::images()), m_urls(&platform::Presentation::urls()) {
        platform::Presentation::install(
            (recorded & Alerts) ? this : m_alerts, m_toasts,
            (recorded & Overlays) ? static_cast<platform::ProgressOverlay *>(this) : m_overlays,
            m_images, (recorded & Urls) ? static_cast<platform::UrlOpener *>(this) : m_urls);
    }
    ~RecordingPresentation() override {
        platform::Presentation::install(m_alerts, m_toasts, m_overlays, m_images, m_urls);
    }
    RecordingPresentation(const RecordingPresentation &) = delete;
    RecordingPresentation &operator=(const RecordingPresentation &) = delete;

    QList<platform::AlertRequest> alerts;
    QList<QUrl> opened;
    // The texts of the overlays that hide themselves (the network message among them).
    QStringList texts;
    int progressShown = 0;
    int progressHidden = 0;
    // Whether the desktop takes an address.
    bool opens = true;

    bool overlayShown() const { return progressShown > progressHidden; }
    QStringList messages() const {
        QStringList list;
        for (const auto &a : alerts)
            list.append(a.message);
        return list;
    }

    quint64 show(const platform::AlertRequest &request) override {
        alerts.append(request);
        return quint64(alerts.size());
    }
    bool isShown(quint64) const override { return false; }
    bool anyShown() const override { return false; }
    // Answers the recorded alert `id` (its index in `alerts` plus one).
    void answer(quint64 id, int index) override {
        const auto &request = alerts.value(int(id) - 1);
        if (request.answered)
            request.answered(index);
    }

    void show(QObject *, const QString &) override { ++progressShown; }
    void showText(QObject *, const QString &text, double) override { texts.append(text); }
    void hide(QObject *) override { ++progressHidden; }

    bool open(const QUrl &url) override {
        opened.append(url);
        return opens;
    }

private:
    platform::AlertPresenter *m_alerts;
    platform::ToastPresenter *m_toasts;
    platform::ProgressOverlay *m_overlays;
    platform::ImageSource *m_images;
    platform::UrlOpener *m_urls;
};

// Counts the progress overlays asked for while it lives; they show as the overlay installed before
// shows them, which it puts back when it goes.
class CountingOverlay : public platform::ProgressOverlay {
public:
    CountingOverlay() : m_inner(&platform::Presentation::overlays()) { installOverlay(this); }
    ~CountingOverlay() override { installOverlay(m_inner); }
    CountingOverlay(const CountingOverlay &) = delete;
    CountingOverlay &operator=(const CountingOverlay &) = delete;

    int shown = 0;

    void show(QObject *host, const QString &text) override {
        ++shown;
        m_inner->show(host, text);
    }
    void showText(QObject *host, const QString &text, double seconds) override {
        m_inner->showText(host, text, seconds);
    }
    void hide(QObject *host) override { m_inner->hide(host); }

private:
    static void installOverlay(platform::ProgressOverlay *overlay) {
        platform::Presentation::install(
            &platform::Presentation::alerts(), &platform::Presentation::toasts(), overlay,
            &platform::Presentation::images(), &platform::Presentation::urls());
    }
    platform::ProgressOverlay *m_inner;
};

} // namespace zvrtest
