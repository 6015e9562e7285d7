#pragma once

#include "Platform/ui/LayerGuard.h"

#include "Platform/ui/Button.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/View.h"

namespace platform::ui {

class SearchBar;

// Every operation is optional.
class SearchBarDelegate {
public:
    virtual ~SearchBarDelegate() = default;
    virtual bool searchBarShouldBeginEditing(SearchBar *sb) {
        Q_UNUSED(sb);
        return true;
    }
    virtual void searchBarTextDidBeginEditing(SearchBar *sb) { Q_UNUSED(sb); }
    virtual void searchBarTextDidEndEditing(SearchBar *sb) { Q_UNUSED(sb); }
    virtual void searchBarTextDidChange(SearchBar *sb, const QString &text) {
        Q_UNUSED(sb);
        Q_UNUSED(text);
    }
    virtual void searchBarSearchButtonClicked(SearchBar *sb) { Q_UNUSED(sb); }
    virtual void searchBarCancelButtonClicked(SearchBar *sb) { Q_UNUSED(sb); }
};

// A search field on a background with an optional cancel button at the right. The editing
// lasts while the keyboard stays in the bar: Tab from the field to the cancel button shown
// beside it ends no editing (the button stays); it ends when the keyboard leaves the bar, or
// with the button's press.
class SearchBar : public View, private TextFieldDelegate {
    Q_OBJECT
public:
    explicit SearchBar(QWidget *parent = nullptr);
    explicit SearchBar(const QRectF &frame, QWidget *parent = nullptr);

    void setDelegate(SearchBarDelegate *d) { m_delegate = d; }
    QString text() const { return m_field->text(); }
    void setText(const QString &text);
    void setPlaceholder(const QString &placeholder) { m_field->setPlaceholderText(placeholder); }
    TextField *textField() const { return m_field; }
    Button *cancelButton() const { return m_cancel; }
    void setShowsCancelButton(bool shows, bool animated = false);
    bool showsCancelButton() const { return m_showsCancel; }
    void setBackgroundImage(const Image &image);
    void resignFirstResponder() { m_field->resignFirstResponder(); }
    bool becomeFirstResponder() { return m_field->becomeFirstResponder(); }

protected:
    void layoutSubviews() override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool textFieldShouldBeginEditing(TextField *) override;
    void textFieldDidBeginEditing(TextField *) override;
    void textFieldDidEndEditing(TextField *) override;
    bool textFieldShouldReturn(TextField *) override;
    void endEditingOnCancel();
    TextField *m_field = nullptr;
    Button *m_cancel = nullptr;
    Image m_background;
    bool m_showsCancel = false;
    // The keyboard went from the field to the cancel button: the editing goes on there.
    bool m_editingOnCancel = false;
    WeakDelegate<SearchBarDelegate> m_delegate;
};

} // namespace platform::ui
