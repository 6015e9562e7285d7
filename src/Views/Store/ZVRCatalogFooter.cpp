/*
 * Replaces a table's footer on each call. While a next page loads, it shows a 40-point view with a
 * running gray spinner. Otherwise, if more books remain, it shows a centered 12-point "上拉显示更多"
 * label, and if none remain it shows no footer at all.
 */
#include "Views/Store/ZVRCatalogFooter.h"

#include "Platform/ui/ActivityIndicatorView.h"
#include "Platform/ui/Font.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/View.h"

using namespace platform::ui;

void ZVRCatalogFooter::update(TableView *table, bool loadingMore, bool hasMore) {
    if (!table)
        return;
    // The footer spans the table's width as it is now, and each call builds a fresh view that
    // takes the place of the one set before.
    const qreal width = bounds(table).width();
    if (loadingMore) {
        auto *footer = new View(QRectF(0, 0, width, 40));
        footer->setObjectName(QStringLiteral("loadingFooter"));
        auto *spinner = new ActivityIndicatorView(ActivityIndicatorView::Style::Gray, footer);
        spinner->setObjectName(QStringLiteral("loadMoreIndicator"));
        // The spinner sits at a fixed x of 75 rather than being centered in the width.
        setFrame(spinner, QRectF(75, 10, 20, 20));
        spinner->startAnimating();
        table->setTableFooterView(footer);
        return;
    }
    // The footer is cleared before the check, so a table with nothing left to load ends up with no
    // footer.
    table->setTableFooterView(nullptr);
    if (!hasMore)
        return;
    auto *footer = new View(QRectF(0, 0, width, 40));
    footer->setObjectName(QStringLiteral("moreFooter"));
    auto *label = new Label(QRectF(0, 0, width, 40), footer);
    label->setObjectName(QStringLiteral("moreLabel"));
    label->setText(QStringLiteral("上拉显示更多"));
    label->setFont(Font::fontWithName(QStringLiteral("HelveticaNeue"), 12));
    label->setTextAlignment(Qt::AlignHCenter);
    table->setTableFooterView(footer);
}
