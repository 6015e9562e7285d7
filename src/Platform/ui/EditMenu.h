#pragma once

#include "Platform/ui/LayerGuard.h"

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>

class QMenu;

namespace platform::ui {

// The edit menu above a selection, shown as a context menu at the target rectangle. Items run
// their action when chosen. Tests read the items and choose one with trigger().
class EditMenu {
public:
    struct Item {
        QString title;
        std::function<void()> action;
    };

    static EditMenu &shared();

    void setMenuItems(const QList<Item> &items) { m_items = items; }
    QList<Item> menuItems() const { return m_items; }
    QStringList titles() const;
    // The rectangle (in `view`'s coordinates) the menu points at.
    void setTargetRect(const QRectF &rect, QWidget *view);
    void setMenuVisible(bool visible);
    bool isMenuVisible() const { return m_visible; }
    // Chooses the item titled `title` as a user would; false when the menu is not shown or has
    // no such item.
    bool trigger(const QString &title);
    void reset();

private:
    EditMenu() = default;
    QList<Item> m_items;
    QRectF m_rect;
    QPointer<QWidget> m_view;
    QPointer<QMenu> m_menu;
    bool m_visible = false;
};

} // namespace platform::ui
