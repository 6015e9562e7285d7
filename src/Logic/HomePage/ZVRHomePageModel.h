#pragma once

#include <QString>

// The start menu's rules: five buttons by tag, each posting the notification that makes the
// hub show its target, and whether "continue reading" is offered.
class ZVRHomePageModel {
public:
    enum Tag { Store = 0, Search = 1, Bookshelf = 2, Settings = 3, ContinueReading = 4 };

    // `accountid`: the signed-in account or "0"; `bookid`: the local id of the book read last
    // (lastReadBook; 0 when none was).
    ZVRHomePageModel(const QString &accountid, qint64 bookid);

    // The book read last, in this run or an earlier one, by the account or the account "0":
    // the one whose stored reading state was written last (0 when no book was read).
    static qint64 lastReadBook(const QString &accountid);

    QString accountid() const { return m_accountid; }
    qint64 bookid() const { return m_bookid; }

    // True when the account, or the account "0", has a stored reading state of a book opened
    // at least once and still on the device.
    bool canContinueReading() const;
    // The continue button's label: 1.0 when it is offered, else 0.6.
    qreal continueLabelAlpha() const { return canContinueReading() ? 1.0 : 0.6; }

    // A button was touched: "goBookStoreView", "goSearchView", "goBookshelfView" ({"home":
    // "10"}), "goSettingView" ("fromHome") or "StartReadingEvent" ({"bookID": id}). Any
    // other tag does nothing.
    void buttonSelected(int tag) const;
    // The back button or a right swipe: "exitHomePage" (the screen then pops itself).
    void backButtonAction() const;

private:
    QString m_accountid;
    qint64 m_bookid;
};
