#include "Logic/Store/ZVRBookDetailModel.h"

#include "Logic/Store/ZVRBookTaker.h"
#include "Logic/Store/ZVRStoreAlerts.h"
#include "Logic/Store/ZVRStorePrices.h"
#include "Models/Layout/ZVRHtmlText.h"
#include "Models/Requests/ZVRRequest.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRBookDownload.h"
#include "Models/ZVRBookReview.h"
#include "Platform/Analytics.h"
#include "Platform/Log.h"
#include "Platform/NotificationCenter.h"
#include "Services/ZVRBookReviewService.h"
#include "Services/ZVRDownloadManager.h"
#include "Services/ZVRGetBookBuySrv.h"
#include "Services/ZVRIAPManager.h"
#include "Utils/ZVRCommon.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVREventManager.h"
#include "Utils/ZVRFileManager.h"
#include "Utils/ZVRSharedValues.h"

namespace {

const QString &kPurchaseVerified = ZVRIAPManager::VerifyPurchaseSuccessNotification;
const QString &kPaidWithoutLogin = ZVRIAPManager::PaySuccessWithoutLoginNotification;
const QString &kPaidWithAccount = ZVRIAPManager::PaySuccessNotification;
const QString &kVerificationFailed = ZVRIAPManager::VerifyPurchaseFailedNotification;

// A copy of the store book as one of the page's two copies.
std::shared_ptr<ZVRBook> copyOf(const ZVRBook &book, int type) {
    auto copy = book.copy();
    copy->bookPublisher = book.bookPublisher;
    copy->transtor = book.transtor;
    copy->readableVersion = book.readableVersion;
    copy->bookType = type;
    copy->bookDownload = std::make_shared<ZVRBookDownload>();
    return copy;
}

// The character of a numeric reference without its "&#" and ";" ("8212", "x4E66"): only
// ASCII digits, a scalar value that is no surrogate and no control character but line breaks
// and tabs; 0 for anything else.
char32_t numericReference(QStringView ref) {
    const bool hex = !ref.isEmpty() && (ref.front() == u'x' || ref.front() == u'X');
    const QStringView digits = ref.mid(hex ? 1 : 0);
    if (digits.isEmpty() || digits.size() > 8)
        return 0;
    char32_t value = 0;
    for (const QChar d : digits) {
        const char16_t u = d.unicode();
        int v = -1;
        if (u >= u'0' && u <= u'9')
            v = u - u'0';
        else if (hex && u >= u'a' && u <= u'f')
            v = u - u'a' + 10;
        else if (hex && u >= u'A' && u <= u'F')
            v = u - u'A' + 10;
        if (v < 0)
            return 0;
        value = value * (hex ? 16 : 10) + char32_t(v);
    }
    const bool control = value < 0x20 && value != u'\n' && value != u'\t';
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF) || control ||
        (value >= 0x7F && value < 0xA0))
        return 0;
    return value;
}

void showDetailNoNetworkAlert() {
    ZVRStoreAlerts::show(QStringLiteral("当前网络连接失败！请检查你的网络状态"), QString(),
                         {QStringLiteral("确定")});
}

void postLoginRequest() {
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("ShowLoginViewEvent"));
}

} // namespace

ZVRBookDetailModel::ZVRBookDetailModel(const std::shared_ptr<ZVRBook> &book,
                                       ZVRBookDetailView *view, QObject *parent)
    : QObject(parent), m_book(book ? book : std::make_shared<ZVRBook>()), m_view(view) {
    m_official = copyOf(*m_book, 1);
    m_trial = copyOf(*m_book, 2);
}

ZVRBookDetailModel::~ZVRBookDetailModel() {
    ZVREventManager::Unregister(this);
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    endOwnershipQuery();
    endReviewQuery();
}

// ---------------------------------------------------------------------------------------------
// Life of the page

void ZVRBookDetailModel::viewDidLoad() {
    m_alreadyPaid = -1;
    initBookData();
    ZVREventManager::Register(this, &ZVRBookDetailModel::bookDownloadStatusDidChanged,
                              ZVREventManager::BookDownloadStatusDidChangedNotification);
    m_showWhole = false;
    const int fullState = stateOf(m_official);
    if (fullState == 4 || fullState == 3 || fullState == 2)
        m_alreadyPaid = 1;
    else if (ZVRCommon::isAccountLogin())
        startOwnershipQuery();
    else
        m_alreadyPaid = 0;
    auto &center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, kPurchaseVerified,
                       [this](const platform::Notification &n) { purchaseSuccess(n); });
    center.addObserver(this, kPaidWithoutLogin,
                       [this](const platform::Notification &n) { purchaseSuccessWithOutLogin(n); });
    center.addObserver(this, kPaidWithAccount,
                       [this](const platform::Notification &n) { paymentKept(n); });
    center.addObserver(this, kVerificationFailed,
                       [this](const platform::Notification &n) { paymentKept(n); });
    platform::Analytics::shared().event(QStringLiteral("bookName"), m_book->bookChineseTitle);
    m_loaded = true;
    emit changed();
}

void ZVRBookDetailModel::viewWillAppear() {
    initBookData();
    m_reviewTotal = 0;
    m_reviews.clear();
    startReviewQuery();
    takeKeptPurchase();
    emit changed();
}

void ZVRBookDetailModel::takeKeptPurchase() {
    // Only a receipt the web service never refused goes with a download.
    if (m_kept != ZVRIAPManager::KeptPayment::Waiting ||
        ZVRSharedValues::shared().currentNetworkStatus != 2)
        return;
    const int state = stateOf(m_official);
    if ((state != 0 && state != ZVRDownloadManager::kStateFailed) || trialIsWithTheHub())
        return;
    const QString receipt = ZVRIAPManager::storedReceiptForBook(m_book->bookServerId);
    if (receipt.isEmpty())
        return;
    ZVRLOG(QStringLiteral("book %1 was paid on this device: its full copy is taken")
               .arg(m_book->bookServerId));
    m_lastPressedButtonTag = kFullCopyTag;
    takeCopy(kFullCopyTag, receipt);
}

void ZVRBookDetailModel::paymentKept(const platform::Notification &n) {
    if (n.userInfo.value(ZVRIAPManager::BookIdKey).toLongLong() != m_book->bookServerId)
        return;
    initBookData();
    emit changed();
}

void ZVRBookDetailModel::initBookData() {
    auto &db = ZVRDBAction::sharedDBAction();
    const qint64 m = db.getMaxBookID();
    const auto fill = [&](const std::shared_ptr<ZVRBook> &copy, int type, qint64 nextId) {
        if (const auto stored = db.queryBookByServerID(m_book->bookServerId, type)) {
            copy->bookId = stored->bookId;
            copy->bookDownload =
                stored->bookDownload ? stored->bookDownload : std::make_shared<ZVRBookDownload>();
        } else {
            copy->bookId = nextId;
            copy->bookDownload = std::make_shared<ZVRBookDownload>();
        }
    };
    fill(m_official, 1, m + 1);
    fill(m_trial, 2, m + 2);
    m_kept = ZVRIAPManager::keptPaymentOf(m_book->bookServerId);
}

bool ZVRBookDetailModel::purchaseRefused() const {
    const int state = stateOf(m_official);
    return ZVRIAPManager::isRefused(m_kept) && m_alreadyPaid != 1 &&
           (state == 0 || state == ZVRDownloadManager::kStateFailed);
}

bool ZVRBookDetailModel::purchaseWithdrawn() const {
    const int state = stateOf(m_official);
    return m_kept == ZVRIAPManager::KeptPayment::Withdrawn &&
           (state == 0 || state == ZVRDownloadManager::kStateFailed);
}

int ZVRBookDetailModel::stateOf(const std::shared_ptr<ZVRBook> &copy) {
    return copy && copy->bookDownload ? copy->bookDownload->downloadState : 0;
}

void ZVRBookDetailModel::setCopyState(const std::shared_ptr<ZVRBook> &copy, int state) {
    if (!copy->bookDownload)
        copy->bookDownload = std::make_shared<ZVRBookDownload>();
    copy->bookDownload->downloadState = state;
}

// ---------------------------------------------------------------------------------------------
// The state tables

ZVRCopyButton ZVRBookDetailModel::trialButton(int state) {
    ZVRCopyButton b;
    b.visible = true;
    b.x = kButtonRightX;
    switch (state) {
    case 0:
        b.text = QStringLiteral("试读");
        b.enabled = true;
        break;
    case 1:
    case 2:
        b.text = QStringLiteral("下载中");
        break;
    case 3:
        b.text = QStringLiteral("暂停下载");
        b.enabled = true;
        break;
    case 4:
    case 6:
        b.text = QStringLiteral("阅读试读");
        b.enabled = true;
        b.opensReader = true;
        break;
    case 5:
        b.text = QStringLiteral("解压中");
        break;
    case 7:
        // A failed download is tried again by a tap.
        b.text = QStringLiteral("下载失败");
        b.enabled = true;
        break;
    default:
        b.text = QStringLiteral("下载失败");
        break;
    }
    return b;
}

ZVRDetailButtons ZVRBookDetailModel::buttonsFor(int alreadyPaid, int fullState, int trialState,
                                                const ZVRBook &book) {
    ZVRDetailButtons b;
    const bool owned = alreadyPaid == 1;
    // Placement by ownership.
    b.trial = trialButton(trialState);
    b.full.visible = alreadyPaid != -1;
    b.full.x = owned ? kButtonRightX : kButtonLeftX;
    b.trial.visible = alreadyPaid == 0;

    // The full copy's text by its state.
    ZVRCopyButton &f = b.full;
    switch (fullState) {
    case 0:
        f.text = owned ? QStringLiteral("下载") : ZVRStorePrices::officialPriceText(book);
        f.enabled = true;
        break;
    case 1:
    case 2:
        f.text = QStringLiteral("下载中");
        break;
    case 3:
        f.text = QStringLiteral("暂停下载");
        f.enabled = true;
        break;
    case 4:
    case 6:
        f.text = QStringLiteral("阅 读");
        f.enabled = true;
        f.opensReader = true;
        if (!owned) {
            b.trial.visible = false;
            f.x = kButtonRightX;
        }
        break;
    case 5:
        f.text = QStringLiteral("解压中");
        break;
    case 7:
        // A failed download is no dead end: a tap tries again. The trial stays at hand for a
        // book that is not owned.
        f.text = QStringLiteral("下载失败");
        f.enabled = true;
        break;
    default:
        f.text = QStringLiteral("下载失败");
        break;
    }
    if (alreadyPaid == -1)
        b.trial.visible = false;
    return b;
}

ZVRDetailButtons ZVRBookDetailModel::refusedButtons(bool givenUp) {
    ZVRDetailButtons b;
    b.refusedState = QStringLiteral("购买未通过验证");
    if (givenUp)
        b.help = ZVRIAPManager::helpAfterRefusal();
    b.full.text = QStringLiteral("重新验证");
    b.full.visible = true;
    b.full.enabled = true;
    b.full.x = kButtonRightX;
    return b;
}

ZVRDetailButtons ZVRBookDetailModel::withdrawnButtons(int code) {
    ZVRDetailButtons b;
    b.refusedState = QStringLiteral("该图书已下架");
    b.help = ZVRKeptReceipts::withdrawnMessage(code);
    return b;
}

ZVRDetailButtons ZVRBookDetailModel::buttons() const {
    if (purchaseWithdrawn())
        return withdrawnButtons(ZVRKeptReceipts::withdrawalOf(m_book->bookServerId));
    if (purchaseRefused())
        return refusedButtons(m_kept == ZVRIAPManager::KeptPayment::GivenUp);
    // A book paid on this device reads as bought ("下载", or its download's state), never with
    // its price, until the web service has confirmed it and the book has arrived.
    return buttonsFor(ownership(), stateOf(m_official), stateOf(m_trial), *m_book);
}

// ---------------------------------------------------------------------------------------------
// Pressing a copy button

ZVRBookDetailModel::PressStep ZVRBookDetailModel::pressStep(int tag, bool signedIn, double price,
                                                            int networkStatus) {
    if (!signedIn && tag == kFullCopyTag && price == 0.0)
        return PressStep::AskLogin;
    switch (networkStatus) {
    case 0:
        return PressStep::NoNetwork;
    case 1:
        return PressStep::AskMobileData;
    case 2:
        return PressStep::Go;
    default:
        return PressStep::Nothing;
    }
}

ZVRBookDetailModel::Road ZVRBookDetailModel::road(int tag, double price, int alreadyPaid,
                                                  bool paidOnDevice) {
    return tag == kFullCopyTag && price > 0 && alreadyPaid != 1 && !paidOnDevice ? Road::Buy
                                                                                 : Road::Take;
}

void ZVRBookDetailModel::downloadButtonPressed(int tag) {
    if (tag != kFullCopyTag && tag != kTrialTag)
        return;
    m_lastPressedButtonTag = tag;
    // A refused purchase is asked about again, at once: by its verification, or, paid without
    // an order, by one download of the full copy with its receipt.
    initBookData();
    // Withdrawn: the page offers nothing, and nothing is started.
    if (purchaseWithdrawn())
        return;
    if (tag == kFullCopyTag && purchaseRefused()) {
        if (ZVRSharedValues::shared().currentNetworkStatus == 0)
            showDetailNoNetworkAlert();
        else
            ZVRIAPManager::shareInstance().verifyAgain(
                m_book->bookServerId,
                [this](const QString &receipt) { takeCopy(kFullCopyTag, receipt); });
        return;
    }
    const double price = ZVRStorePrices::askedPrice(*m_book);
    switch (pressStep(tag, ZVRCommon::isAccountLogin(), price,
                      ZVRSharedValues::shared().currentNetworkStatus)) {
    case PressStep::AskLogin:
        ZVRStoreAlerts::show(QStringLiteral("请登录后使用"), QString(),
                             {QStringLiteral("取消"), QStringLiteral("登录")}, kLoginAlertTag, this,
                             [](int index) {
                                 if (index == 1)
                                     postLoginRequest();
                             });
        break;
    case PressStep::NoNetwork:
        showDetailNoNetworkAlert();
        break;
    case PressStep::AskMobileData:
        ZVRStoreAlerts::show(QStringLiteral("检测到您正在使用3G网络，需要继续下载吗？"), QString(),
                             {QStringLiteral("继续"), QStringLiteral("取消")}, 0, this,
                             [this](int index) {
                                 if (index == 0)
                                     startBuyOrDownloadBook();
                             });
        break;
    case PressStep::Go:
        startBuyOrDownloadBook();
        break;
    case PressStep::Nothing:
        break;
    }
}

void ZVRBookDetailModel::startBuyOrDownloadBook() {
    const double price = ZVRStorePrices::askedPrice(*m_book);
    // Paid on this device already: a receipt whose book has not arrived, or a full copy that is
    // stored (a download that failed or was paused). It is fetched, never paid again.
    initBookData();
    const QString receipt = m_lastPressedButtonTag == kFullCopyTag
                                ? ZVRIAPManager::storedReceiptForBook(m_book->bookServerId)
                                : QString();
    const bool paidOnDevice = !receipt.isEmpty() || stateOf(m_official) != 0 ||
                              m_kept != ZVRIAPManager::KeptPayment::None;
    if (road(m_lastPressedButtonTag, price, m_alreadyPaid, paidOnDevice) == Road::Buy) {
        askPurchaseManager(price);
        return;
    }
    takeCopy(m_lastPressedButtonTag, receipt);
}

void ZVRBookDetailModel::askPurchaseManager(double price) {
    // Nothing is saved here; the page waits for "IAP_VERIFYPURCHASESUCCESS" (with an account)
    // or "IAP_PAYSUCCESS_WITHOUTLOGIN" (without one), observed since the page loaded.
    auto &manager = ZVRIAPManager::shareInstance();
    if (ZVRCommon::isAccountLogin())
        manager.buyBook(m_book->bookServerId, float(price));
    else
        manager.buyBookWithOutLogin(m_book->bookServerId, float(price));
}

void ZVRBookDetailModel::takeCopy(int tag, const QString &receipt) {
    // The copies as stored now: the hub may have taken the full copy of a trial meanwhile, and
    // a copy that is waiting, downloading or downloaded is not taken (or downloaded) twice.
    initBookData();
    const std::shared_ptr<ZVRBook> copy = tag == kFullCopyTag ? m_official : m_trial;
    const int stored = stateOf(copy);
    if (stored == 1 || stored == 2 || stored == 4) {
        emit changed();
        return;
    }
    // The pressed button reads "下载中" (disabled) at once. A copy that failed before is being
    // tried again: should it fail again, the reason is shown.
    if (stored == 7)
        m_retried.insert(copy->bookId);
    setCopyState(copy, 2);
    emit changed();
    ZVRBookTaker::Order order;
    order.variant = receipt.isEmpty() ? ZVRBookTaker::Variant::Page
                                      : ZVRBookTaker::Variant::PagePaidWithoutAccount;
    order.book = copy;
    order.receipt = receipt;
    if (m_view)
        order.cover = m_view->coverImage(&order.coverIsPlaceholder);
    const ZVRBookTaker::Result result = ZVRBookTaker::take(order);
    if (!result.ok)
        ZVRLOG(QStringLiteral("book %1 was not taken").arg(copy->bookServerId));
    initBookData();
    emit changed();
}

void ZVRBookDetailModel::gotoReadingBook(int tag) {
    const qint64 id = tag == kFullCopyTag ? m_official->bookId : m_trial->bookId;
    platform::NotificationCenter::defaultCenter().post(
        QStringLiteral("StartReadingEvent"),
        QVariantMap{{QStringLiteral("bookID"), QString::number(id)}});
}

// ---------------------------------------------------------------------------------------------
// The abstract

QString ZVRBookDetailModel::abstractText() const {
    const QString text = m_book->bookChineseAbstract.isEmpty() ? m_book->bookEnglishAbstract
                                                               : m_book->bookChineseAbstract;
    return QStringLiteral("书籍简介:") + text;
}

void ZVRBookDetailModel::toggleAbstract() {
    m_showWhole = !m_showWhole;
    emit changed();
}

qreal ZVRBookDetailModel::abstractHeight() const {
    if (m_maxAbstractHeight <= kMinAbstractHeight || m_showWhole)
        return m_maxAbstractHeight;
    return kMinAbstractHeight;
}

// ---------------------------------------------------------------------------------------------
// Queries

void ZVRBookDetailModel::startOwnershipQuery() {
    // A query still running is replaced; its answer is dropped.
    endOwnershipQuery();
    m_getBookBuySrv = new ZVRGetBookBuySrv(this);
    m_getBookBuySrv->setDelegate(this);
    m_ownershipQueryRunning = true;
    emit busyChanged(true);
    m_getBookBuySrv->authenticatBookById(m_book->bookServerId);
}

void ZVRBookDetailModel::endOwnershipQuery() {
    m_ownershipQueryRunning = false;
    if (!m_getBookBuySrv)
        return;
    m_getBookBuySrv->setDelegate(nullptr);
    m_getBookBuySrv->deleteLater(); // may be inside its own answer
    m_getBookBuySrv = nullptr;
}

void ZVRBookDetailModel::requestDidSuccess(const std::shared_ptr<ZVRGetBookBuyResp> &reply) {
    emit busyChanged(false);
    m_alreadyPaid = reply->isBuy ? 1 : 0;
    endOwnershipQuery();
    emit changed();
}

void ZVRBookDetailModel::requestDidFailed(const std::shared_ptr<ZVRGetBookBuyResp> &reply) {
    queryFailed(*reply);
}

void ZVRBookDetailModel::startReviewQuery() {
    // A query still running (an earlier showing) is replaced; its answer is dropped.
    endReviewQuery();
    m_bookReviewRequest = std::make_shared<ZVRBookReviewRequest>();
    m_bookReviewRequest->bookId = m_book->bookServerId;
    m_bookReviewRequest->start = 0;
    m_bookReviewRequest->maximumSize = kReviewPageSize;
    m_bookReviewService = new ZVRBookReviewService(this);
    m_bookReviewService->setDelegate(this);
    m_bookReviewService->getBookReview(m_bookReviewRequest);
}

void ZVRBookDetailModel::endReviewQuery() {
    if (!m_bookReviewService)
        return;
    m_bookReviewService->setDelegate(nullptr);
    m_bookReviewService->deleteLater(); // may be inside its own answer
    m_bookReviewService = nullptr;
}

void ZVRBookDetailModel::requestDidSuccess(const std::shared_ptr<ZVRBookReviewRequest> &reply) {
    m_reviewTotal = reply->total;
    if (m_bookReviewRequest && m_bookReviewRequest->start.value_or(0) == 0)
        m_bookReviewRequest->maximumSize = kReviewPageSize;
    for (const auto &review : std::as_const(reply->bookReviewList)) {
        if (!review)
            continue;
        m_reviews.append(ZVRDetailReview{review->reviewer, review->commentTime, review->title,
                                         commentText(review->comment)});
    }
    endReviewQuery();
    emit changed();
}

void ZVRBookDetailModel::requestDidFailed(const std::shared_ptr<ZVRBookReviewRequest> &reply) {
    // A review list that could not be read says so and leaves the rest of the page alone: the
    // ownership of the full copy (known, or still being asked) is not the reviews' to change.
    ZVRCommon::alterErrorMessage(*reply);
    endReviewQuery();
    emit changed();
}

QString ZVRBookDetailModel::commentText(const QString &comment) {
    QString out;
    out.reserve(comment.size());
    const qsizetype n = comment.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = comment.at(i);
        // A reference is short: look for its ";" within the next few characters only.
        const qsizetype found =
            c == u'&' ? QStringView(comment).mid(i + 1, 12).indexOf(u';') : qsizetype(-1);
        const qsizetype semi = found < 0 ? -1 : i + 1 + found;
        if (semi < 0) {
            out.append(c);
            ++i;
            continue;
        }
        const QStringView ref = QStringView(comment).mid(i + 1, semi - i - 1);
        char32_t code = 0;
        if (ref.startsWith(u'#')) {
            code = numericReference(ref.mid(1));
        } else if (const QChar named = ZVRHtmlText::namedCharacter(ref); !named.isNull()) {
            code = named.unicode();
        }
        if (!code) {
            out.append(c);
            ++i;
            continue;
        }
        out.append(QString::fromUcs4(&code, 1));
        i = semi + 1;
    }
    return out;
}

void ZVRBookDetailModel::queryFailed(const ZVRRequest &reply) {
    ZVRCommon::alterErrorMessage(reply);
    emit busyChanged(false);
    m_alreadyPaid = 0;
    endOwnershipQuery();
    endReviewQuery();
    emit changed();
}

// ---------------------------------------------------------------------------------------------
// Events

void ZVRBookDetailModel::purchaseSuccess(const platform::Notification &n) {
    if (n.userInfo.value(QStringLiteral("IAP_BOOKID")).toLongLong() != m_book->bookServerId)
        return;
    // The account owns the book now: it comes to the shelf at once, as a purchase without an
    // account does ("下载中", then "已添加至书架"), and the ownership is asked again.
    m_alreadyPaid = 1;
    startOwnershipQuery();
    if (trialIsWithTheHub()) {
        emit changed();
        return;
    }
    m_lastPressedButtonTag = kFullCopyTag;
    takeCopy(kFullCopyTag, QString());
}

bool ZVRBookDetailModel::trialIsWithTheHub() {
    // The hub replaces a trial on the device by the full copy (after closing a reader that
    // shows it); the page does not take the copy beside it.
    initBookData();
    return stateOf(m_trial) != 0;
}

void ZVRBookDetailModel::purchaseSuccessWithOutLogin(const platform::Notification &n) {
    const qint64 id = n.userInfo.value(QStringLiteral("IAP_BOOKID")).toLongLong();
    if (id != m_official->bookServerId) {
        ZVRStoreAlerts::show(
            QStringLiteral("提示"),
            QStringLiteral("信息验证有误，如您已付款请到同步页面找回已购买的图书。"),
            {QStringLiteral("好的")});
        return;
    }
    // Only for this page's own book, and not when a full copy is already stored.
    if (ZVRDBAction::sharedDBAction().queryBookByServerID(id, 1) || trialIsWithTheHub()) {
        emit changed();
        return;
    }
    m_lastPressedButtonTag = kFullCopyTag;
    takeCopy(kFullCopyTag, n.userInfo.value(QStringLiteral("IAP_PURCHASERECEIPT")).toString());
}

void ZVRBookDetailModel::bookDownloadStatusDidChanged(const platform::Notification &n) {
    if (!n.userInfo.contains(ZVREventManager::DownloadingIDKey))
        return;
    const qint64 id = n.userInfo.value(ZVREventManager::DownloadingIDKey).toLongLong();
    // A copy of this book taken elsewhere (a paid book delivered to the shelf) may have another
    // local id than the page expected: the stored copies are read again.
    if (id != m_official->bookId && id != m_trial->bookId)
        initBookData();
    std::shared_ptr<ZVRBook> copy;
    if (id == m_official->bookId)
        copy = m_official;
    else if (id == m_trial->bookId)
        copy = m_trial;
    else
        return;
    int status = n.userInfo.value(ZVREventManager::DownloadStatusKey).toInt();
    const int code = n.userInfo.value(ZVREventManager::ErrorCodeKey).toInt();
    const bool top = m_view && m_view->isTopOfNavigationStack();
    // A copy tried again after a failure: a new failure says why.
    const bool retried = m_retried.contains(id);
    if (status != 2)
        m_retried.remove(id);
    if (status == 7 && code == 3) {
        // The sign-in lapsed and could not be renewed: the reader has been signed out, told so
        // once and offered the login by the service layer (ZVRSilentLogin); the page adds no
        // message of its own.
        ZVRCommon::deleteBookData(id);
        status = 0;
    } else if (status == 7 && code >= 18 && code <= 20) {
        ZVRStoreAlerts::show(QStringLiteral("该图书已下架，请您浏览其它图书"), QString(),
                             {QStringLiteral("好的")});
        deleteBookByServerId(m_book->bookServerId, copy->bookType);
        status = 0;
    } else if (status == 7 && code == 17) {
        const QString title = m_book->bookChineseTitle.isEmpty() ? m_book->bookEnglishTitle
                                                                 : m_book->bookChineseTitle;
        ZVRStoreAlerts::show(QStringLiteral("根据相关法律法规和政策，《%1》已经下架").arg(title),
                             QString(), {QStringLiteral("好的")});
        deleteBookByServerId(m_book->bookServerId, copy->bookType);
        status = 0;
    } else if (status == 7 && retried && top) {
        ZVRStoreAlerts::show(QStringLiteral("下载失败"), ZVRDownloadManager::failureMessage(code),
                             {QStringLiteral("好的")});
    } else if (status == 4 && top) {
        const int fromType = m_fromType;
        ZVRStoreAlerts::show(QStringLiteral("已添加至书架,跳转到书架"), QString(),
                             {QStringLiteral("取消"), QStringLiteral("确认")}, kBookshelfAlertTag,
                             this, [fromType](int index) {
                                 if (index != 1)
                                     return;
                                 QVariantMap info;
                                 if (fromType == 1)
                                     info.insert(QStringLiteral("home"), QStringLiteral("20"));
                                 platform::NotificationCenter::defaultCenter().post(
                                     QStringLiteral("goBookshelfView"), QVariant(), info);
                             });
    }
    setCopyState(copy, status);
    // A failed download may have been a refusal of the receipt it went with.
    m_kept = ZVRIAPManager::keptPaymentOf(m_book->bookServerId);
    emit changed();
}

void ZVRBookDetailModel::deleteBookByServerId(qint64 serverId, int bookType) {
    auto &db = ZVRDBAction::sharedDBAction();
    // The copy the withdrawal is about: a trial and a full copy of one book are two copies.
    if (const auto stored = db.queryBookByServerID(serverId, bookType)) {
        ZVRFileManager::removeBookTempPartFile(stored->bookId);
        ZVRFileManager::removeBookFiles(stored->bookId);
        db.deleteBookByID(stored->bookId);
    }
    platform::NotificationCenter::defaultCenter().post(
        ZVREventManager::BookDownloadStatusDidChangedNotification);
}
