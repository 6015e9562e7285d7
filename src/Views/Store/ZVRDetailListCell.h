#pragma once

#include "Platform/ui/ImageView.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/TableView.h"

#include <memory>

class ZVRBook;

// The store's book row (120 points high), reused by the identifier "DetailListTableCell": the
// cover with its shadow, the Chinese and English titles, author, translator, readable editions
// and the price pair with the strike line. The book-list, topic and search screens fill it the
// same way (setBook).
class ZVRDetailListCell : public platform::ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr qreal kHeight = 120;
    static inline const QString kReuseIdentifier = QStringLiteral("DetailListTableCell");

    explicit ZVRDetailListCell(QWidget *parent = nullptr);

    // Fills the row from the book: texts as plain text, the cover by URL with "defaultCover.png"
    // while it loads.
    void setBook(const std::shared_ptr<ZVRBook> &book);
    std::shared_ptr<ZVRBook> book() const { return m_book; }

    platform::ui::ImageView *bookimageview() const { return m_cover; }
    platform::ui::Label *Ctitlename() const { return m_ctitle; }
    platform::ui::Label *Etitlename() const { return m_etitle; }
    platform::ui::Label *author() const { return m_author; }
    platform::ui::Label *translator() const { return m_translator; }
    platform::ui::Label *Readable() const { return m_readable; }
    platform::ui::Label *Nprice() const { return m_nprice; }
    platform::ui::Label *Oprice() const { return m_oprice; }
    platform::ui::View *blackline() const { return m_blackline; }

private:
    std::shared_ptr<ZVRBook> m_book;
    platform::ui::ImageView *m_cover = nullptr;
    platform::ui::Label *m_ctitle = nullptr;
    platform::ui::Label *m_etitle = nullptr;
    platform::ui::Label *m_author = nullptr;
    platform::ui::Label *m_translator = nullptr;
    platform::ui::Label *m_readable = nullptr;
    platform::ui::Label *m_nprice = nullptr;
    platform::ui::Label *m_oprice = nullptr;
    platform::ui::View *m_blackline = nullptr;
};
