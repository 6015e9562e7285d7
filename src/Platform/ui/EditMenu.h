#pragma once

#include "Platform/ui/LayerGuard.h"

#include <QList>
#include <QPalette>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>

class QMenu;

namespace platform::ui {

// The edit menu beside a selection, shown as a context menu above the target rectangle (below it
// when the window has no room above). Items run their action when chosen. Tests read the items
// and choose one with trigger().
class EditMenu {
public:
    struct Item {
        QString title;
        std::function<void()> action;
    };

    static EditMenu &shared();

    void setMenuItems(const QList<Item> &items) { m_items = items; }
    // What runs when the person closes the menu without choosing an item (Escape, a click
    // beside it); not when the program hides or replaces it.
    void setDismissAction(std::function<void()> action) { m_dismissed = std::move(action); }
    QList<Item> menuItems() const { return m_items; }
    QStringList titles() const;
    // The menu's colours (a default palette: the desktop's); kept until changed or reset.
    void setPalette(const QPalette &palette) { m_palette = palette; }
    QPalette palette() const { return m_palette; }
    // The rectangle (in `view`'s coordinates) the menu points at.
    void setTargetRect(const QRectF &rect, QWidget *view);
    void setMenuVisible(bool visible);
    bool isMenuVisible() const { return m_visible; }
    // Chooses the item titled `title` as a user would; false when the menu is not shown or has
    // no such item.
    bool trigger(const QString &title);
    void reset();

    // Where the menu's top-left corner goes for a menu of `size` (global coordinates).
    QPoint placeBeside(const QSize &size) const;

private:
    EditMenu() = default;
    QList<Item> m_items;
    std::function<void()> m_dismissed;
    QRectF m_rect;
    QPointer<QWidget> m_view;
    QPointer<QMenu> m_menu;
    QPalette m_palette;
    bool m_visible = false;
};

} // namespace platform::ui
