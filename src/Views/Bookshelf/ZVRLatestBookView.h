#pragma once

#include "Platform/WeakDelegate.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/View.h"
#include "Views/Bookshelf/ZVRLatestBookViewDelegate.h"

#include <memory>

class ZVRBook;

// One cover of the head row: the book's stored cover over the whole view (nothing when the
// file is missing). A tap tells the delegate; so do Space, Return and Enter once Tab reached it.
class ZVRLatestBookView : public platform::ui::View {
    Q_OBJECT
public:
    explicit ZVRLatestBookView(const QRectF &frame, QWidget *parent = nullptr);

    void setBook(const std::shared_ptr<ZVRBook> &book);
    std::shared_ptr<ZVRBook> book() const { return m_book; }
    void setDelegate(ZVRLatestBookViewDelegate *d) { m_delegate = d; }
    platform::ui::ImageView *coverView() const { return m_cover; }
    // What a tap does (also used by tests).
    void tapped();

protected:
    void layoutSubviews() override;

private:
    std::shared_ptr<ZVRBook> m_book;
    platform::WeakDelegate<ZVRLatestBookViewDelegate> m_delegate;
    platform::ui::ImageView *m_cover = nullptr;
};
