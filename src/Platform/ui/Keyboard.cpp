/*
 * Watches the application's focus and posts the keyboard show or hide notifications, with the
 * keyboard's rectangle, when focus moves into or out of an editable text widget. install() creates
 * the one instance, parented to the application. isShown() stays false until then.
 */
#include "Platform/ui/Keyboard.h"

#include "Platform/NotificationCenter.h"
#include "Platform/Screen.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace platform::ui {

namespace {
Keyboard *g_keyboard = nullptr;

bool isTextEntry(QWidget *w) {
    if (!w)
        return false;
    // Read-only text widgets do not count as text entry, so focusing one hides the keyboard.
    if (auto *le = qobject_cast<QLineEdit *>(w))
        return !le->isReadOnly();
    if (auto *te = qobject_cast<QTextEdit *>(w))
        return !te->isReadOnly();
    if (auto *pe = qobject_cast<QPlainTextEdit *>(w))
        return !pe->isReadOnly();
    return false;
}
} // namespace

Keyboard::Keyboard() : QObject(qApp) {
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *old, QWidget *now) { focusChanged(old, now); });
}

void Keyboard::install() {
    if (!g_keyboard && qApp)
        g_keyboard = new Keyboard();
}

bool Keyboard::isShown() {
    return g_keyboard && g_keyboard->m_shown;
}

QRectF Keyboard::frame() {
    const qreal h = platform::Screen::height();
    return QRectF(0, h - kHeight, platform::Screen::width(), kHeight);
}

void Keyboard::focusChanged(QWidget *, QWidget *now) {
    const bool wanted = isTextEntry(now);
    // Moving between two text fields posts nothing; only a change between entry and non-entry
    // does.
    if (wanted == m_shown)
        return;
    m_shown = wanted;
    QVariantMap info;
    info.insert(QStringLiteral("UIKeyboardFrameEndUserInfoKey"),
                wanted ? frame() : frame().translated(0, kHeight));
    info.insert(QStringLiteral("UIKeyboardAnimationDurationUserInfoKey"), 0.25);
    auto &center = platform::NotificationCenter::defaultCenter();
    if (wanted) {
        center.post(QStringLiteral("UIKeyboardWillShowNotification"), QVariant(), info);
        center.post(QStringLiteral("UIKeyboardDidShowNotification"), QVariant(), info);
    } else {
        center.post(QStringLiteral("UIKeyboardWillHideNotification"), QVariant(), info);
        center.post(QStringLiteral("UIKeyboardDidHideNotification"), QVariant(), info);
    }
}

} // namespace platform::ui
