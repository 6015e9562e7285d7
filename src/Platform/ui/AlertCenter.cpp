/*
 * Presents and dismisses modal alerts and action sheets built from plain views. present registers
 * the alert with the shared AlertCenter and lays a dimming AlertLayer over the host window.
 * Dismissal removes that layer, gives focus back and reports the chosen button in a fixed order.
 * AlertCenter tracks the visible alerts with guarded pointers and keeps a history of what was
 * shown. It can answer the topmost alert by index or title, and reset drops every alert without
 * any callbacks. AlertView and ActionSheet differ only in button order, layout and delegate.
 */
#include "Platform/ui/AlertCenter.h"

#include "Platform/ui/Animation.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Font.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/View.h"
#include "Platform/ui/Window.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace platform::ui {

namespace {
// The dimmed layer under an alert: takes every touch and, holding the keyboard focus, every key,
// so nothing below reacts (typing never reaches the text field behind an alert).
class AlertLayer : public View {
public:
    AlertLayer(QWidget *parent, std::function<void(int)> onKey)
        : View(parent), m_onKey(std::move(onKey)) {
        // Strong focus lets the layer hold the keyboard focus that buildWidget gives it.
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void mousePressEvent(QMouseEvent *e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent *e) override { e->accept(); }
    void keyPressEvent(QKeyEvent *e) override {
        e->accept();
        // Auto-repeats are swallowed, so holding Return or Escape answers the alert only once.
        if (m_onKey && !e->isAutoRepeat())
            m_onKey(e->key());
    }
    void keyReleaseEvent(QKeyEvent *e) override { e->accept(); }
    bool focusNextPrevChild(bool) override { return false; } // Tab stays on the alert

private:
    std::function<void(int)> m_onKey;
};
} // namespace

AlertBase::AlertBase(Kind kind, const QString &title, const QString &message, QObject *parent)
    : QObject(parent), m_kind(kind), m_title(title), m_message(message) {}

int AlertBase::addButtonWithTitle(const QString &title) {
    m_buttons.append(title);
    // Returns the new button's index, which is its position in the order buttons were added.
    return int(m_buttons.size()) - 1;
}

void AlertBase::present(QWidget *host) {
    // Presenting an alert that is already visible does nothing.
    if (m_visible)
        return;
    m_visible = true;
    // An alert without a QObject parent is deleted after it is dismissed; a parented one stays
    // with its parent.
    if (!parent())
        m_ownedByCenter = true;
    AlertCenter::shared().add(this);
    buildWidget(host ? host->window() : Window::overlayHost());
}

int AlertBase::buttonIndexForKey(int key) const {
    const int n = numberOfButtons();
    // Escape picks the cancel button, or the only button when there is just one. Return picks the
    // only button, or, on an alert with two buttons one of which is cancel, the other one. For
    // example, with cancel at 0 and "OK" at 1, Return gives 1. Other keys, and Return on larger
    // sheets, give -1.
    if (key == Qt::Key_Escape)
        return m_cancelIndex >= 0 ? m_cancelIndex : (n == 1 ? 0 : -1);
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (n == 1)
            return 0;
        if (m_kind == Kind::Alert && n == 2 && m_cancelIndex >= 0)
            return 1 - m_cancelIndex;
    }
    return -1;
}

void AlertBase::buildWidget(QWidget *host) {
    // Without a host nothing is drawn, but present has already marked the alert visible and
    // registered it, so AlertCenter can still answer it.
    if (!host)
        return;
    // The key callback checks a guarded pointer, so a key that arrives after the alert is
    // destroyed does nothing.
    QPointer<AlertBase> self(this);
    auto *layer = new AlertLayer(host, [self](int key) {
        if (!self)
            return;
        const int index = self->buttonIndexForKey(key);
        if (index >= 0)
            self->dismissWithClickedButtonIndex(index, true);
    });
    layer->setObjectName(m_kind == Kind::Alert ? QStringLiteral("alertView")
                                               : QStringLiteral("actionSheet"));
    layer->setBackgroundColor(QColor(0, 0, 0, 100));
    layer->setFrame(QRectF(0, 0, host->width(), host->height()));
    const qreal W = host->width();
    const qreal H = host->height();
    const bool sheet = m_kind == Kind::ActionSheet;
    const qreal boxW = sheet ? W : 270;
    // A palette of the host's (the reader's by night) colours the box, else its own look.
    const QPalette palette = AlertCenter::shared().palette();
    // A mask of 0 means the palette has no colour role set, as after reset, so the box, texts and
    // buttons use the built-in colours.
    const bool ownColours = palette.resolveMask() == 0;
    auto *box = new View(layer);
    box->setBackgroundColor(ownColours
                                ? (sheet ? rgb(235, 235, 235, 0.97) : rgb(250, 250, 250, 0.98))
                                : palette.color(QPalette::Base));
    box->setCornerRadius(sheet ? 0 : 10);
    // y is the running layout cursor. Each text adds its wrapped height plus 6, the buttons start
    // 8 lower, and the box ends 4 below the last button.
    qreal y = 14;
    const qreal textW = boxW - 32;
    auto addText = [&](const QString &text, const QFont &font, const QString &name) {
        if (text.isEmpty())
            return;
        auto *l = new Label(box);
        l->setObjectName(name);
        l->setFont(font);
        l->setNumberOfLines(0);
        l->setLineBreakMode(LineBreakMode::WordWrap);
        l->setTextAlignment(Qt::AlignHCenter);
        l->setText(text);
        if (!ownColours)
            l->setTextColor(palette.color(QPalette::WindowText));
        // The label's height is measured by wrapping the text at textW, the box width less 16
        // points on each side.
        const QSizeF s = Label::sizeWithFont(text, font, QSizeF(textW, 0));
        l->setFrame(QRectF(16, y, textW, s.height()));
        y += s.height() + 6;
    };
    addText(m_title, Font::boldSystemFont(sheet ? 13 : 17), QStringLiteral("alertTitle"));
    addText(m_message, Font::systemFont(sheet ? 13 : 14), QStringLiteral("alertMessage"));
    y += 8;
    const qreal bh = 44;
    // Only an alert with exactly two buttons puts them side by side, each 135 wide in the 270-wide
    // box; every other case stacks full-width 44-point rows.
    const bool row = !sheet && m_buttons.size() == 2;
    for (int i = 0; i < m_buttons.size(); ++i) {
        auto *b = new Button(box);
        b->setObjectName(QStringLiteral("alertButton%1").arg(i));
        b->setTitle(m_buttons.at(i));
        // The cancel button's title is bold.
        b->setTitleFont(i == m_cancelIndex ? Font::boldSystemFont(16) : Font::systemFont(16));
        const QColor title = ownColours ? rgb(0, 122, 255) : palette.color(QPalette::ButtonText);
        b->setTitleColor(title);
        QColor pressed = title;
        pressed.setAlphaF(0.4f);
        b->setTitleColor(pressed, StateHighlighted);
        b->setBackgroundColor(QColor(255, 255, 255, 0));
        if (row)
            b->setFrame(QRectF(i * boxW / 2, y, boxW / 2, bh));
        else
            b->setFrame(QRectF(0, y + i * bh, boxW, bh));
        QPointer<AlertBase> self(this);
        // The connection's context is the button itself, so the connection goes when the layer and
        // its buttons are deleted.
        QObject::connect(b, &Button::touchUpInside, b, [self, i]() {
            if (self)
                self->dismissWithClickedButtonIndex(i, true);
        });
    }
    y += row ? bh : bh * m_buttons.size();
    // For an alert with a title of height 20, no message and two buttons: 14 + 26 + 8 + 44 + 4 =
    // 96.
    const qreal boxH = y + 4;
    // A sheet spans the bottom edge; an alert is centred but never placed less than 20 from the
    // top.
    if (sheet)
        box->setFrame(QRectF(0, H - boxH, boxW, boxH));
    else
        box->setFrame(QRectF((W - boxW) / 2, qMax<qreal>(20, (H - boxH) / 2), boxW, boxH));
    layer->raise();
    layer->show();
    // Remembers the focused widget so dismissal can hand focus back to it.
    m_focusBefore = host->window()->focusWidget();
    layer->setFocus(Qt::OtherFocusReason);
    m_widget = layer;
}

void AlertBase::dismissWithClickedButtonIndex(int index, bool animated) {
    Q_UNUSED(animated);
    // A second dismissal does nothing, so a click and a key in quick succession report only once.
    if (!m_visible)
        return;
    m_visible = false;
    if (m_widget) {
        // Focus is tested before hide, because hiding the layer moves the focus away from it.
        const bool hadFocus = m_widget->hasFocus() || m_widget->window()->focusWidget() == m_widget;
        m_widget->hide();
        m_widget->deleteLater();
        if (hadFocus && m_focusBefore && m_focusBefore->isVisible())
            m_focusBefore->setFocus(Qt::OtherFocusReason);
    }
    // The alert leaves the center before any callback runs, so a handler that looks at or presents
    // alerts no longer sees this one.
    AlertCenter::shared().remove(this);
    // A handler may delete the alert. Every later step checks the guarded pointer, in this order:
    // delegate clicked, the clicked signal, onClicked, delegate dismissed, then deletion of a
    // center-owned alert.
    QPointer<AlertBase> self(this);
    notifyClicked(index);
    if (self)
        emit clicked(index);
    if (self && onClicked)
        onClicked(index);
    if (self)
        notifyDismissed(index);
    if (self && m_ownedByCenter)
        deleteLater();
}

AlertView::AlertView(const QString &title, const QString &message, AlertViewDelegate *delegate,
                     const QString &cancelButtonTitle, const QStringList &otherButtonTitles,
                     QObject *parent)
    : AlertBase(Kind::Alert, title, message, parent), m_delegate(delegate) {
    // The cancel button, when given, is index 0 and the others follow it.
    if (!cancelButtonTitle.isEmpty())
        m_cancelIndex = addButtonWithTitle(cancelButtonTitle);
    for (const QString &t : otherButtonTitles)
        addButtonWithTitle(t);
}

void AlertView::show() {
    present(nullptr);
}

void AlertView::notifyClicked(int index) {
    if (auto *d = m_delegate.get())
        d->alertViewClickedButtonAtIndex(this, index);
}

void AlertView::notifyDismissed(int index) {
    if (auto *d = m_delegate.get())
        d->alertViewDidDismissWithButtonIndex(this, index);
}

ActionSheet::ActionSheet(const QString &title, ActionSheetDelegate *delegate,
                         const QString &cancelButtonTitle, const QString &destructiveButtonTitle,
                         const QStringList &otherButtonTitles, QObject *parent)
    : AlertBase(Kind::ActionSheet, title, QString(), parent), m_delegate(delegate) {
    // A sheet orders the destructive button first, then the others, and cancel last; for example
    // "Delete", "Share" and "Cancel" get indices 0, 1 and 2.
    if (!destructiveButtonTitle.isEmpty())
        m_destructiveIndex = addButtonWithTitle(destructiveButtonTitle);
    for (const QString &t : otherButtonTitles)
        addButtonWithTitle(t);
    if (!cancelButtonTitle.isEmpty())
        m_cancelIndex = addButtonWithTitle(cancelButtonTitle);
}

void ActionSheet::showInView(QWidget *view) {
    present(view);
}

void ActionSheet::notifyClicked(int index) {
    if (auto *d = m_delegate.get())
        d->actionSheetClickedButtonAtIndex(this, index);
}

void ActionSheet::notifyDismissed(int index) {
    if (auto *d = m_delegate.get())
        d->actionSheetDidDismissWithButtonIndex(this, index);
}

AlertCenter &AlertCenter::shared() {
    // A function-local static, created on first use and shared by every alert.
    static AlertCenter center;
    return center;
}

void AlertCenter::add(AlertBase *a) {
    m_alerts.append(a);
    // The history keeps each presentation's kind, texts, buttons and tag, even after the alert is
    // dismissed or deleted; only reset clears it.
    m_history.append(Record{a->kind(), a->title(), a->message(), a->buttonTitles(), a->tag()});
}

void AlertCenter::remove(AlertBase *a) {
    m_alerts.removeAll(QPointer<AlertBase>(a));
}

QList<AlertBase *> AlertCenter::visibleAlerts() const {
    QList<AlertBase *> out;
    // Guarded pointers to deleted alerts read as null and are skipped.
    for (const auto &a : m_alerts)
        if (a)
            out.append(a);
    return out;
}

AlertBase *AlertCenter::topAlert() const {
    const auto list = visibleAlerts();
    // The topmost alert is the most recently presented one still alive.
    return list.isEmpty() ? nullptr : list.last();
}

bool AlertCenter::answer(int index) {
    AlertBase *a = topAlert();
    // An index outside the top alert's buttons, or no alert at all, gives false and changes
    // nothing.
    if (!a || index < 0 || index >= a->numberOfButtons())
        return false;
    a->dismissWithClickedButtonIndex(index, false);
    return true;
}

bool AlertCenter::answer(const QString &buttonTitle) {
    AlertBase *a = topAlert();
    if (!a)
        return false;
    // The first button with that exact title is chosen.
    const int index = a->buttonTitles().indexOf(buttonTitle);
    if (index < 0)
        return false;
    a->dismissWithClickedButtonIndex(index, false);
    return true;
}

// Clears the palette back to the built-in colours. Every visible alert is marked hidden and its
// layer deleted, with no delegate, signal or onClicked callback. Center-owned alerts are deleted,
// while parented ones survive and can be presented again.
void AlertCenter::reset() {
    m_palette = QPalette();
    const auto list = visibleAlerts();
    m_alerts.clear();
    for (AlertBase *a : list) {
        a->m_visible = false;
        if (a->m_widget)
            a->m_widget->deleteLater();
        if (a->m_ownedByCenter)
            a->deleteLater();
    }
    m_history.clear();
}

} // namespace platform::ui
