#pragma once

#include <QObject>
#include <QString>

#include <functional>

#include <memory>

class ZVRBook;

// The full copy of a trial book on the device, as the reading screen's trial bar asks the hub
// for it ("buyOrDownloadOfficialBook" with the trial's local id), without widgets:
//
//   buyOrDownloadOfficialBook   a full copy downloaded already is opened at once (it needs no
//                               network); else by the network status: none, the network alert;
//                               mobile data, the question (tag 3) whose "继续" goes on and posts
//                               "RefreshBook"; Wi-Fi, at once.
//   startBuyOrDownloadBook      a full copy on the device whose download was paused or failed
//                               is downloaded again; a paid book goes to the purchase manager
//                               (nothing is saved yet) unless it was paid already: a receipt
//                               stored on this device, or (signed in) the account owns it,
//                               fetches the full copy instead; a free one is taken when signed
//                               in, else the sign-in question (tag 10).
//   paySucess                   a purchase of a book whose trial is on the device (and whose
//                               full copy is not) fetches the full copy; a reader showing the
//                               trial is closed first and the copy follows on the next turn.
//   downloadBook                the trial's record as a full copy under a new local id, its
//                               reading state, the download, the trial's cover, then the trial
//                               goes (ZVRBookTaker, the hub's variant).
//
// A full copy is fetched once: a request while the question for it is open, or for a book whose
// full copy is waiting or downloading, changes nothing. What the trial bar offers for each of
// these is ZVRTrialBar's (src/Logic/Reading). Alerts go through the platform's
// presentation (ZVRStoreAlerts). Main thread only.
class ZVRTrialFullCopy : public QObject {
    Q_OBJECT
public:
    static constexpr int kMobileDataAlertTag = 3;
    static constexpr int kLoginAlertTag = 10;

    static inline const QString NoNetworkMessage =
        QStringLiteral("当前网络连接失败！请检查你的网络状态");
    static inline const QString MobileDataQuestion =
        QStringLiteral("检测到您正在使用3G网络，需要继续下载吗？");
    static inline const QString LoginQuestion = QStringLiteral("请登录后使用");

    explicit ZVRTrialFullCopy(QObject *parent = nullptr);

    // What the trial bar's request does on each network status.
    enum class Step { NetworkAlert, AskMobileData, Go };
    static Step stepFor(int networkStatus);
    // The price the full copy is bought at: the USD discount price when a discount applies,
    // else the USD price; 0 for a free book (a discount price of 0 included).
    static double fullCopyPrice(const ZVRBook &prices);

    // "buyOrDownloadOfficialBook".
    void buyOrDownloadOfficialBook(qint64 trialBookId);
    void startBuyOrDownloadBook(qint64 trialBookId);
    // "IAP_VERIFYPURCHASESUCCESS" / "IAP_PAYSUCCESS_WITHOUTLOGIN": the server id and receipt.
    // True when the full copy is stored already or is being fetched for a trial on the device;
    // false when the device holds no copy of the book (someone else must bring it).
    bool paySucess(qint64 bookServerId, const QString &receipt);
    // Closes the reader when it shows the trial (local id) and answers whether it did; the hub
    // sets it. The trial is deleted once the full copy is taken, never under an open reader.
    void setReaderCloser(std::function<bool(qint64 trialBookId)> closer) {
        m_readerCloser = std::move(closer);
    }
    // Takes the full copy of the trial; the new copy's local id, -1 when nothing was taken.
    qint64 downloadBook(qint64 trialBookId, const QString &receiptData);

    // The trial whose full copy is being fetched (the last asked for), -1 before any.
    qint64 trialBookId() const { return m_trialBookId; }
    // A question about the trial is on screen (a second request waits for its answer).
    bool isAsking() const { return m_asking; }

private:
    // Opens the full copy of the trial when it is downloaded ("StartReadingEvent"); false when
    // there is none to open.
    bool openDownloadedFullCopy(qint64 trialBookId);
    void ask(const QString &title, const QStringList &buttons, int tag,
             std::function<void(int)> answered);
    // The book paid here was withdrawn by the web service: its message.
    static void sayWithdrawn(qint64 bookServerId);
    // Pays for the full copy of the trial (server id, price), or fetches it when the signed-in
    // account owns it already. Only for a book this device keeps no payment of.
    void buyUnlessOwned(qint64 trialBookId, qint64 bookServerId, double price);

    qint64 m_trialBookId = -1;
    bool m_asking = false;
    std::function<bool(qint64)> m_readerCloser;
};
