#include "Platform/ui/EditMenu.h"

#include <QAction>
#include <QMenu>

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
        QMenu *old = m_menu;
        m_menu = nullptr;
        old->hide();
        old->deleteLater();
    }
    m_visible = visible && !m_items.isEmpty();
    if (!m_visible)
        return;
    auto *menu = new QMenu(m_view ? m_view->window() : nullptr);
    menu->setObjectName(QStringLiteral("editMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose, false);
    for (const Item &item : m_items) {
        QAction *a = menu->addAction(item.title);
        auto action = item.action;
        QObject::connect(a, &QAction::triggered, menu, [this, action]() {
            m_visible = false;
            if (action)
                action();
        });
    }
    QObject::connect(menu, &QMenu::aboutToHide, menu, [this, menu]() {
        if (m_menu == menu)
            m_visible = false;
    });
    m_menu = menu;
    QPoint at;
    if (m_view)
        at = m_view->mapToGlobal(QPointF(m_rect.center().x(), m_rect.top()).toPoint());
    menu->popup(at);
}

bool EditMenu::trigger(const QString &title) {
    if (!m_visible)
        return false;
    for (const Item &item : m_items) {
        if (item.title == title) {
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
    m_view = nullptr;
}

} // namespace platform::ui
