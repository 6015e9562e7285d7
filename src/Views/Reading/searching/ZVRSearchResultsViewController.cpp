/*
 * Shows the in-book search hits as a table built entirely from ZVRSearchResultsModel: the row
 * count, each row's page label and its marked-up text come from the model, and a tap goes back to
 * it through choose(). The table is made in loadView, and both the model's resultsChanged signal
 * and setColors reload it once it exists. Each row's subviews are made once, when a new cell is
 * created, and are found again by tag. A reused cell therefore gets the current colours and text
 * on every call.
 */
#include "Views/Reading/searching/ZVRSearchResultsViewController.h"

#include "Logic/Reading/ZVRSearchResultsModel.h"
#include "Platform/ui/Font.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/Label.h"
#include "Views/Reading/searching/ZVRMarkupLabel.h"

using namespace platform::ui;

ZVRSearchResultsViewController::ZVRSearchResultsViewController(ZVRSearchResultsModel *model,
                                                               QObject *parent)
    : ViewController(parent), m_model(model) {
    // With no model the list simply stays empty: numberOfRowsInSection gives 0 and every row's
    // text is empty.
    if (m_model)
        connect(m_model, &ZVRSearchResultsModel::resultsChanged, this, [this] {
            // resultsChanged can arrive before the view is loaded; there is no table then, and its
            // first load reads the model anyway.
            if (m_table)
                m_table->reloadData();
        });
}

void ZVRSearchResultsViewController::loadView() {
    auto *table = new TableView(QRectF(0, 0, 320, 400));
    table->setObjectName(QStringLiteral("resultsTableView"));
    table->setBackgroundColor(Qt::transparent);
    table->setSeparatorStyle(SeparatorStyle::None);
    table->setRowHeight(44);
    table->setDataSource(this);
    table->setDelegate(this);
    m_table = table;
    setView(table);
}

void ZVRSearchResultsViewController::setColors(const ZVRReadingColors &colors) {
    m_colors = colors;
    if (m_table)
        m_table->reloadData();
}

TableView *ZVRSearchResultsViewController::resultsTableView() {
    // view() is called only so that loadView has run and m_table is set before it is returned.
    view();
    return m_table;
}

int ZVRSearchResultsViewController::numberOfRowsInSection(TableView *, int) {
    return m_model ? m_model->rowCount() : 0;
}

TableViewCell *ZVRSearchResultsViewController::cellForRowAtIndexPath(TableView *tv,
                                                                     const IndexPath &ip) {
    // One identifier serves every row, since all rows share the one layout built below.
    static const QString kId = QStringLiteral("Cell");
    TableViewCell *cell = tv->dequeueReusableCellWithIdentifier(kId);
    if (!cell) {
        cell = new TableViewCell(kId);
        cell->setBackgroundColor(Qt::transparent);
        cell->setSelectionStyle(CellSelectionStyle::Gray);
        QWidget *content = cell->contentView();
        auto *page = new Label(QRectF(14, 15, 60, 13), content);
        page->setTag(kPageLabelTag);
        page->setFont(Font::boldSystemFont(10));
        auto *cut = new ImageView(content);
        cut->setFrame(QRectF(78, 13, 1, 17));
        cut->setTag(kCutLineTag);
        auto *dots = new ImageView(content);
        dots->setFrame(QRectF(14, 39, 292, 3));
        dots->setTag(kDotLineTag);
        // The text ends where the dotted line does, 14 points from the screen's edge as the
        // row starts: wider, its last characters would run up to the edge.
        auto *text = new ZVRMarkupLabel(QRectF(104, 10, kTextWidth, 30), content);
        text->setTag(kTextLabelTag);
    }
    // A reused row takes the colours of the moment.
    QWidget *content = cell->contentView();
    // The tags set at creation find the subviews again; each lookup is cast and checked, so a
    // missing subview is skipped rather than used.
    if (auto *page = qobject_cast<Label *>(viewWithTag(content, kPageLabelTag))) {
        page->setTextColor(m_colors.pick(rgb(83, 71, 65), m_colors.text));
        page->setText(m_model ? m_model->pageLabel(ip.row) : QString());
    }
    if (auto *cut = qobject_cast<ImageView *>(viewWithTag(content, kCutLineTag)))
        cut->setImage(m_colors.picture(QStringLiteral("cut-line.png")));
    if (auto *dots = qobject_cast<ImageView *>(viewWithTag(content, kDotLineTag)))
        dots->setImage(m_colors.picture(QStringLiteral("dot-line.png")));
    if (auto *text = qobject_cast<ZVRMarkupLabel *>(viewWithTag(content, kTextLabelTag)))
        text->setMarkup(
            m_model
                ? m_model->rowMarkup(
                      ip.row, ZVRReadingColors::css(m_colors.pick(Qt::black, m_colors.text)),
                      m_colors.night ? ZVRReadingColors::css(m_colors.hit) : QStringLiteral("red"))
                : QString());
    return cell;
}

void ZVRSearchResultsViewController::didSelectRowAtIndexPath(TableView *tv, const IndexPath &ip) {
    // The row is deselected at once. What choosing a row leads to is decided by the model.
    tv->deselectRowAtIndexPath(ip);
    if (m_model)
        m_model->choose(ip.row);
}
