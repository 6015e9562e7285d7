#pragma once

#include "Platform/Presentation.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

// How a screen's logic reaches the user interface: through platform::Presentation, with the
// progress overlay over the view its view controller hands it (`setHost`). An alert asked with
// `ask` comes back to the logic as `alertAnswered(tag, buttonIndex)`, never after the logic is
// gone; an alert raised with `inform` only informs.
class ZVRScreenHost {
public:
    void setHost(QObject *host) { m_host = host; }

    void showProgress() const { platform::Presentation::overlays().show(m_host, QString()); }
    void hideProgress() const { platform::Presentation::overlays().hide(m_host); }

    static quint64 inform(const QString &title, const QString &message, const QString &button) {
        return platform::Presentation::alerts().show(
            platform::AlertRequest{title, message, {button}, 0, nullptr, {}});
    }

    template <typename Logic>
    static quint64 ask(Logic *logic, const QString &title, const QString &message,
                       const QStringList &buttons, int tag) {
        return platform::Presentation::alerts().show(
            platform::AlertRequest{title, message, buttons, tag, logic,
                                   [logic, tag](int index) { logic->alertAnswered(tag, index); }});
    }

    // Hands the address to the desktop (browser, mail program); false when nothing took it.
    static bool openExternalUrl(const QUrl &url) {
        return platform::Presentation::urls().open(url);
    }

private:
    QPointer<QObject> m_host;
};
