#pragma once

#include "Platform/WeakDelegate.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/View.h"

#include <memory>

class ZVRBook;

class recommendbookDelegate {
public:
    virtual ~recommendbookDelegate() = default;
    virtual void SelectRecommendbook(int index) = 0;
    virtual void SelectNewBook(int index) = 0;
};

// One book of the home page's grids (85 × 165): the cover at (5, 20, 75, 100) with its shadow,
// the title, the author and the price pair, the full price struck through under a discount.
// A tap on the cover tells the delegate which tile of which section it was.
class ZVRSubRecommendImageview : public platform::ui::View {
    Q_OBJECT
public:
    explicit ZVRSubRecommendImageview(const QRectF &frame, QWidget *parent = nullptr);

    void setN(int n) { m_n = n; }
    int n() const { return m_n; }
    void setIndex(int index) { m_index = index; }
    int index() const { return m_index; }
    void setDelegate(recommendbookDelegate *d) { m_delegate = d; }
    // Fills the tile from the book (texts as plain text, the cover by URL).
    void setBook(const std::shared_ptr<ZVRBook> &book);
    std::shared_ptr<ZVRBook> book() const { return m_book; }

    platform::ui::ImageView *bookimageview() const { return m_cover; }
    platform::ui::Label *titlename() const { return m_title; }
    platform::ui::Label *author() const { return m_author; }
    platform::ui::Label *Oprice() const { return m_oprice; }
    platform::ui::Label *Nprice() const { return m_nprice; }
    platform::ui::View *blackline() const { return m_blackline; }

    // What a tap on the cover does.
    void tapped();

private:
    int m_n = 1;
    int m_index = 0;
    platform::WeakDelegate<recommendbookDelegate> m_delegate;
    std::shared_ptr<ZVRBook> m_book;
    platform::ui::ImageView *m_cover = nullptr;
    platform::ui::Label *m_title = nullptr;
    platform::ui::Label *m_author = nullptr;
    platform::ui::Label *m_oprice = nullptr;
    platform::ui::Label *m_nprice = nullptr;
    platform::ui::View *m_blackline = nullptr;
};
