/*
 * Builds a search bar from a TextField and a hidden cancel Button, and turns the field's delegate
 * callbacks and signals into SearchBarDelegate calls. When the field loses the keyboard to the
 * shown cancel button, m_editingOnCancel is set and no end is reported. Going back to the field
 * clears the flag quietly. Pressing the button, or the button losing focus to somewhere outside
 * the bar, runs endEditingOnCancel, which reports the end once. Layout puts the field at the left
 * with a 52-point slot for the button at the right, and painting draws a rounded ground behind the
 * field.
 */
#include "Platform/ui/SearchBar.h"

#include "Platform/ui/Font.h"
#include "Platform/ui/KeyboardFocus.h"

#include <QPainter>
#include <QPainterPath>

namespace platform::ui {

SearchBar::SearchBar(QWidget *parent) : View(parent) {
    setObjectName(QStringLiteral("searchBar"));
    setBackgroundColor(rgb(201, 201, 206));
    m_field = new TextField(this);
    m_field->setObjectName(QStringLiteral("searchField"));
    m_field->setPlaceholderText(QStringLiteral("搜索"));
    m_field->setClearButtonMode(TextField::ClearButtonMode::WhileEditing);
    // The bar is the field's delegate through its private TextFieldDelegate base, so begin, end
    // and return reach the overrides below.
    m_field->setDelegate(this);
    // Every text change is forwarded; when the delegate is gone, get() yields null and nothing is
    // called.
    connect(m_field, &TextField::editingChanged, this, [this](const QString &t) {
        if (auto *d = m_delegate.get())
            d->searchBarTextDidChange(this, t);
    });
    m_cancel = new Button(this);
    m_cancel->setObjectName(QStringLiteral("searchCancelButton"));
    m_cancel->setTitle(QStringLiteral("取消"));
    m_cancel->setTitleColor(rgb(77, 77, 77));
    m_cancel->setTitleFont(Font::systemFont(12));
    m_cancel->hide();
    connect(m_cancel, &Button::touchUpInside, this, [this]() {
        if (auto *d = m_delegate.get())
            d->searchBarCancelButtonClicked(this);
        // Runs after the delegate's cancel hook, so the end of editing is reported after the
        // cancel, and only if editing had moved to the button.
        endEditingOnCancel();
    });
    // Watching the button's FocusOut shows when the keyboard leaves the button, which the field's
    // delegate never hears.
    m_cancel->installEventFilter(this);
}

bool SearchBar::eventFilter(QObject *watched, QEvent *event) {
    // The keyboard left the cancel button for somewhere outside the bar.
    if (watched == m_cancel && event->type() == QEvent::FocusOut &&
        !KeyboardFocus::hasKeyboard(m_field))
        endEditingOnCancel();
    return View::eventFilter(watched, event);
}

void SearchBar::endEditingOnCancel() {
    // The flag makes the end reported once, though both the button press and the later focus-out
    // can reach here.
    if (!m_editingOnCancel)
        return;
    m_editingOnCancel = false;
    if (auto *d = m_delegate.get())
        d->searchBarTextDidEndEditing(this);
}

SearchBar::SearchBar(const QRectF &frame, QWidget *parent) : SearchBar(parent) {
    setFrame(frame);
}

void SearchBar::setText(const QString &text) {
    m_field->setText(text);
}

void SearchBar::setShowsCancelButton(bool shows, bool animated) {
    Q_UNUSED(animated);
    m_showsCancel = shows;
    m_cancel->setVisible(shows);
    // Lays out at once so the field narrows or widens by the button's 52-point slot.
    layoutSubviews();
}

void SearchBar::setBackgroundImage(const Image &image) {
    m_background = image;
    update();
}

void SearchBar::layoutSubviews() {
    const qreal w = width(), h = height();
    // Example: a 320×44 bar with the button shown puts the field at x 8, y 8, width 320−16−52 =
    // 252, height 28, and the button at x 264, y 7, 52×30.
    const qreal cancelW = m_showsCancel ? 52 : 0;
    m_field->ViewBase<QLineEdit>::setFrame(QRectF(8, (h - 28) / 2, w - 16 - cancelW, 28));
    m_cancel->setFrame(QRectF(w - cancelW - 4, (h - 30) / 2, 52, 30));
}

void SearchBar::paintEvent(QPaintEvent *event) {
    if (m_background.isNull()) {
        View::paintEvent(event);
    } else {
        QPainter p(this);
        m_background.draw(&p, QRectF(rect()));
    }
    // The ground is painted over the background in both branches; it reaches 4 points left of the
    // field and has 6-point corners.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const QRectF f = m_field->geometry();
    path.addRoundedRect(f.adjusted(-4, 0, 0, 0), 6, 6);
    // The field's ground: the palette's base (white unless the screen sets other colours).
    p.fillPath(path, palette().color(QPalette::Base));
}

bool SearchBar::textFieldShouldBeginEditing(TextField *) {
    auto *d = m_delegate.get();
    // With no delegate, editing may always begin.
    return !d || d->searchBarShouldBeginEditing(this);
}

void SearchBar::textFieldDidBeginEditing(TextField *) {
    if (m_editingOnCancel) {
        // Back from the cancel button: the editing never ended.
        m_editingOnCancel = false;
        return;
    }
    if (auto *d = m_delegate.get())
        d->searchBarTextDidBeginEditing(this);
}

void SearchBar::textFieldDidEndEditing(TextField *) {
    // Losing the keyboard to the shown cancel button keeps the editing alive: only the flag is
    // set, and the end waits for endEditingOnCancel.
    if (m_cancel->isVisible() && KeyboardFocus::hasKeyboard(m_cancel)) {
        m_editingOnCancel = true;
        return;
    }
    if (auto *d = m_delegate.get())
        d->searchBarTextDidEndEditing(this);
}

bool SearchBar::textFieldShouldReturn(TextField *) {
    if (auto *d = m_delegate.get())
        d->searchBarSearchButtonClicked(this);
    return true;
}

} // namespace platform::ui
