/*
 * Shows one book's stored cover across the whole view and reports taps to a weakly held delegate,
 * together with the book. The tap recogniser and keyboard activation both lead to tapped(), and
 * layoutSubviews keeps the cover the same size as the bounds.
 */
#include "Views/Bookshelf/ZVRLatestBookView.h"

#include "Models/ZVRBook.h"
#include "Platform/ui/GestureRecognizer.h"
#include "Platform/ui/KeyboardFocus.h"
#include "Utils/ZVRFileManager.h"

using namespace platform::ui;

ZVRLatestBookView::ZVRLatestBookView(const QRectF &frame, QWidget *parent) : View(frame, parent) {
    setObjectName(QStringLiteral("ZVRLatestBookView"));
    m_cover = new ImageView(this);
    m_cover->setFrame(bounds());
    // The cover ignores input, so taps reach the view itself, where the recogniser is attached.
    m_cover->setUserInteractionEnabled(false);
    new TapGestureRecognizer(this, [this](GestureRecognizer *) { tapped(); });
    KeyboardFocus::makeTarget(this, [this] { tapped(); });
}

void ZVRLatestBookView::setBook(const std::shared_ptr<ZVRBook> &book) {
    m_book = book;
    if (!book) {
        m_cover->setImage(Image());
        return;
    }
    const QString path = ZVRFileManager::getBookCoverFilePath(
        book->bookId, QStringLiteral("%1Image").arg(book->bookId));
    m_cover->setImage(Image::fromFile(path));
}

void ZVRLatestBookView::tapped() {
    if (auto *d = m_delegate.get())
        d->latestBookViewDidTaped(this, m_book);
}

void ZVRLatestBookView::layoutSubviews() {
    m_cover->setFrame(bounds());
}
