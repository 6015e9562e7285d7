#pragma once

#include "Platform/WeakDelegate.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/View.h"

#include <memory>

class ZVRBook;
class ZVRSubCatalogBookItemView;

class ZVRSubCatalogBookItemDelegate {
public:
    virtual ~ZVRSubCatalogBookItemDelegate() = default;
    // The tile's cover was tapped.
    virtual void touchedImage(ZVRSubCatalogBookItemView *tile) = 0;
};

// One book of a category's grid: the cover (kept at its 3:4 shape, centred over the title)
// with its shadow, the Chinese title below it, and a discount mark with its turned label at the
// cover's corner for a discounted book. A tap on the cover tells the delegate. Subviews follow
// the tile's size.
class ZVRSubCatalogBookItemView : public platform::ui::View {
    Q_OBJECT
public:
    explicit ZVRSubCatalogBookItemView(const QRectF &frame, QWidget *parent = nullptr);

    // Fills the tile from the book: the cover by URL with "defaultCover.png" while it loads, the
    // Chinese title as plain text (a single space when empty), the discount mark.
    void updateViewContext(const std::shared_ptr<ZVRBook> &book);
    std::shared_ptr<ZVRBook> book() const { return m_book; }
    void setDelegate(ZVRSubCatalogBookItemDelegate *d) { m_delegate = d; }
    ZVRSubCatalogBookItemDelegate *delegate() const { return m_delegate.get(); }

    platform::ui::ImageView *coverImageView() const { return m_cover; }
    platform::ui::Label *titleLabel() const { return m_title; }
    platform::ui::ImageView *discountImageView() const { return m_discountImage; }
    QWidget *discountLabel() const { return m_discountLabel; }

    // What a tap on the cover does.
    void tapped();

protected:
    void layoutSubviews() override;

private:
    std::shared_ptr<ZVRBook> m_book;
    platform::WeakDelegate<ZVRSubCatalogBookItemDelegate> m_delegate;
    platform::ui::ImageView *m_cover = nullptr;
    platform::ui::Label *m_title = nullptr;
    platform::ui::ImageView *m_discountImage = nullptr;
    QWidget *m_discountLabel = nullptr;
};
