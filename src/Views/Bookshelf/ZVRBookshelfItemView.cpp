/*
 * Draws one book on the shelf: its cover, its title or a download caption, a download percentage
 * and bar, and, once the book is whole, how far it has been read. updateViewContext fills the item
 * from a ZVRBook and ends in updateViewByState, which stores the integer download state on the
 * book and sets the caption and bar. Download status notifications for this book and progress
 * reports through setProgress refresh the same controls. Taps go through ZVRShelfTap, which picks
 * an action from the book and the edit state and a step from the network status. Alert answers
 * come back through alertAnswered, and the delegate carries out deletions.
 */
#include "Views/Bookshelf/ZVRBookshelfItemView.h"

#include "Logic/Bookshelf/ZVRShelfTap.h"
#include "Models/ZVRAccount.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRBookDownload.h"
#include "Platform/ui/Font.h"
#include "Platform/ui/GestureRecognizer.h"
#include "Platform/ui/KeyboardFocus.h"
#include "Services/ZVRDownloadManager.h"
#include "Services/ZVRDownloadService.h"
#include "Services/ZVRIAPManager.h"
#include "Utils/ZVRAlertUtil.h"
#include "Utils/ZVREventManager.h"
#include "Utils/ZVRFileManager.h"
#include "Utils/ZVRSharedValues.h"
#include "Views/Common/ZVRProgressBarView.h"

#include <QSet>

#include <cmath>

using namespace platform::ui;

namespace {
const QString kStartReadingEvent = QStringLiteral("StartReadingEvent");

bool nearOne(double v) {
    return std::fabs(v - 1.0) < 1e-5;
}

// Books the shelf started again after their download failed: a new failure says why. Kept
// apart from the items, which the shelf rebuilds on every change of state.
QSet<qint64> &retriedBooks() {
    // One set for the whole process, shared by every item; a book id stays in it until a status
    // other than 2 arrives for that book.
    static QSet<qint64> books;
    return books;
}
} // namespace

ZVRBookshelfItemView::ZVRBookshelfItemView(const QRectF &frame, QWidget *parent)
    : View(frame, parent) {
    setObjectName(QStringLiteral("ZVRBookshelfItemView"));
    const qreal w = frame.width();
    const qreal h = frame.height();

    // The cover fills the frame above its bottom 41 points, where the text rows sit.
    m_bookThumbnail = new ImageView(this);
    m_bookThumbnail->setObjectName(QStringLiteral("bookThumbnail"));
    m_bookThumbnail->setFrame(QRectF(0, 0, w, h - 41));
    m_bookThumbnail->setContentMode(ContentMode::ScaleToFill);

    m_bookName = new Label(QRectF(0, h - 39, w, 14), this);
    m_bookName->setObjectName(QStringLiteral("bookName"));
    m_bookName->setFont(Font::systemFont(11));
    m_bookName->setTextColor(rgb(72, 44, 11));
    m_bookName->setTextAlignment(Qt::AlignHCenter);

    // Same rectangle as the title; updateDownloadViewByDownloadState shows one or the other.
    m_downloadButton = new Button(QRectF(0, h - 39, w, 14), this);
    m_downloadButton->setObjectName(QStringLiteral("downloadButton"));
    m_downloadButton->setTitleFont(Font::systemFont(11));
    m_downloadButton->setTitleColor(rgb(196, 52, 44));
    // The caption only tells the state: touches go to the item.
    m_downloadButton->setUserInteractionEnabled(false);

    m_downProcess = new Label(QRectF(0, h - 26, w, 12), this);
    m_downProcess->setObjectName(QStringLiteral("downProcess"));
    m_downProcess->setFont(Font::systemFont(9));
    m_downProcess->setTextColor(rgb(90, 80, 70));
    m_downProcess->setTextAlignment(Qt::AlignHCenter);

    m_downloadProcess = new ZVRProgressBarView(QRectF(4, h - 12, w - 8, 8), this);

    m_readLabel = new Label(QRectF(1, 121, 50, 9), this);
    m_readLabel->setObjectName(QStringLiteral("readLabel"));
    m_readLabel->setText(QStringLiteral("已读.............."));
    m_readLabel->setBackgroundColor(Qt::transparent);
    m_readLabel->setFont(Font::systemFont(8));
    m_readLabel->setTextColor(rgb(90, 80, 70));

    m_readProcess = new Label(QRectF(w - 28, h - 26, 28, 12), this);
    m_readProcess->setObjectName(QStringLiteral("readProcess"));
    m_readProcess->setFont(Font::systemFont(9));
    m_readProcess->setTextColor(rgb(90, 80, 70));
    m_readProcess->setTextAlignment(Qt::AlignRight);

    // Lies over the thumbnail and starts hidden; when shown, a touch on it posts
    // StartReadingEvent.
    m_continueReadButton = new Button(QRectF(0, 0, w, h - 41), this);
    m_continueReadButton->setObjectName(QStringLiteral("continueReadButton"));
    platform::ui::setHidden(m_continueReadButton, true);
    connect(m_continueReadButton, &Button::touchUpInside, this,
            [this]() { continueReadButtonClicked(); });

    m_bookMarkView = new ImageView(Image::named(QStringLiteral("checked.png")), this);
    m_bookMarkView->setObjectName(QStringLiteral("bookMarkView"));
    m_bookMarkView->setFrame(QRectF(w - 24, h - 65, 20, 20));
    platform::ui::setHidden(m_bookMarkView, true);

    m_deleteButton = new Button(QRectF(w - 22, 0, 22, 22), this);
    m_deleteButton->setObjectName(QStringLiteral("deleteButton"));
    m_deleteButton->setImage(Image::named(QStringLiteral("bookshelf_badge.png")));
    platform::ui::setHidden(m_deleteButton, true);
    connect(m_deleteButton, &Button::touchUpInside, this, [this]() { deleteButtonClicked(); });

    // The destructor unregisters all three, so no notification reaches a deleted item.
    ZVREventManager::Register(this, &ZVRBookshelfItemView::bookDownloadStatusDidChanged,
                              ZVREventManager::BookDownloadStatusDidChangedNotification);
    ZVREventManager::Register(
        this, [this](const platform::Notification &) { willEntryEditeState(); },
        ZVREventManager::BookShelfEnteryEditeStateEvent);
    ZVREventManager::Register(
        this, [this](const platform::Notification &) { willExitEditeState(); },
        ZVREventManager::BookShelfExitEditeStateEvent);

    // A tap and keyboard activation both go to handleTap.
    new TapGestureRecognizer(this, [this](GestureRecognizer *) { handleTap(); });
    KeyboardFocus::makeTarget(this, [this] { handleTap(); });
    // Only the Began state acts, so one long press toggles edit mode once.
    new LongPressGestureRecognizer(this, [this](GestureRecognizer *g) {
        if (g->state() == GestureRecognizer::State::Began)
            handleLongGesturer();
    });
}

ZVRBookshelfItemView::~ZVRBookshelfItemView() {
    ZVREventManager::Unregister(this);
}

void ZVRBookshelfItemView::updateViewContext(const std::shared_ptr<ZVRBook> &book,
                                             bool editeState) {
    // A null book leaves the item as it was.
    if (!book)
        return;
    m_isEditeState = editeState;
    platform::ui::setHidden(m_deleteButton, true);
    platform::ui::setHidden(m_bookMarkView, true);
    // Without a delegate, both delete marks stay hidden; with one, they follow whether it has
    // selected this book id.
    if (auto *d = m_delegate.get()) {
        const bool selected = d->isBookSelectedToDelete(book->bookId);
        platform::ui::setHidden(m_deleteButton, !selected);
        platform::ui::setHidden(m_bookMarkView, !selected);
    }
    m_isSelect = false;

    m_bookInfo = book;
    m_bookId = book->bookId;
    // An empty title shows a single space.
    m_bookName->setText(book->bookChineseTitle.isEmpty() ? QStringLiteral(" ")
                                                         : book->bookChineseTitle);

    // The cover file is looked up by book id and the name "<id>Image"; a missing or unreadable
    // file falls back to defaultCover.png.
    const Image cover = Image::fromFile(
        ZVRFileManager::getBookCoverFilePath(m_bookId, QStringLiteral("%1Image").arg(m_bookId)));
    m_bookThumbnail->setImage(cover.isNull() ? Image::named(QStringLiteral("defaultCover.png"))
                                             : cover);
    platform::ui::setShadow(m_bookThumbnail, Qt::black, QPointF(1, 0), 2, 0.5);

    // A book without a download record counts as state 0 with nothing downloaded.
    const int state = book->bookDownload ? book->bookDownload->downloadState : 0;
    const double downloaded = book->bookDownload ? book->bookDownload->downloadSize : 0.0;
    // A size of 0 (not known yet) gives no fraction: no percentage is shown rather than a
    // meaningless one, and the stored state tells whether the book is whole.
    const bool sizeKnown = book->bookSize > 0 && std::isfinite(book->bookSize);
    // Example: 12.5 downloaded of a size of 50 gives k = 0.25, shown as "25.00%"; 50 of 50 gives
    // 1, within nearOne's 1e-5, so the book counts as whole.
    const float k = sizeKnown ? float(downloaded / book->bookSize) : 0.0f;
    bool whole = false;
    if (sizeKnown) {
        m_downProcess->setText(QString::asprintf("%.2f%%", double(k) * 100));
        setBarProgress(k);
        whole = nearOne(k);
    } else {
        m_downProcess->setText(QString());
        setBarProgress(0);
        whole = state == ZVRDownloadManager::kStateDownloaded || state == 5 ||
                state == ZVRDownloadManager::kStateUnpacked;
    }
    m_downProcess->setTextAlignment(Qt::AlignHCenter);
    if (whole) {
        platform::ui::setHidden(m_downloadProcess, true);
        platform::ui::setHidden(m_downProcess, true);
        platform::ui::setHidden(m_downloadButton, true);
        const float p = book->bookAccount ? book->bookAccount->readingProgress : 0.0f;
        // Zero or non-finite reading progress hides both reading labels; otherwise 0.42 shows
        // "42%".
        if (std::fabs(p) < 1e-5f || !std::isfinite(p)) {
            platform::ui::setHidden(m_readProcess, true);
            platform::ui::setHidden(m_readLabel, true);
        } else {
            m_readProcess->setText(QString::asprintf("%.0f%%", double(p) * 100));
            platform::ui::setHidden(m_readProcess, false);
            platform::ui::setHidden(m_readLabel, false);
        }
    } else {
        platform::ui::setHidden(m_downProcess, false);
        platform::ui::setHidden(m_downloadProcess, false);
        platform::ui::setHidden(m_readProcess, true);
        platform::ui::setHidden(m_readLabel, true);
    }
    // The state's own display runs last and may override the visibility set above.
    updateViewByState(state);
}

void ZVRBookshelfItemView::updateViewByState(int state) {
    if (m_bookInfo) {
        // A missing download record is created so that the state is stored on the book object this
        // item shares.
        if (!m_bookInfo->bookDownload)
            m_bookInfo->bookDownload = std::make_shared<ZVRBookDownload>();
        m_bookInfo->bookDownload->downloadState = state;
    }
    updateDownloadViewByDownloadState(state);
    updateDownloadProgressBar(state);
}

void ZVRBookshelfItemView::updateDownloadViewByDownloadState(int state) {
    // States 4, 5 and 6 show the title with no caption or bar. Every other state shows the caption
    // instead of the title and hides reading progress.
    if (state == 4 || state == 5 || state == 6) {
        platform::ui::setHidden(m_downloadButton, true);
        platform::ui::setHidden(m_downloadProcess, true);
        platform::ui::setHidden(m_bookName, false);
        return;
    }
    platform::ui::setHidden(m_downloadButton, false);
    // A failed download has no progress to show: its caption says it all.
    platform::ui::setHidden(m_downloadProcess, state == 7);
    platform::ui::setHidden(m_bookName, true);
    m_readProcess->setText(QString());
    platform::ui::setHidden(m_readProcess, true);
    platform::ui::setHidden(m_readLabel, true);
    // Only states 1, 2, 3 and 7 set a caption; other states keep whatever title the button last
    // had.
    switch (state) {
    case 1:
        m_downloadButton->setTitle(QStringLiteral("等待下载"));
        break;
    case 2:
        m_downloadButton->setTitle(QStringLiteral("下载中"));
        break;
    case 3:
        m_downloadButton->setTitle(QStringLiteral("暂停"));
        break;
    case 7:
        m_downloadButton->setTitle(QStringLiteral("下载失败"));
        break;
    default:
        break;
    }
}

std::optional<double> ZVRBookshelfItemView::downloadedFraction() const {
    if (!m_bookInfo)
        return std::nullopt;
    const double s = m_bookInfo->bookSize;
    const bool sizeKnown = s > 0 && std::isfinite(s);
    // A report counts only when it was made for the book shown now, since updateViewContext may
    // have switched this item to another book.
    if (m_report.bookId == m_bookId) {
        if (m_report.expected > 0)
            return double(m_report.received) / double(m_report.expected);
        if (sizeKnown)
            return double(m_report.received) / ZVRDownloadService::kBytesPerMegabyte / s;
        return std::nullopt;
    }
    if (!sizeKnown)
        return std::nullopt;
    // With no report for this book, the size of the temporary download file is divided by
    // bookSize.
    return double(ZVRFileManager::getTempBookFileSize(m_bookId)) / s;
}

void ZVRBookshelfItemView::updateDownloadProgressBar(int state) {
    // Only states 2 and 3 take a fraction here; other states leave the text and bar as they were.
    if ((state != 2 && state != 3) || !m_bookInfo)
        return;
    const std::optional<double> fraction = downloadedFraction();
    if (!fraction)
        return;
    const double f = *fraction;
    // A fraction above 1 shows "0 / <size>M" instead of a percentage over 100, but the bar still
    // gets f.
    if (f > 1)
        m_downProcess->setText(QString::asprintf("0 / %.2fM", m_bookInfo->bookSize));
    else
        m_downProcess->setText(QString::asprintf("%.2f%%", f * 100));
    setBarProgress(float(f));
}

void ZVRBookshelfItemView::setProgress(qint64 bytesReceived, qint64 bytesExpected) {
    if (!m_bookInfo)
        return;
    // The report is stored first, because downloadedFraction reads it.
    m_report = Report{m_bookId, bytesReceived, bytesExpected};
    const std::optional<double> fraction = downloadedFraction();
    if (!fraction)
        return;
    const double f = *fraction;
    m_downProcess->setText(QString::asprintf("%.2f%%", f * 100));
    setBarProgress(float(f));
    // Exact equality only, e.g. 1200 of 1200 bytes. The download controls are then hidden and
    // reading progress shows "0%".
    if (f == 1) {
        platform::ui::setHidden(m_downloadProcess, true);
        platform::ui::setHidden(m_downloadButton, true);
        platform::ui::setHidden(m_downProcess, true);
        m_readProcess->setText(QString::asprintf("%.0f%%", 0.0));
        platform::ui::setHidden(m_readProcess, false);
    }
}

void ZVRBookshelfItemView::setBarProgress(float fraction) {
    // A non-finite fraction shows as 0; the value kept in m_shownProgress is the one the bar got.
    m_shownProgress = std::isfinite(fraction) ? fraction : 0.0f;
    m_downloadProcess->setProgress(m_shownProgress);
}

void ZVRBookshelfItemView::handleTap() {
    if (!m_bookInfo)
        return;
    // The action comes from the book's state and edit mode; the step from the network status
    // decides whether that action runs now.
    const ZVRShelfTap::Action action =
        ZVRShelfTap::actionFor(ZVRShelfTap::of(*m_bookInfo), m_isEditeState);
    switch (ZVRShelfTap::stepFor(action, ZVRSharedValues::shared().currentNetworkStatus)) {
    case ZVRShelfTap::Step::NoNetwork:
        // NoNetwork and AskMobileData return before any action runs.
        ZVRAlertUtil::showAlertView(QString(),
                                    QStringLiteral("当前网络连接失败！请检查你的网络状态"), nullptr,
                                    {}, QStringLiteral("确定"), QString());
        return;
    case ZVRShelfTap::Step::AskMobileData:
        // The mobile-data alert tag leads to startDownload in alertAnswered, whatever action had
        // been chosen.
        ZVRAlertUtil::showAlertView(
            QString(), QStringLiteral("检测到您正在使用3G网络，需要继续下载吗？"), this,
            [this](int index) { alertAnswered(kNetworkAlertTag, index); }, QStringLiteral("继续"),
            QStringLiteral("取消"), kNetworkAlertTag);
        return;
    case ZVRShelfTap::Step::Go:
        break;
    }
    switch (action) {
    case ZVRShelfTap::Action::ToggleSelection: {
        // nowShown is true when the delete mark was hidden, so each tap flips both marks; raise
        // puts the delete button above its siblings.
        const bool nowShown = platform::ui::isHidden(m_deleteButton);
        platform::ui::setHidden(m_deleteButton, !nowShown);
        platform::ui::setHidden(m_bookMarkView, !nowShown);
        if (nowShown)
            m_deleteButton->raise();
        m_isSelect = nowShown;
        // The shelf learns the new selection as the strings "YES" or "NO" together with the book
        // id.
        platform::NotificationCenter::defaultCenter().post(
            QStringLiteral("updateDeleteButton"),
            QVariantMap{
                {QStringLiteral("string"), nowShown ? QStringLiteral("YES") : QStringLiteral("NO")},
                {QStringLiteral("bookId"), m_bookId}});
        break;
    }
    case ZVRShelfTap::Action::Read:
        postStartReading();
        break;
    case ZVRShelfTap::Action::Download:
        startDownload();
        break;
    case ZVRShelfTap::Action::AskAgain:
        askAgain();
        break;
    case ZVRShelfTap::Action::SayWithdrawn:
        ZVRAlertUtil::showAlertView(QString(),
                                    ZVRKeptReceipts::withdrawnMessage(
                                        ZVRKeptReceipts::withdrawalOf(m_bookInfo->bookServerId)),
                                    nullptr, {}, QStringLiteral("好的"), QString());
        break;
    case ZVRShelfTap::Action::Pause: {
        // After this book stops, the manager is asked to start its top task.
        auto &manager = ZVRDownloadManager::share();
        manager.stopDownloadingBook(m_bookId);
        manager.startDownloadTopTask();
        break;
    }
    case ZVRShelfTap::Action::None:
        break;
    }
}

void ZVRBookshelfItemView::handleLongGesturer() {
    auto *d = m_delegate.get();
    // Without a delegate, a long press changes nothing.
    if (!d)
        return;
    // Only this item's flag flips; other items change through the edit-state events the delegate
    // may post.
    m_isEditeState = !m_isEditeState;
    d->bookCoverViewWillChangeEditeState(m_isEditeState);
}

void ZVRBookshelfItemView::deleteButtonClicked() {
    ZVRAlertUtil::showAlertView(
        QStringLiteral("提示"), QStringLiteral("确定要删除么？"), this,
        [this](int index) { alertAnswered(kDeleteAlertTag, index); }, QStringLiteral("确定"),
        QStringLiteral("取消"), kDeleteAlertTag);
}

void ZVRBookshelfItemView::continueReadButtonClicked() {
    // Further touches on this button are ignored; nothing here turns it back on.
    m_continueReadButton->setUserInteractionEnabled(false);
    postStartReading();
}

void ZVRBookshelfItemView::willEntryEditeState() {
    m_isEditeState = true;
    // Each item that gets the event shows its delete button, whether or not its book is selected.
    platform::ui::setHidden(m_deleteButton, false);
    m_deleteButton->raise();
}

void ZVRBookshelfItemView::willExitEditeState() {
    m_isEditeState = false;
    platform::ui::setHidden(m_deleteButton, true);
}

void ZVRBookshelfItemView::bookDownloadStatusDidChanged(const platform::Notification &n) {
    const QVariant id = n.userInfo.value(ZVREventManager::DownloadingIDKey);
    // Notifications without an id, or for another book, are ignored.
    if (!id.isValid() || id.toLongLong() != m_bookId)
        return;
    const int state = n.userInfo.value(ZVREventManager::DownloadStatusKey).toInt();
    updateViewByState(state);
    // State 2 returns before the retry mark is touched, so the mark waits for the download to end.
    if (state == 2)
        return;
    // A download tried again that failed again: the reader is told why. A lapsed sign-in (3)
    // was said once already, with the login offered (ZVRSilentLogin).
    const int code = n.userInfo.value(ZVREventManager::ErrorCodeKey).toInt();
    // remove both tests and clears the mark: the first status other than 2 uses it up, and only a
    // state of 7 with a code other than 3 shows the alert.
    if (retriedBooks().remove(m_bookId) && state == 7 && code != 3)
        ZVRAlertUtil::showAlertView(QStringLiteral("下载失败"),
                                    ZVRDownloadManager::failureMessage(code), nullptr, {},
                                    QStringLiteral("好的"), QString());
}

void ZVRBookshelfItemView::alertAnswered(int tag, int buttonIndex) {
    // Only index 0, the first button ("继续" or "确定"), acts.
    if (buttonIndex != 0)
        return;
    if (tag == kNetworkAlertTag) {
        startDownload();
    } else if (tag == kDeleteAlertTag) {
        // A copy: the deletion redraws the shelf, which may take this item away.
        const auto book = m_bookInfo;
        if (auto *d = m_delegate.get(); d && book)
            d->bookCoverViewWillRemove(book);
    }
}

void ZVRBookshelfItemView::startDownload() {
    // Restarting a failed download marks the book, so a new failure is reported with its reason.
    if (m_bookInfo && m_bookInfo->bookDownload && m_bookInfo->bookDownload->downloadState == 7)
        retriedBooks().insert(m_bookId);
    ZVRDownloadManager::share().startDownloadBook(m_bookId);
}

void ZVRBookshelfItemView::askAgain() {
    // A receipt without an order is asked about by the download of this copy, with it.
    const qint64 bookId = m_bookId;
    ZVRIAPManager::shareInstance().verifyAgain(
        m_bookInfo->bookServerId,
        [bookId](const QString &receipt) {
            ZVRDownloadManager::share().startDownloadBook(bookId, receipt);
        },
        ZVRIAPManager::RefusalAnswer::Help);
}

void ZVRBookshelfItemView::postStartReading() {
    // The same event and key as the head row's covers, with the id as a decimal string.
    platform::NotificationCenter::defaultCenter().post(
        kStartReadingEvent, QVariantMap{{QStringLiteral("bookID"), QString::number(m_bookId)}});
}
