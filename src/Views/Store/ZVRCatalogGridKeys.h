#pragma once

#include "Platform/ui/TableView.h"

#include <QObject>
#include <QPointer>

#include <functional>

// The keys of a category grid's tiles (ZVRCatalogGrid::keyMove), for the category's page and its
// results panel: with the keyboard on a tile, Up, Down, Page Up, Page Down, Home and End move it
// through the grid, scrolling its row into sight. A key going on from the last row asks for the
// next page (`loadMore`, as a pull past the end does); when that loading ends (pageEnded) the
// keyboard goes on where the key was going, unless the keys took it elsewhere meanwhile.
class ZVRCatalogGridKeys : public QObject {
    Q_OBJECT
public:
    ZVRCatalogGridKeys(platform::ui::TableView *table, qreal rowHeight,
                       std::function<qsizetype()> bookCount, std::function<bool()> loadMore,
                       QObject *parent);

    // The loading of a page ended (with its books or without).
    void pageEnded();
    // The book whose tile has the keyboard, or -1.
    int bookWithKeyboard() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool keyPressed(int key);
    void giveKeyboardTo(int book);
    int rowsInSight() const;

    QPointer<platform::ui::TableView> m_table;
    qreal m_rowHeight;
    std::function<qsizetype()> m_bookCount;
    std::function<bool()> m_loadMore;
    // A key that asked for the next page, and the book it was pressed on (-1: none).
    int m_pageKey = 0;
    int m_pageKeyBook = -1;
};
