#include "Logic/Bookshelf/ZVRShelfTap.h"

#include "Models/ZVRBook.h"
#include "Models/ZVRBookDownload.h"

namespace {
// Download states of a shelf book.
constexpr int kNothing = 0;
constexpr int kWaiting = 1;
constexpr int kDownloading = 2;
constexpr int kPaused = 3;
constexpr int kDownloaded = 4;
constexpr int kFailed = 7;
constexpr int kTrial = 2;
} // namespace

bool ZVRShelfTap::refused(const Book &book) {
    return book.fullCopy && ZVRKeptReceipts::isRefused(book.kept);
}

bool ZVRShelfTap::withdrawn(const Book &book) {
    return book.fullCopy && book.kept == ZVRKeptReceipts::KeptPayment::Withdrawn;
}

ZVRShelfTap::Action ZVRShelfTap::actionFor(const Book &book, bool editing) {
    if (book.bookId < 0)
        return Action::None;
    if (editing)
        return book.bookId == 0 ? Action::None : Action::ToggleSelection;
    switch (book.downloadState) {
    case kDownloaded:
        return Action::Read;
    case kWaiting:
    case kDownloading:
        return Action::Pause;
    case kPaused:
    case kFailed:
        return withdrawn(book) ? Action::SayWithdrawn
               : refused(book) ? Action::AskAgain
                               : Action::Download;
    case kNothing:
        // Not delivered yet: a refused purchase is asked about; anything else waits for the
        // download the program starts itself.
        return withdrawn(book) ? Action::SayWithdrawn
               : refused(book) ? Action::AskAgain
                               : Action::None;
    default:
        return Action::None; // unpacking
    }
}

ZVRShelfTap::Step ZVRShelfTap::stepFor(Action action, int networkStatus) {
    switch (action) {
    case Action::Download:
        return networkStatus == 0   ? Step::NoNetwork
               : networkStatus == 1 ? Step::AskMobileData
                                    : Step::Go;
    case Action::AskAgain:
        return networkStatus == 0 ? Step::NoNetwork : Step::Go;
    default:
        return Step::Go;
    }
}

ZVRShelfTap::Book ZVRShelfTap::of(const ZVRBook &book) {
    Book b;
    b.bookId = book.bookId;
    b.downloadState = book.bookDownload ? book.bookDownload->downloadState : 0;
    b.fullCopy = book.bookType != kTrial;
    // The sample book and books the web service does not know were never paid for here.
    if (b.fullCopy && book.bookServerId > 0)
        b.kept = ZVRKeptReceipts::keptPaymentOf(book.bookServerId);
    return b;
}
