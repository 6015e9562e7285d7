/*
 * Wraps a multi-line QPlainTextEdit so that typed keys, Return, input-method commits, typeText()
 * and inserted mime data ask the delegate through allow() before the text changes. allow() reports
 * the selection, or the cursor with extraLength, as the range being replaced. Every textChanged is
 * passed on as textViewDidChange, and focus changes become the delegate's begin and end editing
 * calls.
 */
#include "Platform/ui/TextView.h"

#include "Platform/ui/Font.h"
#include "Platform/ui/Keyboard.h"
#include "Platform/ui/KeyboardFocus.h"
#include "Platform/ui/View.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>

namespace platform::ui {

TextView::TextView(QWidget *parent) : ViewBase<QPlainTextEdit>(parent) {
    Keyboard::install();
    setFont(Font::systemFont(14));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab and Shift+Tab go on to the next control, as in every other field; a tab character is
    // never typed.
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this]() {
        if (auto *d = m_delegate.get())
            d->textViewDidChange(this);
    });
    showWithParent(this);
}

TextView::TextView(const QRectF &frame, QWidget *parent) : TextView(parent) {
    setFrame(frame);
}

void TextView::setTextColor(const QColor &color) {
    QPalette pal = palette();
    pal.setColor(QPalette::Text, color);
    setPalette(pal);
}

bool TextView::becomeFirstResponder() {
    setFocus(Qt::OtherFocusReason);
    return true;
}

void TextView::resignFirstResponder() {
    // Also in a window the window system has not activated, which keeps its focus widget.
    if (KeyboardFocus::hasKeyboard(this))
        clearFocus();
}

// With a selection from 2 to 5, typing "x" asks (2, 3, "x"); without one it asks (cursor,
// extraLength, "x").
bool TextView::allow(const QString &replacement, int extraLength) {
    auto *d = m_delegate.get();
    if (!d)
        return true;
    const QTextCursor c = textCursor();
    int pos = c.position(), len = extraLength;
    if (c.hasSelection()) {
        pos = c.selectionStart();
        len = c.selectionEnd() - c.selectionStart();
    }
    return d->shouldChangeTextInRange(this, pos, len, replacement);
}

void TextView::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (!allow(QStringLiteral("\n")))
            return;
    } else if (!event->text().isEmpty() && event->text().at(0).isPrint() && !allow(event->text())) {
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TextView::inputMethodEvent(QInputMethodEvent *event) {
    if (!event->commitString().isEmpty() && !allow(event->commitString()))
        return;
    QPlainTextEdit::inputMethodEvent(event);
}

void TextView::typeText(const QString &text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is sent as one two-unit string, so the delegate sees the whole
        // character. In that case i moves one extra step; an unpaired surrogate goes alone.
        const qsizetype n =
            (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                ? 2
                : 1;
        const QString s = text.mid(i, n);
        i += n - 1;
        if (!allow(s))
            continue;
        insertPlainText(s);
    }
}

void TextView::insertFromMimeData(const QMimeData *source) {
    // Covers paste and drop. A source with no text inserts nothing, and a veto drops the whole
    // text.
    if (!source || !source->hasText() || !allow(source->text()))
        return;
    QPlainTextEdit::insertFromMimeData(source);
}

void TextView::focusInEvent(QFocusEvent *event) {
    // The delegate is told only after QPlainTextEdit has handled the focus change.
    QPlainTextEdit::focusInEvent(event);
    if (auto *d = m_delegate.get())
        d->textViewDidBeginEditing(this);
}

void TextView::focusOutEvent(QFocusEvent *event) {
    QPlainTextEdit::focusOutEvent(event);
    if (auto *d = m_delegate.get())
        d->textViewDidEndEditing(this);
}

} // namespace platform::ui
