/*
 * Wraps a one-line QLineEdit so that key presses, input-method commits and typeText() ask the
 * delegate before the text changes, through allowInsert(), which turns the cursor or selection
 * into a (position, length) range. The focus handlers keep m_editing and m_editingReason up to
 * date. m_editing drives the clear button, and the delegate hears when editing begins and ends.
 * Return is handled by the field itself and never reaches QLineEdit.
 */
#include "Platform/ui/TextField.h"

#include "Platform/ui/Font.h"
#include "Platform/ui/Keyboard.h"
#include "Platform/ui/KeyboardFocus.h"
#include "Platform/ui/View.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

namespace platform::ui {

TextField::TextField(QWidget *parent) : ViewBase<QLineEdit>(parent) {
    Keyboard::install();
    setFont(Font::systemFont(14));
    QLineEdit::setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    // The transparent background lets the picture that paintEvent draws first show through behind
    // the text.
    setStyleSheet(QStringLiteral("QLineEdit{background:transparent;border:none;}"));
    connect(this, &QLineEdit::textChanged, this,
            [this](const QString &t) { emit editingChanged(t); });
    showWithParent(this);
}

TextField::TextField(const QRectF &frame, QWidget *parent) : TextField(parent) {
    ViewBase<QLineEdit>::setFrame(frame);
}

void TextField::setSecureTextEntry(bool secure) {
    setEchoMode(secure ? QLineEdit::Password : QLineEdit::Normal);
}

void TextField::setClearButtonMode(ClearButtonMode mode) {
    m_clearMode = mode;
    // Always shows the button; WhileEditing shows it only while m_editing is set, so the focus
    // handlers call this again after changing that flag.
    setClearButtonEnabled(mode == ClearButtonMode::Always ||
                          (mode == ClearButtonMode::WhileEditing && m_editing));
}

void TextField::setTextColor(const QColor &color) {
    QPalette pal = palette();
    pal.setColor(QPalette::Text, color);
    setPalette(pal);
}

void TextField::setBackgroundImage(const Image &image) {
    m_background = image;
    update();
}

void TextField::setBorderless(bool borderless) {
    QLineEdit::setFrame(!borderless);
}

// A delegate may refuse; true only means focus was asked for.
bool TextField::becomeFirstResponder() {
    if (auto *d = m_delegate.get(); d && !d->textFieldShouldBeginEditing(this))
        return false;
    setFocus(Qt::OtherFocusReason);
    return true;
}

void TextField::resignFirstResponder() {
    // Also in a window the window system has not activated, which keeps its focus widget.
    if (KeyboardFocus::hasKeyboard(this))
        clearFocus();
}

bool TextField::allowInsert(const QString &text) {
    auto *d = m_delegate.get();
    if (!d)
        return true;
    // With no selection the new text goes in at the cursor and replaces nothing: in "hello" with
    // the cursor at 5, typing "!" asks (5, 0, "!"). With "ell" selected it asks (1, 3, "!").
    int pos = cursorPosition(), len = 0;
    if (hasSelectedText()) {
        pos = selectionStart();
        len = int(selectedText().size());
    }
    return d->shouldChangeCharactersInRange(this, pos, len, text);
}

void TextField::keyPressEvent(QKeyEvent *event) {
    // Return and Enter are consumed here. A delegate veto drops them, textFieldShouldReturn's
    // answer is not used, and since QLineEdit never sees the key, returnPressed is emitted once,
    // from here.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (!allowInsert(QStringLiteral("\n")))
            return;
        if (auto *d = m_delegate.get())
            d->textFieldShouldReturn(this);
        emit returnPressed();
        return;
    }
    const QString t = event->text();
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
        auto *d = m_delegate.get();
        if (d) {
            // Backspace removes the character before the cursor, so with the cursor at 3 it asks
            // (2, 1, ""); at 0 it is clamped to (0, 1, ""). Delete asks (cursor, 1, "").
            int pos = cursorPosition(), len = 1;
            if (hasSelectedText()) {
                pos = selectionStart();
                len = int(selectedText().size());
            } else if (event->key() == Qt::Key_Backspace) {
                pos = qMax(0, pos - 1);
            }
            if (!d->shouldChangeCharactersInRange(this, pos, len, QString()))
                return;
        }
    } else if (!t.isEmpty() && t.at(0).isPrint() && !allowInsert(t)) {
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TextField::inputMethodEvent(QInputMethodEvent *event) {
    // Only committed input-method text is checked; the preedit text passes through.
    if (!event->commitString().isEmpty() && !allowInsert(event->commitString()))
        return;
    QLineEdit::inputMethodEvent(event);
}

void TextField::typeText(const QString &text) {
    for (const QChar c : text) {
        // A newline is sent through keyPressEvent as Return, so the delegate and returnPressed see
        // it as if typed.
        if (c == QLatin1Char('\n')) {
            QKeyEvent ev(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\n"));
            keyPressEvent(&ev);
            continue;
        }
        const QString s(c);
        if (!allowInsert(s))
            continue;
        insert(s);
    }
}

void TextField::focusInEvent(QFocusEvent *event) {
    // Set before setClearButtonMode so the WhileEditing button appears; the delegate is told only
    // after QLineEdit has taken focus.
    m_editing = true;
    m_editingReason = event->reason();
    setClearButtonMode(m_clearMode);
    QLineEdit::focusInEvent(event);
    if (auto *d = m_delegate.get())
        d->textFieldDidBeginEditing(this);
}

void TextField::focusOutEvent(QFocusEvent *event) {
    m_editing = false;
    setClearButtonMode(m_clearMode);
    QLineEdit::focusOutEvent(event);
    if (auto *d = m_delegate.get())
        d->textFieldDidEndEditing(this);
}

void TextField::paintEvent(QPaintEvent *event) {
    if (!m_background.isNull()) {
        QPainter p(this);
        m_background.draw(&p, QRectF(rect()));
    }
    QLineEdit::paintEvent(event);
}

} // namespace platform::ui
