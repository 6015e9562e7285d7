#pragma once

#include <QtGlobal>

#include <memory>

class ZVRBook;

// The owner of the shelf's book items (the bookshelf screen): it deletes a book, learns of an
// edit mode entered by a long press and tells whether a book is selected for deletion.
class ZVRBookCoverViewDelegate {
public:
    virtual ~ZVRBookCoverViewDelegate() = default;
    // Deletes the book (after the item's confirmation).
    virtual void bookCoverViewWillRemove(const std::shared_ptr<ZVRBook> &book) = 0;
    virtual void bookCoverViewWillChangeEditeState(bool editeState) { Q_UNUSED(editeState); }
    // True when a book with this local id is selected for deletion.
    virtual bool isBookSelectedToDelete(qint64 bookId) {
        Q_UNUSED(bookId);
        return false;
    }
};
