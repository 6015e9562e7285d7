/*
 * Holds the single edit menu's items and target and builds a QMenu from them on demand.
 * setMenuVisible() throws away any menu on screen before building a new one, so at most one
 * exists. The zvrChosen property and the m_menu check tell a person's dismissal apart from a
 * choice or a replacement by the program.
 */
#include "Platform/ui/EditMenu.h"

#include <QAction>
#include <QMenu>
#include <QTimer>

namespace platform::ui {

EditMenu &EditMenu::shared() {
    static EditMenu menu;
    return menu;
}

QStringList EditMenu::titles() const {
    QStringList out;
    for (const Item &i : m_items)
        out << i.title;
    return out;
}

void EditMenu::setTargetRect(const QRectF &rect, QWidget *view) {
    m_rect = rect;
    m_view = view;
}

void EditMenu::setMenuVisible(bool visible) {
    if (m_menu) {
        // m_menu is cleared before hide() so the old menu's aboutToHide handler sees itself
        // replaced and reports no dismissal.
        QMenu *old = m_menu;
        m_menu = nullptr;
        old->hide();
        old->deleteLater();
    }
    // With no items the menu stays hidden and isMenuVisible() is false.
    m_visible = visible && !m_items.isEmpty();
    if (!m_visible)
        return;
    auto *menu = new QMenu(m_view ? m_view->window() : nullptr);
    menu->setObjectName(QStringLiteral("editMenu"));
    menu->setPalette(m_palette);
    menu->setAttribute(Qt::WA_DeleteOnClose, false);
    for (const Item &item : m_items) {
        QAction *a = menu->addAction(item.title);
        auto action = item.action;
        QObject::connect(a, &QAction::triggered, menu, [this, menu, action]() {
            menu->setProperty("zvrChosen", true);
            m_visible = false;
            if (action)
                action();
        });
    }
    QObject::connect(menu, &QMenu::aboutToHide, menu, [this, menu]() {
        if (m_menu != menu)
            return; // hidden or replaced by the program
        m_visible = false;
        // An item chosen is reported after the menu hides: look once that has happened.
        QTimer::singleShot(0, menu, [menu, dismissed = m_dismissed]() {
            if (!menu->property("zvrChosen").toBool() && dismissed)
                dismissed();
        });
    });
    m_menu = menu;
    menu->popup(placeBeside(menu->sizeHint()));
}

QPoint EditMenu::placeBeside(const QSize &size) const {
    if (!m_view)
        return {};
    // Above the target when the window has room there, else below it; centred on it and kept
    // inside the window, so that the menu never covers what it is about.
    const QRect target(m_view->mapToGlobal(m_rect.topLeft().toPoint()),
                       m_rect.size().toSize().expandedTo(QSize(1, 1)));
    const QWidget *window = m_view->window();
    const QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
    constexpr int gap = 4;
    // Example: target top 200 and a 100-high menu give y 96; with the window top at 150 that does
    // not fit, so a 20-high target puts it at its bottom 219 plus 4, which is 223.
    int y = target.top() - gap - size.height();
    if (y < area.top())
        y = target.bottom() + gap;
    if (y + size.height() > area.bottom())
        y = qMax(area.top(), area.bottom() - size.height());
    int x = target.center().x() - size.width() / 2;
    // The upper bound never falls below the left edge, so a menu wider than the window is pinned
    // to its left.
    x = qBound(area.left(), x, qMax(area.left(), area.right() - size.width()));
    return QPoint(x, y);
}

bool EditMenu::trigger(const QString &title) {
    if (!m_visible)
        return false;
    for (const Item &item : m_items) {
        if (item.title == title) {
            // Hiding first clears m_menu, so the dismiss action never runs for a chosen item.
            setMenuVisible(false);
            if (item.action)
                item.action();
            return true;
        }
    }
    return false;
}

void EditMenu::reset() {
    setMenuVisible(false);
    m_items.clear();
    m_dismissed = nullptr;
    m_view = nullptr;
    m_palette = QPalette();
}

} // namespace platform::ui
