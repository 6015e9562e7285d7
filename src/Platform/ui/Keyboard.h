#pragma once

#include "Platform/ui/LayerGuard.h"

#include <QObject>
#include <QPointer>
#include <QRectF>

namespace platform::ui {

// The on-screen keyboard stand-in: when a text field or text view gains focus and none had it,
// "UIKeyboardWillShowNotification" then "UIKeyboardDidShowNotification" are posted on the
// default notification centre; when focus leaves text entry, "UIKeyboardWillHideNotification"
// then "UIKeyboardDidHideNotification". The user info carries "UIKeyboardFrameEndUserInfoKey"
// (QRectF: the keyboard's rectangle at the bottom of the screen, 216 points high) and
// "UIKeyboardAnimationDurationUserInfoKey" (0.25).
class Keyboard : public QObject {
    Q_OBJECT
public:
    static constexpr qreal kHeight = 216;
    static void install();
    static bool isShown();
    static QRectF frame();

private:
    Keyboard();
    void focusChanged(QWidget *old, QWidget *now);
    bool m_shown = false;
};

} // namespace platform::ui
