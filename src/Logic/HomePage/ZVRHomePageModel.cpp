#include "Logic/HomePage/ZVRHomePageModel.h"

#include "Platform/NotificationCenter.h"
#include "Utils/ZVRDBAction.h"

ZVRHomePageModel::ZVRHomePageModel(const QString &accountid, qint64 bookid)
    : m_accountid(accountid.isEmpty() ? QStringLiteral("0") : accountid), m_bookid(bookid) {}

bool ZVRHomePageModel::canContinueReading() const {
    auto &db = ZVRDBAction::sharedDBAction();
    return !db.queryBookByAccountId(m_accountid).isEmpty() ||
           !db.queryBookByAccountId(QStringLiteral("0")).isEmpty();
}

void ZVRHomePageModel::buttonSelected(int tag) const {
    auto &center = platform::NotificationCenter::defaultCenter();
    switch (tag) {
    case Store:
        center.post(QStringLiteral("goBookStoreView"));
        return;
    case Search:
        center.post(QStringLiteral("goSearchView"));
        return;
    case Bookshelf:
        center.post(QStringLiteral("goBookshelfView"), QVariant(),
                    QVariantMap{{QStringLiteral("home"), QStringLiteral("10")}});
        return;
    case Settings:
        center.post(QStringLiteral("goSettingView"), QStringLiteral("fromHome"));
        return;
    case ContinueReading:
        center.post(QStringLiteral("StartReadingEvent"),
                    QVariantMap{{QStringLiteral("bookID"), QString::number(m_bookid)}});
        return;
    default:
        return;
    }
}

void ZVRHomePageModel::backButtonAction() const {
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("exitHomePage"));
}
