#pragma once

#include "Platform/ui/LayerGuard.h"

#include "Platform/WeakDelegate.h"
#include "Platform/ui/Image.h"
#include "Platform/ui/ViewBase.h"

#include <QLineEdit>

namespace platform::ui {

class TextField;

// Every operation is optional.
class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField *tf) {
        Q_UNUSED(tf);
        return true;
    }
    virtual void textFieldDidBeginEditing(TextField *tf) { Q_UNUSED(tf); }
    virtual void textFieldDidEndEditing(TextField *tf) { Q_UNUSED(tf); }
    // The Return key; answering true lets the field act on it (it does nothing more itself).
    virtual bool textFieldShouldReturn(TextField *tf) {
        Q_UNUSED(tf);
        return true;
    }
    // Whether `replacement` may replace the text at [position, position + length).
    virtual bool shouldChangeCharactersInRange(TextField *tf, int position, int length,
                                               const QString &replacement) {
        Q_UNUSED(tf);
        Q_UNUSED(position);
        Q_UNUSED(length);
        Q_UNUSED(replacement);
        return true;
    }
};

// A one-line text field: placeholder, secure entry, clear button while editing, background
// picture, and the delegate's say over every change. Focus is the first responder.
class TextField : public ViewBase<QLineEdit> {
    Q_OBJECT
public:
    enum class ClearButtonMode { Never, WhileEditing, Always };

    explicit TextField(QWidget *parent = nullptr);
    explicit TextField(const QRectF &frame, QWidget *parent = nullptr);

    void setDelegate(TextFieldDelegate *d) { m_delegate = d; }
    TextFieldDelegate *delegate() const { return m_delegate.get(); }
    void setSecureTextEntry(bool secure);
    void setClearButtonMode(ClearButtonMode mode);
    void setTextColor(const QColor &color);
    void setBackgroundImage(const Image &image);
    void setBorderless(bool borderless);

    bool becomeFirstResponder();
    void resignFirstResponder();
    bool isFirstResponder() const { return hasFocus(); }
    // How the field took the keyboard for the editing under way, or last (Tab, a click, code).
    Qt::FocusReason editingReason() const { return m_editingReason; }

    // Types `text` as a user would (each change passes the delegate; "\n" is the Return key).
    void typeText(const QString &text);

signals:
    void editingChanged(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    bool allowInsert(const QString &text);
    WeakDelegate<TextFieldDelegate> m_delegate;
    Image m_background;
    ClearButtonMode m_clearMode = ClearButtonMode::Never;
    bool m_editing = false;
    Qt::FocusReason m_editingReason = Qt::OtherFocusReason;
};

} // namespace platform::ui
