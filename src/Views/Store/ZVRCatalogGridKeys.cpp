#include "Views/Store/ZVRCatalogGridKeys.h"

#include "Logic/Store/ZVRSubCatalogModel.h"
#include "Platform/ui/KeyboardFocus.h"
#include "Views/Store/ZVRSubCatalogBookItemCell.h"

#include <QKeyEvent>

using namespace platform::ui;

ZVRCatalogGridKeys::ZVRCatalogGridKeys(TableView *table, qreal rowHeight,
                                       std::function<qsizetype()> bookCount,
                                       std::function<bool()> loadMore, QObject *parent)
    : QObject(parent), m_table(table), m_rowHeight(rowHeight), m_bookCount(std::move(bookCount)),
      m_loadMore(std::move(loadMore)) {
    // The keys of the tiles inside come by the table.
    if (m_table)
        m_table->installEventFilter(this);
}

bool ZVRCatalogGridKeys::eventFilter(QObject *watched, QEvent *event) {
    // The type first: a table being destroyed still sends events, and comparing it with the
    // guarded pointer casts it to a table it no longer is.
    if (event->type() == QEvent::KeyPress && watched == m_table) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (!(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
            keyPressed(k->key())) {
            k->accept();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

int ZVRCatalogGridKeys::rowsInSight() const {
    return m_table && m_rowHeight > 0 ? int(m_table->height() / m_rowHeight) : 1;
}

int ZVRCatalogGridKeys::bookWithKeyboard() const {
    if (!m_table)
        return -1;
    auto *tile = qobject_cast<ZVRSubCatalogBookItemView *>(KeyboardFocus::focusWidgetOf(m_table));
    if (!tile || !m_table->isAncestorOf(tile))
        return -1;
    for (QWidget *w = tile->parentWidget(); w && w != m_table; w = w->parentWidget()) {
        auto *cell = qobject_cast<ZVRSubCatalogBookItemCell *>(w);
        if (!cell)
            continue;
        const IndexPath ip = m_table->indexPathForCell(cell);
        for (int slot = 0; ip.isValid() && slot < ZVRCatalogGrid::kColumns; ++slot)
            if (cell->tile(slot) == tile)
                return ZVRCatalogGrid::bookIndex(m_bookCount(), ip.row, slot);
        return -1;
    }
    return -1;
}

bool ZVRCatalogGridKeys::keyPressed(int key) {
    const int book = bookWithKeyboard();
    if (book < 0)
        return false;
    const auto move = ZVRCatalogGrid::keyMove(key, book, m_bookCount(), rowsInSight());
    if (move.to < 0)
        return false;
    if (move.pastTheEnd && m_loadMore()) {
        // The keyboard goes on when the page is there.
        m_pageKey = key;
        m_pageKeyBook = book;
    }
    giveKeyboardTo(move.to);
    return true;
}

void ZVRCatalogGridKeys::giveKeyboardTo(int book) {
    if (!m_table || book < 0 || book >= m_bookCount())
        return;
    const IndexPath ip{0, book / ZVRCatalogGrid::kColumns};
    m_table->scrollToRowAtIndexPath(ip, ScrollPosition::None, false);
    auto *cell = qobject_cast<ZVRSubCatalogBookItemCell *>(m_table->cellForRowAtIndexPath(ip));
    if (auto *tile = cell ? cell->tile(book % ZVRCatalogGrid::kColumns) : nullptr)
        KeyboardFocus::giveByKeys(tile);
}

void ZVRCatalogGridKeys::pageEnded() {
    if (m_pageKeyBook < 0 || !m_table)
        return;
    const int key = m_pageKey, book = m_pageKeyBook;
    m_pageKeyBook = -1;
    // Unless the keys went elsewhere meanwhile: the rows came again with the page, the
    // keyboard goes where the key was going (a page that failed leaves it where it was).
    QWidget *now = KeyboardFocus::focusWidgetOf(m_table);
    if (now && KeyboardFocus::isTarget(now) && KeyboardFocus::reachable(now) &&
        !m_table->isAncestorOf(now))
        return;
    const auto move = ZVRCatalogGrid::keyMove(key, book, m_bookCount(), rowsInSight());
    giveKeyboardTo(move.to < 0 ? book : move.to);
}
