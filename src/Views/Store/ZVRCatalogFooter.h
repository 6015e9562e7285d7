#pragma once

#include "Platform/ui/TableView.h"

// The footer of the category screens' paged tables: a spinner while a next page loads, the text
// "上拉显示更多" while more books are left, nothing otherwise.
namespace ZVRCatalogFooter {
void update(platform::ui::TableView *table, bool loadingMore, bool hasMore);
}
