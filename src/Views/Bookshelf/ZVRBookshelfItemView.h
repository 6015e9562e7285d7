#pragma once

#include "Platform/NotificationCenter.h"
#include "Platform/WeakDelegate.h"
#include "Platform/ui/AlertCenter.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/View.h"
#include "Views/Bookshelf/ZVRBookCoverViewDelegate.h"

#include <memory>
#include <optional>

class ZVRBook;
class ZVRProgressBarView;

// One book of a shelf row (78 x 145 on a phone row): cover, title, download state and progress
// or reading progress. A tap does what ZVRShelfTap says: it opens the book, pauses or resumes its
// download, asks the web service again about a refused purchase, or, in edit mode, marks it for
// deletion; the badge deletes it after a confirmation; a long press flips the edit
// mode. It follows the download-state and edit-mode events of the event bus while it lives.
// Tab reaches it; Space, Return or Enter then does what a tap does.
class ZVRBookshelfItemView : public platform::ui::View {
    Q_OBJECT
public:
    static constexpr int kNetworkAlertTag = 10001;
    static constexpr int kDeleteAlertTag = 10000;

    explicit ZVRBookshelfItemView(const QRectF &frame, QWidget *parent = nullptr);
    ~ZVRBookshelfItemView() override;

    std::shared_ptr<ZVRBook> bookInfo() const { return m_bookInfo; }
    qint64 bookId() const { return m_bookId; }
    bool isEditeState() const { return m_isEditeState; }
    bool isSelect() const { return m_isSelect; }
    void setDelegate(ZVRBookCoverViewDelegate *d) { m_delegate = d; }
    ZVRBookCoverViewDelegate *delegate() const { return m_delegate.get(); }

    // Shows the book in the given mode.
    void updateViewContext(const std::shared_ptr<ZVRBook> &book, bool editeState);
    // Download progress reported for this book: `bytesReceived` of the whole archive are on
    // disk, of `bytesExpected` (-1 when unknown: the book's size is used then). The display
    // follows the report; before any report it shows the partial file on disk.
    void setProgress(qint64 bytesReceived, qint64 bytesExpected);
    void updateViewByState(int state);
    void updateDownloadViewByDownloadState(int state);
    void updateDownloadProgressBar(int state);

    // Touches (the tap and long-press recognisers and the buttons end here; tests call them).
    void handleTap();
    void handleLongGesturer();
    void deleteButtonClicked();
    void continueReadButtonClicked();

    // Edit-mode events of the event bus.
    void willEntryEditeState();
    void willExitEditeState();
    void bookDownloadStatusDidChanged(const platform::Notification &n);

    // The answer to one of the item's questions (told apart by their tags).
    void alertAnswered(int tag, int buttonIndex);

    platform::ui::ImageView *bookThumbnail() const { return m_bookThumbnail; }
    platform::ui::Label *bookName() const { return m_bookName; }
    platform::ui::Label *downProcess() const { return m_downProcess; }
    ZVRProgressBarView *downloadProcess() const { return m_downloadProcess; }
    platform::ui::Button *downloadButton() const { return m_downloadButton; }
    platform::ui::Label *readProcess() const { return m_readProcess; }
    platform::ui::Label *readLabel() const { return m_readLabel; }
    platform::ui::Button *deleteButton() const { return m_deleteButton; }
    platform::ui::ImageView *bookMarkView() const { return m_bookMarkView; }
    platform::ui::Button *continueReadButton() const { return m_continueReadButton; }
    // The fraction shown by the bar (0 when hidden or unknown).
    float shownProgress() const { return m_shownProgress; }

private:
    void startDownload();
    // Asks the web service again about a purchase it refused (ZVRShelfTap::Action::AskAgain).
    void askAgain();
    void postStartReading();
    void setBarProgress(float fraction);
    // The fraction of the archive on disk: the last report for this book, else the partial file
    // (a paused book, or a download not reported yet). No value when the size is unknown.
    std::optional<double> downloadedFraction() const;
    struct Report {
        qint64 bookId = -1;
        qint64 received = 0;
        qint64 expected = -1;
    };
    Report m_report;
    std::shared_ptr<ZVRBook> m_bookInfo;
    qint64 m_bookId = -1;
    bool m_isEditeState = false;
    bool m_isSelect = false;
    float m_shownProgress = 0;
    platform::WeakDelegate<ZVRBookCoverViewDelegate> m_delegate;
    platform::ui::ImageView *m_bookThumbnail = nullptr;
    platform::ui::Label *m_bookName = nullptr;
    platform::ui::Label *m_downProcess = nullptr;
    ZVRProgressBarView *m_downloadProcess = nullptr;
    platform::ui::Button *m_downloadButton = nullptr;
    platform::ui::Label *m_readProcess = nullptr;
    platform::ui::Label *m_readLabel = nullptr;
    platform::ui::Button *m_deleteButton = nullptr;
    platform::ui::ImageView *m_bookMarkView = nullptr;
    platform::ui::Button *m_continueReadButton = nullptr;
};
