#pragma once

#include <QPointer>

class QKeyEvent;
class QObject;
class QWidget;
class ZVRReadingViewController;

// The reading screen's keyboard: what a key pressed in the screen does (the rules are
// ZVRReadingKeys'), the round of the controls over the page by Tab, the keyboard handed back to
// the page when a control slides away with the bars or the drawer, and the keys kept off the
// page while a screen presented over it (the sharing screen, the dictionary, the search) is
// there. It belongs to one reading screen and reads its pieces.
class ZVRReadingKeyboard {
public:
    explicit ZVRReadingKeyboard(ZVRReadingViewController &screen);

    // A key pressed in the screen (`w` has the keyboard): true when the screen took it.
    bool keyPressed(QWidget *w, QKeyEvent *k);
    // Tab: the next (previous) control over the page takes the keyboard, outlined; with none to
    // reach the page keeps it.
    void focusNextControl(bool next);
    // A control that slid away with the bars or the drawer gives the keyboard back to the page.
    void takeKeyboardFromHiddenControls();
    // A widget of the page took the keyboard (`watched` got it): it goes to the screen
    // presented over the page, where it last was there.
    void keepKeysOffThePage(QObject *watched);
    // The application's keyboard moved to `now`: remembered when it lies on a screen presented
    // over the page.
    void focusChanged(QWidget *now);

private:
    ZVRReadingViewController &m_screen;
    QPointer<QWidget> m_keysOver; // the widget that last had the keys on a screen over the page
};
