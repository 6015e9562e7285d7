#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

// The screen a social-network logic works for: its view (handed over as a QObject) hosts the
// progress overlay and the networks' sign-in pages; alerts go over the key window. Everything is
// asked of the user interface through platform::Presentation.
class ZVRSocialHost {
public:
    void setHost(QObject *view) { m_host = view; }
    // The screen's view; null: the key window.
    QObject *host() const { return m_host; }

    // An alert with one button; an empty title shows none.
    static void showAlert(const QString &title, const QString &message, const QString &button);
    void showProgress() const;
    // Takes down every progress overlay of the screen.
    void hideProgress() const;

private:
    QPointer<QObject> m_host;
};
