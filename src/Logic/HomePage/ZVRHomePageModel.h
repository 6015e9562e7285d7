#pragma once

#include <QString>

// The start menu's rules: five buttons by tag, each posting the notification that makes the
// hub show its target, and whether "continue reading" is offered.
class ZVRHomePageModel {
public:
    enum Tag { Store = 0, Search = 1, Bookshelf = 2, Settings = 3, ContinueReading = 4 };

    // `accountid`: the signed-in account or "0"; `bookid`: the local id of the book opened
    // last in this run (0, the sample book, when none was).
    ZVRHomePageModel(const QString &accountid, qint64 bookid);

    QString accountid() const { return m_accountid; }
    qint64 bookid() const { return m_bookid; }

    // True when the account, or the account "0", has a stored reading state of a book opened
    // at least once.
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
