#pragma once

#include "Logic/Common/ZVRScreenHost.h"
#include "Models/Requests/ZVRBookByProductId.h"
#include "Models/Requests/ZVRBookStateList.h"
#include "Models/Requests/ZVRUserInfo.h"
#include "Services/ZVRIAPManager.h"
#include "Services/ZVRServiceDelegate.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

class ZVRBook;
class ZVRBookByProductIdSrv;
class ZVRBookState;
class ZVRCongradientUserInfoService;
class ZVRLoginService;
class ZVRRestoreProduct;

namespace platform {
struct Notification;
}

// What one purchased-book item shows for its entry and the stored copy of its book.
struct ZVRCogradientItemContent {
    QString bookName;
    QString englishName;
    QString buyState; // "已购买", "未购买" or "验证失败"
    bool bought = false;
    // "继续阅读", "等待下载", "下载中", "下载至本地" or "重新验证" (a purchase whose receipt the
    // web service refused: its press asks again)
    QString buttonLabel;
    // The button's enabled state; none: left as it is.
    std::optional<bool> buttonEnabled;
    bool opensReader = false;
    bool asksAgain = false; // the press verifies a refused purchase again
    // State 4: the reading progress bar, its "%.2f%%" text and the reading-state label.
    bool showsProgress = false;
    float progress = 0; // 0 to 1
    QString progressText;
    QString readState;
    // Other states: the download-state label (grey).
    QString downloadState;
    QString coverUrl;
};

// A row of a restored purchase (no account signed in).
struct ZVRRestoredRow {
    QString title; // the book's Chinese title; empty when the server did not return it
    bool hasBook = false;
    bool opensReader = false; // "继续阅读" (the stored copy is downloaded), else "下载"
    QString buttonText;
};

// The purchased-books screen without its widgets.
//
// Signed in, it lists the account's purchased books as the server knows them (the purchased-books
// query, appended page by page), split by whether a copy of the book is stored, filtered by
// `showType` (0 all, 1 on the device, 2 not on the device); an item's button takes the book onto
// the device (ZVRBookTaker, the purchased-item variant) or opens it. Before the list it signs in
// again silently with the stored e-mail and the keychain's re-login password, when both are there.
// Signed out, it restores the store's purchases through the purchase manager (it is its restore
// data source) and lists the restored products with their books; a row takes its book with the
// product's receipt (the restored variant). Download failures of removed books (codes 17 to 20)
// show their alert and remove the stored copy. The view controller ZVRCogradientViewController
// shows it. Main thread only.
class ZVRCogradientModel : public QObject,
                           public ZVRServiceDelegate<ZVRUserInfo>,
                           public ZVRServiceDelegate<ZVRBookStateList>,
                           public ZVRServiceDelegate<ZVRBookByProductId>,
                           public ZVRIAPRestoreDataSource {
    Q_OBJECT
public:
    using Entries = QList<std::shared_ptr<ZVRBookState>>;

    static constexpr int kLoginAlertTag = 10;
    static constexpr int kMobileDataAlertTag = 10001;
    static constexpr qreal kRowHeight = 106;
    static constexpr qreal kProductRowHeight = 63;

    explicit ZVRCogradientModel(QObject *parent = nullptr);
    ~ZVRCogradientModel() override;

    // The view the progress overlay shows over.
    void setHost(QObject *host) { m_host.setHost(host); }

    // ---- Life of the screen ----
    // Loading: "updateStore" is observed (until the screen first leaves).
    void viewDidLoad();
    // Each showing: filter "全部图书", the download-status event and "IAP_RESTOREPRODUCT"
    // observed, the network check (which refreshes), filter 0.
    void viewWillAppear();
    // Leaving: the login and purchased-books answers are dropped and every observation ends;
    // showing again observes the download-status event, "IAP_RESTOREPRODUCT" and "updateStore".
    void viewWillDisappear();

    // The live network check: reachable hides the cover and refreshes; else the cover shows.
    void updateUIWithNetWorkState();
    // Empties the lists and, signed in with a network, asks again from the first entry.
    void refreshView();
    // The refresh control: signed in refreshes; else asks to sign in ("请登录后使用").
    void updateView();
    // Asks the hub for the login screen.
    void loginToZVR();
    // Restores the store's purchases through the purchase manager.
    void findback();

    // ---- The list ----
    bool isSignedIn() const;
    bool isOffline() const { return m_offline; }
    bool isRefreshEnabled() const { return m_refreshEnabled; }
    const Entries &booksArray() const { return m_books; }
    const Entries &downloadBookArray() const { return m_downloaded; }
    const Entries &unDownloadBookArray() const { return m_notDownloaded; }
    // The entries the filter shows.
    const Entries &shownEntries() const;
    std::shared_ptr<ZVRBookState> shownEntry(int row) const;
    int showType() const { return m_showType; }
    // The filter's name: "全部图书", "已下载" or "未下载".
    static QString filterName(int showType);
    QString titleText() const { return filterName(m_showType); }
    qint64 total() const { return m_total; }
    qint64 start() const { return m_start; }
    qint64 maxiMumSize() const { return m_maxiMumSize; }
    bool isLoadingMore() const { return m_loadingMore; }
    // The footer "上拉显示更多": entries are missing and the filter is 0.
    bool isMoreFooterShown() const;
    // Splits `booksArray` by whether a copy of the book is stored.
    void findTheDownloadBook();
    // The filter sheet's choice (0 all, 1 on the device, 2 not on the device).
    void chooseFilter(int showType);
    // A drag ended with the table's offset, content height and own height: the next page when
    // the offset is past the end, filter 0, nothing loading and entries missing. True when it
    // asked.
    bool scrollViewDidEndDragging(qreal offsetY, qreal contentHeight, qreal tableHeight);

    // ---- Items (signed in) ----
    // What the item of an entry shows, by the stored copy of its book (null: none stored) and
    // what this device keeps of its payment. A book paid on this device whose receipt waits
    // reads as bought, whatever the web service lists yet; one whose receipt the web service
    // refused (and not listed as bought) says so and offers to ask again.
    static ZVRCogradientItemContent
    itemContent(const ZVRBookState &entry, const ZVRBook *storedCopy,
                ZVRIAPManager::KeptPayment kept = ZVRIAPManager::KeptPayment::None);
    ZVRCogradientItemContent itemContent(const ZVRBookState &entry) const;
    // The item's button: opens a downloaded copy, asks the web service again about a refused
    // purchase (a receipt without an order by the book's download, taken here when it is not on
    // the device), or takes the book (network permitting) and answers true when the item's
    // button is to be disabled. A second press while the book is downloading or its question is
    // open takes nothing.
    bool pressItem(const std::shared_ptr<ZVRBookState> &entry);

    // ---- Restored purchases (signed out) ----
    const QList<std::shared_ptr<ZVRRestoreProduct>> &unLoginProducts() const { return m_products; }
    const QList<std::shared_ptr<ZVRBook>> &unLoginBooks() const { return m_productBooks; }
    // The book of a product identifier of three "."-separated parts whose last part is a book
    // server id, among the restored books; null otherwise.
    std::shared_ptr<ZVRBook> bookWithProductId(const QString &productId) const;
    // The server id a product identifier names; none unless it has exactly three parts and the
    // last is a number.
    static std::optional<qint64> serverIdOfProduct(const QString &productId);
    ZVRRestoredRow restoredRow(int row) const;
    // A restored row's button: opens the downloaded copy or takes the book with the receipt.
    void restoredRowPressed(int row);
    void downLoadBookWithOutLogin(int row);
    void gotoReadBook(int row);

    // ---- ZVRIAPRestoreDataSource ----
    QList<std::shared_ptr<ZVRBook>> purchasedBooks() override;
    void restoreProducts(const QList<std::shared_ptr<ZVRRestoreProduct>> &products) override;

    // ---- Answers ----
    void requestDidSuccess(const std::shared_ptr<ZVRUserInfo> &reply) override;
    void requestDidFailed(const std::shared_ptr<ZVRUserInfo> &reply) override;
    void requestDidSuccess(const std::shared_ptr<ZVRBookStateList> &reply) override;
    void requestDidFailed(const std::shared_ptr<ZVRBookStateList> &reply) override;
    void requestDidSuccess(const std::shared_ptr<ZVRBookByProductId> &reply) override;
    void requestDidFailed(const std::shared_ptr<ZVRBookByProductId> &reply) override;

    // ---- Events (public for the tests that post them) ----
    void bookDownloadStatusDidChanged(const platform::Notification &n);
    // An alert raised by ask() was answered.
    void alertAnswered(int tag, int buttonIndex);

    // The stored copy (any type) of a server book; null when none.
    static std::shared_ptr<ZVRBook> storedCopy(qint64 serverId);

signals:
    // The lists or what a row shows changed: reload the table.
    void changed();
    void offlineChanged(bool offline);
    // A next page started (the footer spins) or the loading ended (see isMoreFooterShown()).
    void footerChanged();

private:
    void initDataAndView();
    void relogin(const QString &email, const QString &password);
    void getbook();
    void loadDataEnd();
    // Takes the book onto the device; the download is started by the network state. Answers
    // false when nothing was taken.
    bool takeBook(const std::shared_ptr<ZVRBook> &book, const std::shared_ptr<ZVRBookState> &entry,
                  const QString &receipt);
    // The entry's full copy taken (takeBook), with the receipt it goes with (null: none).
    bool takeFullCopy(const std::shared_ptr<ZVRBookState> &entry, const QString &receipt);
    void startDownload(qint64 bookId, const QString &receipt);
    // The Chinese (else English) title of the listed or restored book of a local id, with the
    // server id and the type of that copy; none when no listed or restored book has it.
    std::optional<QString> titleOfLocalBook(qint64 bookId, qint64 *serverId, int *bookType) const;
    void observeWhileShown();

    ZVRScreenHost m_host;
    Entries m_books;
    Entries m_downloaded;
    Entries m_notDownloaded;
    int m_showType = 0;
    qint64 m_total = 0;
    qint64 m_start = 1;
    qint64 m_maxiMumSize = 0;
    bool m_loadingMore = false;
    bool m_offline = false;
    bool m_refreshEnabled = false;
    bool m_shown = false;
    bool m_leftOnce = false;
    bool m_footerHidden = true;
    // Counts refreshes and leavings: a silent login whose credentials arrive after either goes
    // no further.
    quint64 m_generation = 0;
    QList<std::shared_ptr<ZVRRestoreProduct>> m_products;
    QList<std::shared_ptr<ZVRBook>> m_productBooks;

    // Made on first use and kept.
    ZVRLoginService *m_loginService = nullptr;
    ZVRCongradientUserInfoService *m_userInfoService = nullptr;
    ZVRBookByProductIdSrv *m_bookByProductIdSrv = nullptr;

    // A download waiting for the mobile-data question: the local id and its receipt.
    struct PendingDownload {
        qint64 bookId = -1;
        QString receipt;
    };
    std::optional<PendingDownload> m_pending;
    // Books (local ids) downloaded again after a failure.
    QSet<qint64> m_retried;
};
