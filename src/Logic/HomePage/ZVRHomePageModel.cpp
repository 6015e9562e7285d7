/*
 * Answers the start menu's questions from the stored reading states and turns each button touch
 * into a notification on the default notification center. The last-read book is looked up in the
 * reading-state store under the account, with an empty account becoming "0", and
 * canContinueReading queries that store again on every call instead of using the book id given at
 * construction.
 */
#include "Logic/HomePage/ZVRHomePageModel.h"

#include "Platform/NotificationCenter.h"
#include "Utils/Database/ZVRReadingStateStore.h"
#include "Utils/ZVRDBAction.h"

#include <optional>

ZVRHomePageModel::ZVRHomePageModel(const QString &accountid, qint64 bookid)
    : m_accountid(accountid.isEmpty() ? QStringLiteral("0") : accountid), m_bookid(bookid) {}

namespace {
std::optional<qint64> lastReadBookOf(const QString &accountid) {
    const QString account = accountid.isEmpty() ? QStringLiteral("0") : accountid;
    return ZVRDBAction::sharedDBAction().readingStates().lastReadBookId(
        {account, QStringLiteral("0")});
}
} // namespace

qint64 ZVRHomePageModel::lastReadBook(const QString &accountid) {
    return lastReadBookOf(accountid).value_or(0);
}

bool ZVRHomePageModel::canContinueReading() const {
    return lastReadBookOf(m_accountid).has_value();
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
    // Tags outside 0..4 land here and post nothing.
    default:
        return;
    }
}

void ZVRHomePageModel::backButtonAction() const {
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("exitHomePage"));
}
