#pragma once

#include "Platform/ui/LayerGuard.h"

#include "Platform/WeakDelegate.h"
#include "Platform/ui/ViewBase.h"

#include <QPlainTextEdit>

namespace platform::ui {

class TextView;

// Every operation is optional.
class TextViewDelegate {
public:
    virtual ~TextViewDelegate() = default;
    virtual void textViewDidBeginEditing(TextView *tv) { Q_UNUSED(tv); }
    virtual void textViewDidEndEditing(TextView *tv) { Q_UNUSED(tv); }
    virtual void textViewDidChange(TextView *tv) { Q_UNUSED(tv); }
    // Whether `replacement` may replace [position, position + length) ("\n" for Return).
    virtual bool shouldChangeTextInRange(TextView *tv, int position, int length,
                                         const QString &replacement) {
        Q_UNUSED(tv);
        Q_UNUSED(position);
        Q_UNUSED(length);
        Q_UNUSED(replacement);
        return true;
    }
};

// Plain multi-line text entry (notes, reviews, posts). Markup is text; nothing is interpreted.
// Tab and Shift+Tab move the keyboard on to the next (previous) control.
class TextView : public ViewBase<QPlainTextEdit> {
    Q_OBJECT
public:
    explicit TextView(QWidget *parent = nullptr);
    explicit TextView(const QRectF &frame, QWidget *parent = nullptr);

    void setDelegate(TextViewDelegate *d) { m_delegate = d; }
    QString text() const { return toPlainText(); }
    void setText(const QString &text) { setPlainText(text); }
    void setTextColor(const QColor &color);
    void setEditable(bool editable) { setReadOnly(!editable); }
    bool becomeFirstResponder();
    void resignFirstResponder();
    bool isFirstResponder() const { return hasFocus(); }
    // Types `text` as a user would, each character (a surrogate pair as one) passing the
    // delegate.
    void typeText(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // Pasted and dropped text passes the delegate too.
    void insertFromMimeData(const QMimeData *source) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool allow(const QString &replacement, int extraLength = 0);
    WeakDelegate<TextViewDelegate> m_delegate;
};

} // namespace platform::ui
