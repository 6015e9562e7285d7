#pragma once

#include "Services/ZVRKeptReceipts.h"

#include <QtGlobal>

class ZVRBook;

// What a tap on a book of the shelf (or Space/Return on it) does, from what the device knows of
// the book: its download state, whether it is a full copy, and the payment kept for it.
//
// A whole book opens; a book on its way (waiting or downloading) stops and the queue goes on; a
// paused or failed one is downloaded again (a receipt still waiting for the web service goes
// with it, so a book paid while the web service was away arrives). A full copy paid on this
// device whose receipt the web service refused is never downloaded by a tap, neither with that
// receipt nor without one: the tap asks the web service again about the purchase
// (ZVRIAPManager::verifyAgain), and the answer says where help is. One the web service withdrew
// says so and starts nothing. In edit mode a tap marks the
// book for deletion, or unmarks it; the sample book stays.
class ZVRShelfTap {
public:
    enum class Action {
        None,            // nothing to do (unpacking, nothing downloaded of a book not paid here)
        ToggleSelection, // edit mode: marked for deletion, or unmarked
        Read,            // whole on the device: it opens
        Pause,           // waiting or downloading: it stops, the next of the queue starts
        Download,        // paused or failed: downloaded again
        AskAgain,        // paid here and refused: the web service is asked again, once
        SayWithdrawn,    // paid here and withdrawn by the web service: it says so, nothing more
    };
    // What comes before the action.
    enum class Step {
        Go,        // at once
        NoNetwork, // "当前网络连接失败！请检查你的网络状态", nothing more
        AskMobileData, // "检测到您正在使用3G网络，需要继续下载吗？", the action on 继续
    };

    // The facts a tap goes by.
    struct Book {
        qint64 bookId = -1;
        int downloadState = 0;
        bool fullCopy = true; // not a trial (a trial's download goes with no receipt)
        // The payment kept for it (ZVRKeptReceipts::keptPaymentOf, the one answer every screen
        // goes by).
        ZVRKeptReceipts::KeptPayment kept = ZVRKeptReceipts::KeptPayment::None;
    };

    static Action actionFor(const Book &book, bool editing);
    // `networkStatus`: 0 none, 1 mobile data, 2 Wi-Fi. Asking again takes no question about
    // mobile data (the book's page asks none either): it is one small request, and the person
    // asked for it.
    static Step stepFor(Action action, int networkStatus);
    // The facts of a shelf book, with the payment kept for it in the store of purchases.
    static Book of(const ZVRBook &book);
    // Whether the tap asks again: the web service's last word on a full copy paid here is a
    // refusal (of its verification, or of its receipt at a download in this run).
    static bool refused(const Book &book);
    // Whether the book is a full copy paid here that the web service withdrew: no download can
    // work, and no refusal is asked about.
    static bool withdrawn(const Book &book);
};
