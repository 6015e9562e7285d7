#pragma once

#include "Platform/ui/View.h"

#include <QPointer>

namespace platform::ui {
class Label;
class ImageView;
} // namespace platform::ui

// One row of the bookmark list (268 x 60): the excerpt, the date, a page number and a line.
class ZVRBookmarkCellView : public platform::ui::View {
    Q_OBJECT
public:
    explicit ZVRBookmarkCellView(const QRectF &frame, QWidget *parent = nullptr);

    QPointer<platform::ui::Label> contentLabel;
    QPointer<platform::ui::Label> dateLabel;
    QPointer<platform::ui::Label> pageNumber;
    QPointer<platform::ui::ImageView> bookMarkLine;

protected:
    void layoutSubviews() override;
};
