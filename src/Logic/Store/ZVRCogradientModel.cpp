/*
 * Drives the purchased-books screen. Signed in, a silent re-login is followed by paged calls to
 * the purchased-books service that fill m_books. findTheDownloadBook splits that list by whether a
 * copy is stored locally, and the filter picks one of the three lists. Signed out, the purchase
 * manager hands restored products to restoreProducts, and a product-id query turns them into
 * books. Item and row presses reach takeBook, which hands the book to ZVRBookTaker and starts its
 * download by the network status. m_generation drops stale credential answers, observations live
 * from each showing to the next leaving, and download-status events raise failure and removal
 * alerts.
 */
#include "Logic/Store/ZVRCogradientModel.h"

#include "Logic/Setting/ZVRAccountKeeper.h"
#include "Logic/Store/ZVRBookDetailModel.h"
#include "Logic/Store/ZVRBookTaker.h"
#include "Logic/Store/ZVRStoreAlerts.h"
#include "Models/Requests/ZVRBookState.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRBookDownload.h"
#include "Models/ZVRJSONValue.h"
#include "Models/ZVRRestoreProduct.h"
#include "Platform/Log.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Presentation.h"
#include "Platform/UserDefaults.h"
#include "Services/ZVRBookByProductIdSrv.h"
#include "Services/ZVRCongradientUserInfoService.h"
#include "Services/ZVRDownloadManager.h"
#include "Services/ZVRLoginService.h"
#include "Utils/ZVRCheckNetwork.h"
#include "Utils/ZVRCommon.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVREventManager.h"
#include "Utils/ZVRSharedValues.h"

#include <QUrl>

namespace {

// The event name registered at load and, after the screen has left once, again at each showing.
const QString kUpdateStore = QStringLiteral("updateStore");
const QString kNoNetwork = QStringLiteral("当前网络连接失败！请检查你的网络状态");
const QString kMobileData = QStringLiteral("检测到您正在使用3G网络，需要继续下载吗？");

// The shared status as the code reads it: takeBook downloads at once on 2, asks the mobile-data
// question on 1 and says there is no network on 0; refreshView and initDataAndView stop below 1.
int networkStatus() {
    return ZVRSharedValues::shared().currentNetworkStatus;
}

// A null book or a book without a download record reads as state 0, so callers treat "no record"
// exactly like state 0; stateOf(nullptr) is 0.
int stateOf(const ZVRBook *book) {
    return book && book->bookDownload ? book->bookDownload->downloadState : 0;
}

// The local id travels as a decimal string under "bookID", not as a number.
void postStartReading(qint64 bookId) {
    platform::NotificationCenter::defaultCenter().post(
        QStringLiteral("StartReadingEvent"),
        QVariantMap{{QStringLiteral("bookID"), QString::number(bookId)}});
}

// The cover the image cache holds for the book's cover URL; null (the placeholder) when none.
QImage cachedCover(const ZVRBook &book) {
    // An empty URL gives a null image without asking the cache; takeBook then marks the cover as a
    // placeholder.
    if (book.bookThumbnailURL.isEmpty())
        return {};
    return platform::Presentation::images().cachedImage(QUrl(book.bookThumbnailURL));
}

} // namespace

// Nothing is set up here: the services are made on first use and observations start in viewDidLoad
// and viewWillAppear.
ZVRCogradientModel::ZVRCogradientModel(QObject *parent) : QObject(parent) {}

// Clears observations for a model destroyed while its screen is still shown, when
// viewWillDisappear never ran.
ZVRCogradientModel::~ZVRCogradientModel() {
    ZVREventManager::Unregister(this);
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // The services are children: destroying them cancels their calls.
}

// ---------------------------------------------------------------------------------------------
// Life of the screen

void ZVRCogradientModel::viewDidLoad() {
    // viewWillDisappear removes this registration with all the others, which is why
    // observeWhileShown registers it again once m_leftOnce is set.
    ZVREventManager::Register(
        this, [this](const platform::Notification &) { updateUIWithNetWorkState(); }, kUpdateStore);
}

// Runs once per showing: viewWillAppear calls it only while m_shown is false, so appearing twice
// without leaving does not register each handler twice.
void ZVRCogradientModel::observeWhileShown() {
    ZVREventManager::Register(this, &ZVRCogradientModel::bookDownloadStatusDidChanged,
                              ZVREventManager::BookDownloadStatusDidChangedNotification);
    ZVREventManager::Register(
        this, [this](const platform::Notification &) { updateUIWithNetWorkState(); },
        ZVRIAPManager::RestoreProductNotification);
    // A network change while the screen is shown again must reach it too: without this a list
    // stays on screen after the network is gone (or the cover after it came back).
    if (m_leftOnce)
        ZVREventManager::Register(
            this, [this](const platform::Notification &) { updateUIWithNetWorkState(); },
            kUpdateStore);
}

// The list is refreshed through the network check, while the refresh control follows the shared
// network status read below.
void ZVRCogradientModel::viewWillAppear() {
    m_showType = 0;
    // Guards against a second registration when the screen appears again without having
    // disappeared.
    if (!m_shown)
        observeWhileShown();
    m_shown = true;
    updateUIWithNetWorkState();
    // Enabled for any nonzero shared status, including 1 (mobile data).
    m_refreshEnabled = networkStatus() != 0;
    m_showType = 0;
    emit changed();
}

// After leaving, the next showing re-registers "updateStore" because m_leftOnce is set.
void ZVRCogradientModel::viewWillDisappear() {
    m_shown = false;
    m_leftOnce = true;
    // The answers of the login and the purchased-books query are dropped; a silent login still
    // reading its credentials goes no further.
    ++m_generation;
    // With the delegates cleared, replies to requests already sent are not delivered to this
    // model; relogin and getbook set them again.
    if (m_loginService)
        m_loginService->setDelegate(nullptr);
    if (m_userInfoService)
        m_userInfoService->setDelegate(nullptr);
    // Hidden here so a request that was cut off does not leave the overlay over the next screen.
    m_host.hideProgress();
    // Every observation ends, "updateStore" included.
    ZVREventManager::Unregister(this);
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// The overlay comes down first, so one left from an earlier request never stays up. offlineChanged
// fires only on a real change, and offline the lists are left as they are.
void ZVRCogradientModel::updateUIWithNetWorkState() {
    m_host.hideProgress();
    const bool offline = ZVRCheckNetwork::curNetworkStatus() == 0;
    if (offline != m_offline) {
        m_offline = offline;
        emit offlineChanged(offline);
    }
    if (!offline)
        refreshView();
}

// The lists are emptied and the view told before any network check, so the table is empty even
// when nothing is asked. Paging restarts at entry 1 with size 0, and while signed out nothing is
// asked at all.
void ZVRCogradientModel::refreshView() {
    m_footerHidden = true;
    m_books.clear();
    m_downloaded.clear();
    m_notDownloaded.clear();
    emit footerChanged();
    emit changed();
    if (networkStatus() < 1)
        return;
    m_start = 1;
    m_maxiMumSize = 0;
    if (isSignedIn())
        initDataAndView();
}

// Signed in, this is the same as refreshView; otherwise only the sign-in alert appears.
void ZVRCogradientModel::updateView() {
    if (isSignedIn()) {
        refreshView();
        return;
    }
    // Button 1 is "登录", which alertAnswered sends on to loginToZVR; button 0 only dismisses the
    // alert.
    ZVRStoreAlerts::show(QStringLiteral("请登录后使用"), QString(),
                         {QStringLiteral("取消"), QStringLiteral("登录")}, kLoginAlertTag, this,
                         [this](int index) { alertAnswered(kLoginAlertTag, index); });
}

void ZVRCogradientModel::loginToZVR() {
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("ShowLoginViewEvent"));
}

// As data source, this model is asked by the manager for purchasedBooks and receives
// restoreProducts.
void ZVRCogradientModel::findback() {
    auto &manager = ZVRIAPManager::shareInstance();
    manager.setDataSource(this);
    manager.restoreTransactions();
}

bool ZVRCogradientModel::isSignedIn() const {
    return ZVRCommon::isAccountLogin();
}

// ---------------------------------------------------------------------------------------------
// The silent re-login and the purchased-books query

void ZVRCogradientModel::initDataAndView() {
    if (networkStatus() <= 0)
        return;
    // The credentials arrive later; a refresh or a leaving in between increments m_generation, so
    // the captured value no longer matches. For example, 3 is captured, the screen leaves and the
    // counter becomes 4, and the answer is dropped.
    const quint64 generation = ++m_generation;
    m_host.showProgress();
    // Signs in again only with both the stored e-mail and the keychain's password; with either
    // missing the list is asked for at once (a half set of credentials cannot sign in).
    ZVRAccountKeeper::readReloginCredentials(
        this, [this, generation](std::optional<QPair<QString, QString>> credentials) {
            if (generation != m_generation)
                return;
            // Either part empty counts as missing, and the list is asked for with the current
            // session.
            if (credentials && !credentials->first.isEmpty() && !credentials->second.isEmpty())
                relogin(credentials->first, credentials->second);
            else
                getbook();
        });
}

void ZVRCogradientModel::relogin(const QString &email, const QString &password) {
    // One service is kept; its delegate is set again on each call because viewWillDisappear clears
    // it.
    if (!m_loginService)
        m_loginService = new ZVRLoginService(this);
    m_loginService->setDelegate(this);
    m_loginService->getLoginByEmail(email, password);
}

// The account fields are written and synchronized before the purchased-books query is sent.
void ZVRCogradientModel::requestDidSuccess(const std::shared_ptr<ZVRUserInfo> &reply) {
    auto &defaults = platform::UserDefaults::standard();
    defaults.setObject(QStringLiteral("accountID"), reply->accountId);
    defaults.setObject(QStringLiteral("accountName"), reply->accountName);
    defaults.setObject(QStringLiteral("email"), reply->email);
    defaults.setObject(QStringLiteral("sessionID"), reply->sessionId);
    defaults.synchronize();
    getbook();
}

void ZVRCogradientModel::requestDidFailed(const std::shared_ptr<ZVRUserInfo> &) {
    // The list cannot come without the sign-in: say so, as a failed query does; the refresh
    // button and the next showing ask again.
    m_host.hideProgress();
    ZVRStoreAlerts::show(QStringLiteral("对不起，同步失败"), QString(), {QStringLiteral("确定")});
}

// m_start is the 1-based first entry to ask for; m_maxiMumSize is passed as it stands, and
// refreshView sets it to 0.
void ZVRCogradientModel::getbook() {
    if (!m_userInfoService)
        m_userInfoService = new ZVRCongradientUserInfoService(this);
    m_userInfoService->setDelegate(this);
    m_userInfoService->getCongradientByStartNumber(m_start, m_maxiMumSize);
}

void ZVRCogradientModel::requestDidSuccess(const std::shared_ptr<ZVRBookStateList> &reply) {
    // A missing or non-numeric total reads as 0 and a negative total is raised to 0, so the footer
    // logic never sees a negative count.
    m_total = std::max<qint64>(0, zvrjson::checkedInteger(reply->total).value_or(0));
    m_host.hideProgress();
    auto &db = ZVRDBAction::sharedDBAction();
    // Pages accumulate: each reply is appended to what earlier pages brought, and only refreshView
    // empties the list. Null entries are skipped.
    for (const auto &entry : reply->bookStateList) {
        if (!entry)
            continue;
        // The server state is saved only for books that already have a local record; the rest are
        // listed without being stored.
        if (entry->book && db.queryBookByServerID(entry->book->bookServerId))
            db.saveServerBookState(*entry);
        m_books.append(entry);
    }
    // Loading ends before the split so the footer can show again, and the split is redone so the
    // filter lists include the new page.
    loadDataEnd();
    findTheDownloadBook();
    emit changed();
}

void ZVRCogradientModel::requestDidFailed(const std::shared_ptr<ZVRBookStateList> &) {
    // The overlay comes down and the loading ends, so a later drag or refresh asks again.
    m_host.hideProgress();
    // Without ending the loading here, m_loadingMore would stay true and scrollViewDidEndDragging
    // would refuse every later page.
    loadDataEnd();
    ZVRStoreAlerts::show(QStringLiteral("对不起，同步失败"), QString(), {QStringLiteral("确定")});
    emit changed();
}

// Only clears the loading state; whether the footer is actually visible is decided by
// isMoreFooterShown.
void ZVRCogradientModel::loadDataEnd() {
    m_loadingMore = false;
    m_footerHidden = false;
    emit footerChanged();
}

bool ZVRCogradientModel::isMoreFooterShown() const {
    // For example, 20 of 45 entries loaded with filter 0 and nothing loading shows the footer;
    // once 45 are loaded it hides.
    return !m_footerHidden && !m_loadingMore && m_showType == 0 && isSignedIn() &&
           m_books.size() < m_total;
}

bool ZVRCogradientModel::scrollViewDidEndDragging(qreal offsetY, qreal contentHeight,
                                                  qreal tableHeight) {
    if (m_showType != 0 || m_loadingMore || !isSignedIn())
        return false;
    // The drag must end past the bottom: with content 1000 and table 600, offset 401 asks for more
    // and offset 400 does not.
    if (!(offsetY > contentHeight - tableHeight) || m_books.size() >= m_total)
        return false;
    m_loadingMore = true;
    emit footerChanged();
    // The next page starts after the last entry held: with 20 entries it starts at 21.
    m_start = m_books.size() + 1;
    getbook();
    // True tells the caller a page was requested and the footer now spins.
    return true;
}

// ---------------------------------------------------------------------------------------------
// The lists and the filter

std::shared_ptr<ZVRBook> ZVRCogradientModel::storedCopy(qint64 serverId) {
    // Ids of zero or below return null without a query, so entries without a book always land in
    // the not-downloaded list.
    if (serverId <= 0)
        return nullptr;
    auto &db = ZVRDBAction::sharedDBAction();
    // The full copy when there is one, else any stored copy (a trial).
    if (auto full = db.queryBookByServerID(serverId, 1))
        return full;
    return db.queryBookByServerID(serverId);
}

void ZVRCogradientModel::findTheDownloadBook() {
    // Rebuilt from the database on every call; both lists share their entry pointers with m_books
    // rather than copying entries.
    m_downloaded.clear();
    m_notDownloaded.clear();
    for (const auto &entry : std::as_const(m_books)) {
        const qint64 serverId = entry->book ? entry->book->bookServerId : 0;
        if (storedCopy(serverId))
            m_downloaded.append(entry);
        else
            m_notDownloaded.append(entry);
    }
}

const ZVRCogradientModel::Entries &ZVRCogradientModel::shownEntries() const {
    // Any value other than 1 or 2 shows the whole list.
    switch (m_showType) {
    case 1:
        return m_downloaded;
    case 2:
        return m_notDownloaded;
    default:
        return m_books;
    }
}

std::shared_ptr<ZVRBookState> ZVRCogradientModel::shownEntry(int row) const {
    const Entries &entries = shownEntries();
    // A row outside the shown list gives null instead of failing.
    return row >= 0 && row < entries.size() ? entries.at(row) : nullptr;
}

QString ZVRCogradientModel::filterName(int showType) {
    switch (showType) {
    case 1:
        return QStringLiteral("已下载");
    case 2:
        return QStringLiteral("未下载");
    default:
        return QStringLiteral("全部图书");
    }
}

void ZVRCogradientModel::chooseFilter(int showType) {
    // Values outside 0 to 2 change nothing.
    if (showType < 0 || showType > 2)
        return;
    // The split is redone first, because downloads may have finished since the last one.
    findTheDownloadBook();
    // Choosing "all" while already on "all" also ends any loading state, so the footer can return.
    const bool again = showType == 0 && m_showType == 0;
    m_showType = showType;
    if (again)
        loadDataEnd();
    emit footerChanged();
    emit changed();
}

// ---------------------------------------------------------------------------------------------
// Items

ZVRCogradientItemContent ZVRCogradientModel::itemContent(const ZVRBookState &entry,
                                                         const ZVRBook *stored,
                                                         ZVRIAPManager::KeptPayment kept) {
    ZVRCogradientItemContent c;
    // The checks run in order: a withdrawn payment, then a refused one, then the download state.
    // The first two apply only when no copy is stored or its state is 0 or 7, so a copy that was
    // already downloaded still opens.
    if (entry.book) {
        c.bookName = entry.book->bookChineseTitle;
        // An empty English title becomes a single space rather than an empty label.
        c.englishName = entry.book->bookEnglishTitle.isEmpty() ? QStringLiteral(" ")
                                                               : entry.book->bookEnglishTitle;
        c.coverUrl = entry.book->bookThumbnailURL;
    }
    // A payment still waiting for its receipt counts as bought even when the entry says otherwise.
    c.bought = entry.isBuy || kept == ZVRIAPManager::KeptPayment::Waiting;
    c.buyState = c.bought ? QStringLiteral("已购买") : QStringLiteral("未购买");
    // A book paid here that the web service withdrew: said, nothing offered.
    if (kept == ZVRIAPManager::KeptPayment::Withdrawn &&
        (!stored || stateOf(stored) == 0 || stateOf(stored) == 7)) {
        c.buyState = QStringLiteral("已下架");
        c.buttonLabel = QStringLiteral("已下架");
        c.buttonEnabled = false;
        c.downloadState = QStringLiteral("未下载");
        return c;
    }
    // A purchase the server lists as bought never shows the re-verify button, whatever the device
    // kept of its payment.
    if (!entry.isBuy && ZVRIAPManager::isRefused(kept) &&
        (!stored || stateOf(stored) == 0 || stateOf(stored) == 7)) {
        c.buyState = QStringLiteral("验证失败");
        c.buttonLabel = QStringLiteral("重新验证");
        c.buttonEnabled = true;
        c.asksAgain = true;
        c.downloadState = QStringLiteral("未下载");
        return c;
    }
    // Only the bar is clamped; the text uses the raw schedule, so 0.4567 shows "45.67%".
    c.progress = std::clamp(entry.readSchedule, 0.0f, 1.0f);
    // Without a stored copy the state reads as 0 and falls to the default branch.
    switch (stored ? stateOf(stored) : 0) {
    case 4:
        c.buttonLabel = QStringLiteral("继续阅读");
        c.buttonEnabled = true;
        c.opensReader = true;
        c.showsProgress = true;
        c.progressText = QString::asprintf("%.2f%%", double(entry.readSchedule) * 100);
        c.readState = QStringLiteral("阅读进度");
        break;
    case 1:
        c.buttonLabel = QStringLiteral("等待下载");
        c.buttonEnabled = false;
        c.downloadState = QStringLiteral("等待下载");
        break;
    case 2:
        c.buttonLabel = QStringLiteral("下载中");
        c.buttonEnabled = false;
        c.downloadState = QStringLiteral("正在下载");
        break;
    default:
        // With no copy the label is "未下载". States 3 and 7 get "已暂停" or "下载失败" and an enabled
        // button. Any other stored state reads "未下载" and leaves buttonEnabled unset, so the view
        // keeps the button as it was.
        c.buttonLabel = QStringLiteral("下载至本地");
        if (!stored)
            c.downloadState = QStringLiteral("未下载");
        else if (stateOf(stored) == 3)
            c.downloadState = QStringLiteral("已暂停");
        else if (stateOf(stored) == 7)
            c.downloadState = QStringLiteral("下载失败");
        // A paused or failed download is taken up again by a tap: the button is usable even
        // after the press that started the download disabled it.
        if (stateOf(stored) == 3 || stateOf(stored) == 7)
            c.buttonEnabled = true;
        else
            c.downloadState = QStringLiteral("未下载");
        break;
    }
    return c;
}

// Gathers the stored copy and the kept payment by the entry's server id, then defers to the static
// overload.
ZVRCogradientItemContent ZVRCogradientModel::itemContent(const ZVRBookState &entry) const {
    const qint64 serverId = entry.book ? entry.book->bookServerId : 0;
    const auto stored = storedCopy(serverId);
    return itemContent(entry, stored.get(), ZVRIAPManager::keptPaymentOf(serverId));
}

bool ZVRCogradientModel::pressItem(const std::shared_ptr<ZVRBookState> &entry) {
    // True only when takeFullCopy took the book. Opening, a withdrawn book and the re-verify path
    // all return false, since re-verifying finishes later.
    if (!entry || !entry->book)
        return false;
    const auto stored = storedCopy(entry->book->bookServerId);
    // A copy in state 4 is opened by its local id instead of being taken again.
    if (stateOf(stored.get()) == 4) {
        postStartReading(stored->bookId);
        return false;
    }
    // Withdrawn: nothing can work, nothing starts.
    if (ZVRIAPManager::keptPaymentOf(entry->book->bookServerId) ==
            ZVRIAPManager::KeptPayment::Withdrawn &&
        !itemContent(*entry).buttonEnabled.value_or(true))
        return false;
    // The take happens later, in the callback, with the receipt it returns. The callback holds the
    // entry and this.
    if (itemContent(*entry).asksAgain) {
        // A receipt without an order is asked about by a download of the book, taken here when
        // the device holds no full copy.
        ZVRIAPManager::shareInstance().verifyAgain(
            entry->book->bookServerId,
            [this, entry](const QString &receipt) { takeFullCopy(entry, receipt); });
        return false;
    }
    return takeFullCopy(entry, QString());
}

bool ZVRCogradientModel::takeFullCopy(const std::shared_ptr<ZVRBookState> &entry,
                                      const QString &receipt) {
    // The listed entry's book is copied so that setting the type does not alter the list. Type 1
    // is the kind storedCopy looks for first.
    auto book = entry->book->copy();
    book->bookType = 1;
    if (!takeBook(book, entry, receipt))
        return false;
    // The split is redone so the taken book moves into the downloaded list at once.
    findTheDownloadBook();
    emit changed();
    return true;
}

bool ZVRCogradientModel::takeBook(const std::shared_ptr<ZVRBook> &book,
                                  const std::shared_ptr<ZVRBookState> &entry,
                                  const QString &receipt) {
    // A book already on its way (downloading, or waiting for the mobile-data question) is not
    // taken again: it stays one record with one download.
    if (const auto full =
            ZVRDBAction::sharedDBAction().queryBookByServerID(book->bookServerId, 1)) {
        // Both the stored state 2 and the manager's current download count as "on its way".
        if (stateOf(full.get()) == 2 ||
            ZVRDownloadManager::share().downloadingBookID() == full->bookId)
            return false;
        // A book waiting on an open mobile-data question is not taken twice.
        if (m_pending && m_pending->bookId == full->bookId)
            return false;
    }
    ZVRBookTaker::Order order;
    // A null entry means a restored purchase without an account, which is how
    // downLoadBookWithOutLogin calls this.
    order.variant = entry ? ZVRBookTaker::Variant::PurchasedItem
                          : ZVRBookTaker::Variant::RestoredWithoutAccount;
    order.book = book;
    order.cover = cachedCover(*book);
    order.coverIsPlaceholder = order.cover.isNull();
    order.serverState = entry;
    order.startDownload = false;
    // Read before the take, so it reflects the state the copy had when it was pressed.
    const auto stored = ZVRDBAction::sharedDBAction().queryBookByServerID(book->bookServerId, 1);
    const bool retry = stateOf(stored.get()) == 7;
    const ZVRBookTaker::Result result = ZVRBookTaker::take(order);
    if (!result.ok) {
        ZVRLOG(QStringLiteral("book %1 was not taken").arg(book->bookServerId));
        return false;
    }
    // A book whose download failed is tried again: should it fail again, the reason is shown.
    if (retry)
        m_retried.insert(result.bookId);
    // The book stays taken whatever the network, and true is returned; only status 2 starts at
    // once.
    switch (networkStatus()) {
    case 2:
        startDownload(result.bookId, receipt);
        break;
    case 1:
        // One pending download is held, so a second take of another book while the question is
        // open overwrites it.
        m_pending = PendingDownload{result.bookId, receipt};
        ZVRStoreAlerts::show(kMobileData, QString(),
                             {QStringLiteral("继续"), QStringLiteral("取消")}, kMobileDataAlertTag,
                             this,
                             [this](int index) { alertAnswered(kMobileDataAlertTag, index); });
        break;
    case 0:
        ZVRStoreAlerts::show(kNoNetwork, QString(), {QStringLiteral("确定")});
        break;
    default:
        break;
    }
    return true;
}

void ZVRCogradientModel::startDownload(qint64 bookId, const QString &receipt) {
    // The download manager announces the start (state 2) on the event bus itself.
    if (receipt.isEmpty())
        ZVRDownloadManager::share().startDownloadBook(bookId);
    else
        ZVRDownloadManager::share().startDownloadBook(bookId, receipt);
}

void ZVRCogradientModel::alertAnswered(int tag, int buttonIndex) {
    if (tag == kLoginAlertTag) {
        // Index 1 is "登录"; any other index only closes the alert.
        if (buttonIndex == 1)
            loginToZVR();
        return;
    }
    if (tag == kMobileDataAlertTag) {
        // The pending download is cleared before starting, so takeBook's pending check no longer
        // blocks that book. "取消" drops it, and the book stays taken without a download.
        const std::optional<PendingDownload> pending = m_pending;
        m_pending.reset();
        if (pending && buttonIndex == 0)
            startDownload(pending->bookId, pending->receipt);
        emit changed();
    }
}

// ---------------------------------------------------------------------------------------------
// Restored purchases

QList<std::shared_ptr<ZVRBook>> ZVRCogradientModel::purchasedBooks() {
    QList<std::shared_ptr<ZVRBook>> books;
    // Signed out, the manager gets an empty list.
    if (!isSignedIn())
        return books;
    // Only what the account owns: an entry the server lists as not bought ("未购买") is restored
    // when the store says it was paid.
    for (const auto &entry : std::as_const(m_books))
        if (entry->book && entry->isBuy)
            books.append(entry->book);
    return books;
}

void ZVRCogradientModel::restoreProducts(
    const QList<std::shared_ptr<ZVRRestoreProduct>> &products) {
    // The rows appear at once without titles; restoredRow copes with null products, which are left
    // out of the ids but kept as rows.
    m_products = products;
    QStringList ids;
    for (const auto &p : products)
        if (p)
            ids.append(p->productId);
    if (!m_bookByProductIdSrv)
        m_bookByProductIdSrv = new ZVRBookByProductIdSrv(this);
    m_bookByProductIdSrv->setDelegate(this);
    m_bookByProductIdSrv->getBookDetailByProductIds(ids);
    emit changed();
}

void ZVRCogradientModel::requestDidSuccess(const std::shared_ptr<ZVRBookByProductId> &reply) {
    // Replaces the restored books wholesale; earlier answers are not merged.
    m_productBooks = reply->bookList;
    emit changed();
}

void ZVRCogradientModel::requestDidFailed(const std::shared_ptr<ZVRBookByProductId> &reply) {
    // The rows stay, without titles; the message says why.
    ZVRCommon::alterErrorMessage(*reply);
    emit changed();
}

std::optional<qint64> ZVRCogradientModel::serverIdOfProduct(const QString &productId) {
    // For example, "a.b.123" gives 123, while "a.b", "a.b.c.4" and "a.b.x" give none.
    const QStringList parts = productId.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return std::nullopt;
    bool ok = false;
    const qint64 id = parts.last().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return id;
}

std::shared_ptr<ZVRBook> ZVRCogradientModel::bookWithProductId(const QString &productId) const {
    const auto id = serverIdOfProduct(productId);
    if (!id)
        return nullptr;
    // A linear search; the first book with the id wins.
    for (const auto &book : m_productBooks)
        if (book && book->bookServerId == *id)
            return book;
    return nullptr;
}

ZVRRestoredRow ZVRCogradientModel::restoredRow(int row) const {
    ZVRRestoredRow r;
    // Rows out of range, null or without a matching book keep "下载" with hasBook false, which
    // restoredRowPressed ignores.
    r.buttonText = QStringLiteral("下载");
    if (row < 0 || row >= m_products.size() || !m_products.at(row))
        return r;
    const auto book = bookWithProductId(m_products.at(row)->productId);
    if (!book)
        return r;
    r.hasBook = true;
    r.title = book->bookChineseTitle;
    const auto stored = storedCopy(book->bookServerId);
    // Only a downloaded copy (state 4) turns the button into "继续阅读".
    if (stateOf(stored.get()) == 4) {
        r.opensReader = true;
        r.buttonText = QStringLiteral("继续阅读");
    }
    return r;
}

void ZVRCogradientModel::restoredRowPressed(int row) {
    const ZVRRestoredRow r = restoredRow(row);
    if (!r.hasBook)
        return;
    if (r.opensReader)
        gotoReadBook(row);
    else
        downLoadBookWithOutLogin(row);
}

void ZVRCogradientModel::downLoadBookWithOutLogin(int row) {
    if (row < 0 || row >= m_products.size() || !m_products.at(row))
        return;
    const auto product = m_products.at(row);
    const auto book = bookWithProductId(product->productId);
    if (!book)
        return;
    // These three fields are set on the copy from the source book explicitly, and type 1 marks it
    // as the full copy.
    auto copy = book->copy();
    copy->bookPublisher = book->bookPublisher;
    copy->transtor = book->transtor;
    copy->readableVersion = book->readableVersion;
    copy->bookType = 1;
    // The receipt is kept until the book has arrived: a download cut short (the program stops,
    // the network goes) resumes with it, also after a restart.
    ZVRIAPManager::keepReceipt(product->productId, product->receiptData);
    // The restored variant is used because there is no entry, and the view is told only when
    // something was taken.
    if (takeBook(copy, nullptr, product->receiptData))
        emit changed();
}

void ZVRCogradientModel::gotoReadBook(int row) {
    if (row < 0 || row >= m_products.size() || !m_products.at(row))
        return;
    const auto book = bookWithProductId(m_products.at(row)->productId);
    if (!book)
        return;
    // Any stored copy is opened, whatever its download state.
    if (const auto stored = storedCopy(book->bookServerId))
        postStartReading(stored->bookId);
}

// ---------------------------------------------------------------------------------------------
// Download-status events

std::optional<QString> ZVRCogradientModel::titleOfLocalBook(qint64 bookId, qint64 *serverId,
                                                            int *bookType) const {
    // The local record gives the server id and the type. The title comes from the first listed
    // book, then the first restored book, with that server id. The out parameters are written only
    // on a match.
    const auto stored = ZVRDBAction::sharedDBAction().queryBookByID(bookId);
    if (!stored)
        return std::nullopt;
    const auto titleOf = [&](const ZVRBook &book) -> std::optional<QString> {
        if (book.bookServerId != stored->bookServerId)
            return std::nullopt;
        *serverId = book.bookServerId;
        *bookType = stored->bookType;
        return book.bookChineseTitle.isEmpty() ? book.bookEnglishTitle : book.bookChineseTitle;
    };
    for (const auto &entry : m_books)
        if (entry->book)
            if (auto t = titleOf(*entry->book))
                return t;
    for (const auto &book : m_productBooks)
        if (book)
            if (auto t = titleOf(*book))
                return t;
    return std::nullopt;
}

void ZVRCogradientModel::bookDownloadStatusDidChanged(const platform::Notification &n) {
    const int status = n.userInfo.value(ZVREventManager::DownloadStatusKey).toInt();
    const int code = n.userInfo.value(ZVREventManager::ErrorCodeKey).toInt();
    // A notification without an id reads as -1, which is never a stored book's id in m_retried.
    const qint64 localId = n.userInfo.value(ZVREventManager::DownloadingIDKey, -1).toLongLong();
    // Read before removal: any status other than 2 ends the retry mark, so a retried book's
    // failure is reported once.
    const bool retried = m_retried.contains(localId);
    if (status != 2)
        m_retried.remove(localId);
    // A lapsed sign-in (3) was said once already, with the login offered (ZVRSilentLogin).
    if (status == 7 && retried && code != 3 && (code < 17 || code > 20))
        ZVRStoreAlerts::show(QStringLiteral("下载失败"), ZVRDownloadManager::failureMessage(code),
                             {QStringLiteral("好的")});
    // The removal alerts show whether or not the book was retried; only code 17 puts the title
    // into its text.
    if (n.userInfo.contains(ZVREventManager::DownloadingIDKey) && status == 7 && code >= 17 &&
        code <= 20) {
        const qint64 bookId = n.userInfo.value(ZVREventManager::DownloadingIDKey).toLongLong();
        qint64 serverId = 0;
        int bookType = 0;
        const std::optional<QString> title = titleOfLocalBook(bookId, &serverId, &bookType);
        QString alert;
        switch (code) {
        case 17:
            alert = QStringLiteral("根据相关法律法规和政策，《%1》已经下架")
                        .arg(title.value_or(QString()));
            break;
        case 18:
            alert = QStringLiteral("您选定的图书内容有误已暂时下架，请您浏览其它图书");
            break;
        case 19:
            alert = QStringLiteral("您选定的图书涉及版权问题已被下架，请您浏览其它图书");
            break;
        default:
            alert = QStringLiteral("您选定的图书已下架，请您浏览其它图书");
            break;
        }
        ZVRStoreAlerts::show(alert, QString(), {QStringLiteral("好的")});
        // The copy is deleted only when a listed or restored book matched, using that copy's
        // server id and type. The split is then redone so the item leaves the downloaded list.
        if (title)
            ZVRBookDetailModel::deleteBookByServerId(serverId, bookType);
        findTheDownloadBook();
    }
    // Sent for every status, so a row's label follows each download step.
    emit changed();
}
