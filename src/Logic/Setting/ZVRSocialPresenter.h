#pragma once

#include <QString>

class QObject;

// What the social-network logic asks of its screen: an alert, the progress overlay over the
// screen, and the view a network's sign-in page covers.
class ZVRSocialPresenter {
public:
    virtual ~ZVRSocialPresenter() = default;
    // An alert with one button; an empty title shows none.
    virtual void showAlert(const QString &title, const QString &message, const QString &button) = 0;
    virtual void showProgress() = 0;
    // Takes down every progress overlay of the screen.
    virtual void hideProgress() = 0;
    // The screen's view (null: the program's window).
    virtual QObject *signInHost() = 0;
};
