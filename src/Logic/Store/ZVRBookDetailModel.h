#pragma once

#include "Models/Requests/ZVRBookReviewRequest.h"
#include "Models/Requests/ZVRGetBookBuyResp.h"
#include "Services/ZVRIAPManager.h"
#include "Services/ZVRServiceDelegate.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

class ZVRBook;
class ZVRRequest;
class ZVRGetBookBuySrv;
class ZVRBookReviewService;

namespace platform {
struct Notification;
}

// One copy button of the detail page as the state tables make it.
struct ZVRCopyButton {
    QString text;
    bool visible = false;
    bool enabled = false;
    qreal x = 0;              // left edge in the cover row (y 119, 132 × 32)
    bool opensReader = false; // the button opens the copy in the reader (states 4 and 6)

    bool operator==(const ZVRCopyButton &o) const {
        return text == o.text && visible == o.visible && enabled == o.enabled && x == o.x &&
               opensReader == o.opensReader;
    }
};

struct ZVRDetailButtons {
    ZVRCopyButton full;  // tag 10
    ZVRCopyButton trial; // tag 20
    // A purchase whose receipt the web service refused: the state in words, in the left place
    // of the cover row (the full copy's button asks the web service again), and, once the
    // program no longer asks by itself, where help is, under the buttons. Empty otherwise.
    QString refusedState;
    QString help;
};

// A review row of the detail page.
struct ZVRDetailReview {
    QString reviewer, commentTime, title, comment;
};

// What the detail page needs of its screen.
class ZVRBookDetailView {
public:
    virtual ~ZVRBookDetailView() = default;
    // Whether the page is the top of the navigation stack (some alerts show only then).
    virtual bool isTopOfNavigationStack() const = 0;
    // The cover as shown, and whether it is still the placeholder "defaultCover.png".
    virtual QImage coverImage(bool *isPlaceholder) const = 0;
};

// The store's page of one book, without its widgets: the full copy (button tag 10) and the
// trial copy (tag 20) with their local ids and download states, the ownership of the full copy,
// the button texts of the state tables, pressing a button (sign in, network, buy or take),
// the download-status events and their alerts, the abstract's two heights and the first two
// reviews. The view controller ZVRBookDetailViewController shows it.
//
// Taking a copy goes through ZVRBookTaker; the copy's local id is decided at that moment, so a
// copy that the hub saved meanwhile is updated, never stored twice. A paid full copy is bought
// through the purchase manager (ZVRIAPManager); the page owns its ownership query
// (ZVRGetBookBuySrv) and hears its answer, and its review query (ZVRBookReviewService, the
// two latest reviews at every showing). Main thread only.
class ZVRBookDetailModel : public QObject,
                           public ZVRServiceDelegate<ZVRGetBookBuyResp>,
                           public ZVRServiceDelegate<ZVRBookReviewRequest> {
    Q_OBJECT
public:
    static constexpr int kFullCopyTag = 10;
    static constexpr int kTrialTag = 20;
    static constexpr int kLoginAlertTag = 10;
    static constexpr int kBookshelfAlertTag = 20;
    static constexpr qreal kMinAbstractHeight = 45;
    static constexpr qreal kButtonLeftX = 20;
    static constexpr qreal kButtonRightX = 168;

    ZVRBookDetailModel(const std::shared_ptr<ZVRBook> &book, ZVRBookDetailView *view,
                       QObject *parent = nullptr);
    ~ZVRBookDetailModel() override;

    void setFromType(int fromType) { m_fromType = fromType; }
    int fromType() const { return m_fromType; }
    std::shared_ptr<ZVRBook> book() const { return m_book; }
    std::shared_ptr<ZVRBook> officialBook() const { return m_official; }
    std::shared_ptr<ZVRBook> trialBook() const { return m_trial; }
    // -1 not known yet, 0 not owned, 1 owned (the web service's word).
    int alreadyPaid() const { return m_alreadyPaid; }
    // A receipt of the book's full copy is kept on this device: it was paid here, and the web
    // service has not confirmed it or the book has not arrived yet (refused or not).
    bool paidOnDevice() const { return m_kept != ZVRIAPManager::KeptPayment::None; }
    ZVRIAPManager::KeptPayment keptPayment() const { return m_kept; }
    // What the page shows: bought (1) when the web service says so or a receipt of the book
    // waits on this device, else alreadyPaid().
    int ownership() const {
        return m_alreadyPaid == 1 || m_kept == ZVRIAPManager::KeptPayment::Waiting ? 1
                                                                                   : m_alreadyPaid;
    }
    // The web service refused the receipt of the book paid here, does not say that the account
    // owns it, and no full copy is on its way or on the device: the page says so and offers to
    // ask again, never the price (the store has charged) nor a download.
    bool purchaseRefused() const;
    // The book paid here was withdrawn by the web service (its download answered 17 to 20) and
    // no full copy is on the device: the page says so and offers nothing, the receipt is kept.
    bool purchaseWithdrawn() const;
    int lastPressedButtonTag() const { return m_lastPressedButtonTag; }
    bool isOwnershipQueryRunning() const { return m_ownershipQueryRunning; }

    // The ownership answer: owned when "isBuy" is true; a failure: its message, not owned.
    void requestDidSuccess(const std::shared_ptr<ZVRGetBookBuyResp> &reply) override;
    void requestDidFailed(const std::shared_ptr<ZVRGetBookBuyResp> &reply) override;
    // The review answer: its total and reviews. A failure: its message; the reviews shown and
    // the ownership stay as they are.
    void requestDidSuccess(const std::shared_ptr<ZVRBookReviewRequest> &reply) override;
    void requestDidFailed(const std::shared_ptr<ZVRBookReviewRequest> &reply) override;

    // ---- Life of the page ----
    // Loading: the copies, the download-status events, ownership, the purchase notifications,
    // the analytics event "bookName".
    void viewDidLoad();
    // Each showing: the copies again and the first two reviews. A full copy paid on this device
    // that is not on it (or whose download failed) is taken with its receipt on Wi-Fi.
    void viewWillAppear();
    // The copies' local ids and states from the store: a stored copy of this server id and
    // type, else the next free ids (m + 1 for the full copy, m + 2 for the trial) and state 0.
    void initBookData();

    // ---- The state tables ----
    static ZVRCopyButton trialButton(int trialState);
    static ZVRDetailButtons buttonsFor(int alreadyPaid, int fullState, int trialState,
                                       const ZVRBook &book);
    // The buttons of a refused purchase (givenUp: the program no longer asks by itself).
    static ZVRDetailButtons refusedButtons(bool givenUp);
    // The buttons of a paid book the web service withdrew (its withdrawal code): none, the
    // state and its message.
    static ZVRDetailButtons withdrawnButtons(int code);
    ZVRDetailButtons buttons() const;
    // The cover row's height: 116 while ownership is not known (and no refusal is to be said),
    // else 156.
    qreal coverRowHeight() const {
        return ownership() == -1 && !purchaseRefused() && !purchaseWithdrawn() ? 116 : 156;
    }

    // ---- Pressing a copy button ----
    enum class PressStep { AskLogin, NoNetwork, AskMobileData, Go, Nothing };
    enum class Road { Buy, Take };
    // What a press leads to first (by account, price and the network state) ...
    static PressStep pressStep(int tag, bool signedIn, double price, int networkStatus);
    // ... and, once it goes on, whether it buys the full copy or takes the pressed copy. A full
    // copy paid on this device already (a stored receipt, or a stored copy) is taken, never
    // bought again.
    static Road road(int tag, double price, int alreadyPaid, bool paidOnDevice = false);
    // A press on the button `tag` (in a state other than 4 and 6). On a refused purchase the
    // full copy's button asks the web service again, once (the network permitting): a
    // verification, or the full copy's download with the receipt kept without an order.
    void downloadButtonPressed(int tag);
    // A press on a button in state 4 or 6: posts "StartReadingEvent" with that copy's id.
    void gotoReadingBook(int tag);

    // ---- The abstract ----
    // "书籍简介:" with the Chinese abstract (the English one when it is empty).
    QString abstractText() const;
    void setMaxAbstractHeight(qreal height) { m_maxAbstractHeight = height; }
    qreal maxAbstractHeight() const { return m_maxAbstractHeight; }
    bool showWhole() const { return m_showWhole; }
    void toggleAbstract();
    // The abstract's height as shown: the full one when expanded or not above 45, else 45.
    qreal abstractHeight() const;

    // ---- Reviews ----
    static constexpr int kReviewPageSize = 2;
    const QList<ZVRDetailReview> &reviews() const { return m_reviews; }
    qint64 reviewTotal() const { return m_reviewTotal; }
    bool isReviewQueryRunning() const { return m_bookReviewService != nullptr; }
    // A review's text as the page shows it: the server's cleaned text with its character
    // references ("&amp;", "&#8212;", "&#x4E66;") turned into the characters they stand for.
    static QString commentText(const QString &comment);

    // Deletes the stored copy of a removed book (the copy of this server id and type: its
    // partial file, files and record), then posts "BookDownloadStatusDidChangedNotification"
    // without user info so that the bookshelf redraws. The purchased-books screen does the same.
    static void deleteBookByServerId(qint64 serverId, int bookType);

    // ---- Events (public for the tests that post them) ----
    void bookDownloadStatusDidChanged(const platform::Notification &n);
    void purchaseSuccess(const platform::Notification &n);
    void purchaseSuccessWithOutLogin(const platform::Notification &n);
    // A payment of a book ("IAP_PAYSUCCESS") or a verification that failed
    // ("IAP_VERIFYPURCHASEFAILED"): the kept receipts may have changed.
    void paymentKept(const platform::Notification &n);

signals:
    // Something shown changed: redraw.
    void changed();
    // The progress overlay on the table.
    void busyChanged(bool busy);

private:
    void startOwnershipQuery();
    void endOwnershipQuery();
    void startReviewQuery();
    void endReviewQuery();
    // A failed ownership query: its message, the overlay down, not owned, both queries ended.
    void queryFailed(const ZVRRequest &reply);
    void askPurchaseManager(double price);
    void startBuyOrDownloadBook();
    void takeCopy(int tag, const QString &receipt);
    // The full copy paid on this device, taken with its receipt when it is not on the device or
    // its download failed (on Wi-Fi only).
    void takeKeptPurchase();
    // A trial of the book is stored: the hub fetches the full copy in its place.
    bool trialIsWithTheHub();
    void setCopyState(const std::shared_ptr<ZVRBook> &copy, int state);
    static int stateOf(const std::shared_ptr<ZVRBook> &copy);

    std::shared_ptr<ZVRBook> m_book;
    ZVRBookDetailView *m_view;
    std::shared_ptr<ZVRBook> m_official;
    std::shared_ptr<ZVRBook> m_trial;
    int m_fromType = 0;
    int m_alreadyPaid = -1;
    int m_lastPressedButtonTag = 0;
    bool m_showWhole = false;
    qreal m_maxAbstractHeight = 0;
    QList<ZVRDetailReview> m_reviews;
    qint64 m_reviewTotal = 0;
    bool m_ownershipQueryRunning = false;
    ZVRGetBookBuySrv *m_getBookBuySrv = nullptr;
    std::shared_ptr<ZVRBookReviewRequest> m_bookReviewRequest;
    ZVRBookReviewService *m_bookReviewService = nullptr;
    bool m_loaded = false;
    ZVRIAPManager::KeptPayment m_kept = ZVRIAPManager::KeptPayment::None;
    // Copies (local ids) being downloaded again after a failure.
    QSet<qint64> m_retried;
};
