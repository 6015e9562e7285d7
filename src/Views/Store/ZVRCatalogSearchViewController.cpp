/*
 * Shows a category search's results as rows of book tiles. The table reloads when the model's
 * books change, and the footer is refreshed whenever page loading starts or stops. The model is
 * not owned and is held by a guarded pointer, so each method does nothing once it is gone. Until
 * viewDidLoad builds the table, reloads are skipped and footer updates reach a null table and
 * return. Drags past the end go to the model, which decides whether to load more; keys go through
 * ZVRCatalogGridKeys, which hears through pageEnded when a load ends.
 */
#include "Views/Store/ZVRCatalogSearchViewController.h"

#include "Logic/Store/ZVRSubCatalogModel.h"
#include "Platform/ui/View.h"
#include "Views/Store/ZVRCatalogFooter.h"
#include "Views/Store/ZVRCatalogGridKeys.h"
#include "Views/Store/ZVRSubCatalogBookItemCell.h"

using namespace platform::ui;

ZVRCatalogSearchViewController::ZVRCatalogSearchViewController(ZVRCatalogSearchModel *model,
                                                               QObject *parent)
    : ViewController(parent), m_model(model) {
    setObjectName(QStringLiteral("ZVRCatalogSearchViewController"));
    // With a null model, no signals are connected and every data-source method answers empty.
    if (!m_model)
        return;
    connect(m_model, &ZVRCatalogSearchModel::booksChanged, this, [this] {
        if (m_tableView)
            m_tableView->reloadData();
    });
    connect(m_model, &ZVRCatalogSearchModel::loadingMoreChanged, this, [this](bool loading) {
        updateFooter();
        // pageEnded is called only when loading stops, so a pending key moves the keyboard after
        // the new rows are in the table.
        if (!loading && m_gridKeys)
            m_gridKeys->pageEnded();
    });
    connect(m_model, &ZVRCatalogSearchModel::finishedSearch, this, [this] {
        if (auto *d = m_delegate.get())
            d->finishedSearch();
    });
}

void ZVRCatalogSearchViewController::viewDidLoad() {
    QWidget *v = view();
    const QRectF b = bounds(v);
    if (auto *plain = qobject_cast<View *>(v))
        plain->setBackgroundPattern(Image::named(QStringLiteral("recommendBg.png")));
    m_tableView = new TableView(b, v);
    m_tableView->setObjectName(QStringLiteral("searchTableView"));
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    m_tableView->setRowHeight(kRowHeight);
    m_tableView->setBackgroundColor(Qt::transparent);
    m_tableView->setSeparatorStyle(SeparatorStyle::None);
    m_tableView->setShowsVerticalScrollIndicator(false);
    m_tableView->setAllowsSelection(false);
    // The grid keys exist only with a model. Their callbacks check the guarded model again because
    // it may be destroyed before the panel.
    if (m_model)
        m_gridKeys = new ZVRCatalogGridKeys(
            m_tableView, kRowHeight, [this] { return m_model ? m_model->books().size() : 0; },
            [this] { return m_model && m_model->loadMoreByKeys(); }, this);
    onResize(v, this, [this, v] {
        if (m_tableView)
            setFrame(m_tableView, bounds(v));
    });
    // The first footer is drawn here because loadingMoreChanged may have fired before the table
    // existed.
    updateFooter();
}

void ZVRCatalogSearchViewController::doSearch(const QString &text, int catalogId) {
    if (m_model)
        m_model->doSearch(text, catalogId);
}

void ZVRCatalogSearchViewController::updateFooter() {
    if (m_model)
        ZVRCatalogFooter::update(m_tableView, m_model->isLoadingMore(), m_model->hasMore());
}

int ZVRCatalogSearchViewController::numberOfRowsInSection(TableView *, int) {
    // Books are grouped several to a row by ZVRCatalogGrid::rowCount, so the row count is derived
    // from the book count and not equal to it.
    return m_model ? ZVRCatalogGrid::rowCount(m_model->books().size()) : 0;
}

TableViewCell *ZVRCatalogSearchViewController::cellForRowAtIndexPath(TableView *tv,
                                                                     const IndexPath &ip) {
    auto *cell = qobject_cast<ZVRSubCatalogBookItemCell *>(
        tv->dequeueReusableCellWithIdentifier(ZVRSubCatalogBookItemCell::kReuseIdentifier));
    if (!cell)
        cell = new ZVRSubCatalogBookItemCell();
    // A reused cell is sized to the table's current width, which may have changed since the cell
    // was built.
    setFrame(cell, QRectF(0, 0, bounds(tv).width(), kRowHeight));
    if (m_model)
        cell->initTableViewCellContextWithBooks(m_model->books(), ip.row, this);
    return cell;
}

qreal ZVRCatalogSearchViewController::heightForRowAtIndexPath(TableView *, const IndexPath &) {
    return kRowHeight;
}

void ZVRCatalogSearchViewController::scrollViewDidEndDragging(ScrollView *sv, bool) {
    if (m_model)
        m_model->scrollViewDidEndDragging(sv->contentOffset().y(), sv->contentSize().height(),
                                          sv->height());
}

void ZVRCatalogSearchViewController::touchedImage(ZVRSubCatalogBookItemView *tile) {
    if (auto *d = m_delegate.get())
        d->goBookDetail(tile);
}
