/*
 * Chooses the trial bar's text, button and press from the stored full copy's download state and
 * the payment kept for the book. The checks run in a fixed order: a readable copy first, then a
 * withdrawn book, then a refused receipt, then a state that can be fetched again, and otherwise a
 * download under way.
 */
#include "Logic/Reading/ZVRTrialBar.h"

#include "Models/ZVRBook.h"
#include "Models/ZVRBookDownload.h"
#include "Services/ZVRDownloadManager.h"
#include "Services/ZVRIAPManager.h"
#include "Utils/ZVRDBAction.h"

std::shared_ptr<ZVRBook> ZVRTrialBar::storedFullCopy(qint64 bookServerId) {
    auto full = ZVRDBAction::sharedDBAction().queryBookByServerID(bookServerId, 1);
    // A stored copy counts only when it has a download record with a nonzero state.
    if (full && full->bookDownload && full->bookDownload->downloadState != 0)
        return full;
    return nullptr;
}

bool ZVRTrialBar::isReadable(int downloadState) {
    return downloadState == ZVRDownloadManager::kStateDownloaded ||
           downloadState == ZVRDownloadManager::kStateUnpacked;
}

ZVRTrialBar ZVRTrialBar::offer() {
    return {QStringLiteral("当前为试读，购买本书只需"), QStringLiteral("点击获取"),
            Press::AskToFetch};
}

ZVRTrialBar ZVRTrialBar::forTrial(const ZVRBook &trial) {
    const auto full = storedFullCopy(trial.bookServerId);
    const auto kept = ZVRIAPManager::keptPaymentOf(trial.bookServerId);
    // With neither a full copy nor a kept payment, the plain offer is shown.
    if (!full && kept == ZVRIAPManager::KeptPayment::None)
        return offer();
    const QString bought = QStringLiteral("当前为试读，全书已购买");
    // Without a full copy the state is 0, which the checks below treat like a paused or failed
    // download.
    const int state = full ? full->bookDownload->downloadState : 0;
    if (isReadable(state))
        return {QStringLiteral("当前为试读，全书已下载"), QStringLiteral("阅读全书"),
                Press::ReadFullCopy};
    // Withdrawn by the web service: no download can work, and the receipt is not in question.
    if (kept == ZVRIAPManager::KeptPayment::Withdrawn)
        return {QStringLiteral("当前为试读，全书已下架"), QStringLiteral("已下架"), Press::None};
    if (ZVRIAPManager::isRefused(kept) && (state == 0 || state == ZVRDownloadManager::kStateFailed))
        return {QStringLiteral("当前为试读，全书购买未通过验证"), QStringLiteral("重新验证"),
                Press::AskAgain};
    if (state == 0 || state == ZVRDownloadManager::kStatePaused ||
        state == ZVRDownloadManager::kStateFailed)
        return {bought, QStringLiteral("下载"), Press::AskToFetch};
    // Waiting, downloading (or unpacking): under way, nothing to ask for.
    return {bought, QStringLiteral("下载中"), Press::None};
}
