#pragma once
// A one-line label of a book row in the store's lists: named, in its font and colour, cut at its
// end when the text is longer than the row.
#include "Platform/ui/Label.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

inline platform::ui::Label *storeRowLabel(const QRectF &frame, QWidget *parent, const QString &name,
                                          const QFont &font, const QColor &color) {
    auto *l = new platform::ui::Label(frame, parent);
    l->setObjectName(name);
    l->setFont(font);
    l->setTextColor(color);
    l->setLineBreakMode(platform::ui::LineBreakMode::TruncateTail);
    return l;
}
