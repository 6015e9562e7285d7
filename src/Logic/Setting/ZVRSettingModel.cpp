/*
 * Drives the settings screen without its widgets: it reads the three toggles from user defaults,
 * maps each (section, row) pair to a title, a toggle tag or an action, and turns taps into
 * `openScreen` signals, alerts or external addresses. The table has three sections: section 0 has
 * four rows and every other section three. Titles come from `itemArray` at index 3·section + row,
 * except rows (0, 0) and (0, 3). A toggle tap changes the model field and writes the default at
 * once. `Hide` writes "autoSync" again and synchronizes before posting "exitSetting" and emitting
 * `closed`.
 */
#include "Logic/Setting/ZVRSettingModel.h"

#include "Logic/Setting/ZVRAccountKeeper.h"
#include "Platform/Log.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Platform/social/SharingKit.h"
#include "Utils/ZVRCommon.h"
#include "Utils/ZVRPlistUtil.h"

#include <QUrlQuery>

namespace {
const QString kGestureType = QStringLiteral("gestureType");
const QString kAutoSync = QStringLiteral("autoSync");
const QString kAutoPush = QStringLiteral("autoPush");
} // namespace

ZVRSettingModel::ZVRSettingModel(QObject *parent) : QObject(parent) {}

void ZVRSettingModel::loadDefaults() {
    auto &d = platform::UserDefaults::standard();
    // The stored integer is narrowed to `int`; an absent key reads as whatever `integerForKey`
    // gives for it.
    m_swipeGestureType = int(d.integerForKey(kGestureType));
    m_autoSyncReadSchedule = d.boolForKey(kAutoSync);
    m_autoPushMessage = d.boolForKey(kAutoPush);
}

bool ZVRSettingModel::isSignedIn() const {
    return ZVRAccountKeeper::isAccountLogin();
}

QString ZVRSettingModel::accountName() const {
    return platform::UserDefaults::standard().stringForKey(QStringLiteral("accountName"));
}

QString ZVRSettingModel::rightButtonTitle() const {
    return isSignedIn() ? QStringLiteral("注销") : QStringLiteral("登录");
}

// Index 0 stays empty because row (0, 0) shows the account name instead. Worked mapping through
// 3·section + row: (0, 1)→1 "社交账户绑定", (1, 0)→3 "翻页特效", (1, 2)→5 "消息通知", (2, 2)→8 "关于". Index 3 is
// also what (0, 3) would give, which is why `titleForRow` overrides that row.
QStringList ZVRSettingModel::itemArray() {
    return {QString(),
            QStringLiteral("社交账户绑定"),
            QStringLiteral("找回已购图书"),
            QStringLiteral("翻页特效"),
            QStringLiteral("自动同步阅读进度"),
            QStringLiteral("消息通知"),
            QStringLiteral("反馈建议"),
            QStringLiteral("软件评价"),
            QStringLiteral("关于")};
}

// Any section other than 0 gets three rows, including numbers outside 0–2.
int ZVRSettingModel::numberOfRowsInSection(int section) {
    return section == 0 ? 4 : 3;
}

QString ZVRSettingModel::headerTitle(int section) {
    switch (section) {
    case 0:
        return QStringLiteral("账号设置");
    case 1:
        return QStringLiteral("阅读设置");
    case 2:
        return QStringLiteral("其它设置");
    default:
        return {};
    }
}

QString ZVRSettingModel::titleForRow(int section, int row) const {
    if (section == 0 && row == 0)
        return isSignedIn() ? accountName() : QStringLiteral("请登录");
    if (section == 0 && row == 3)
        return QStringLiteral("我的阅历");
    // `value` gives an empty string for an index outside the list, so unknown rows get no title
    // instead of failing.
    return itemArray().value(3 * section + row);
}

int ZVRSettingModel::toggleTagForRow(int section, int row) {
    if (section == 1 && row == 1)
        return kAutoSyncToggleTag;
    if (section == 1 && row == 2)
        return kAutoPushToggleTag;
    return -1;
}

// Any tag that is not the push tag, including -1 from a row without a toggle, reads the auto-sync
// value.
bool ZVRSettingModel::toggleValue(int tag) const {
    return tag == kAutoPushToggleTag ? m_autoPushMessage : m_autoSyncReadSchedule;
}

// Rows not listed here, such as section 1 rows 1 and 2 (the toggle rows), do nothing when tapped.
void ZVRSettingModel::didSelectRow(int section, int row) {
    if (section == 0) {
        switch (row) {
        case 0:
            rightButtonPressed();
            return;
        case 1:
            emit openScreen(Screen::Binding);
            return;
        case 2:
            emit openScreen(Screen::PurchasedBooks);
            return;
        case 3:
            // The record is the web service's: without one there is nothing to show, and a
            // login could not help.
            if (!ZVRCommon::hasWebService()) {
                ZVRScreenHost::inform(QStringLiteral("提示"), ZVRCommon::NoWebServiceMessage,
                                      QStringLiteral("确认"));
                return;
            }
            // When signed out, it informs first and then still opens the login screen, so the user
            // can sign in and come back.
            if (isSignedIn()) {
                emit openScreen(Screen::Experience);
            } else {
                ZVRScreenHost::inform(QStringLiteral("请您登录"),
                                      QStringLiteral("登录后才能查看您的阅历"),
                                      QStringLiteral("确认"));
                emit openScreen(Screen::Login);
            }
            return;
        default:
            return;
        }
    }
    if (section == 1 && row == 0) {
        emit openScreen(Screen::Effect);
        return;
    }
    if (section == 2) {
        switch (row) {
        case 0:
            sendEmail();
            return;
        case 1:
            openRating();
            return;
        case 2:
            emit openScreen(Screen::About);
            return;
        default:
            return;
        }
    }
}

void ZVRSettingModel::rightButtonPressed() {
    if (isSignedIn()) {
        // Button index 1 is "退出". `alertAnswered` acts only on that index, so "取消" leaves the
        // account as it is.
        ZVRScreenHost::ask(this, QStringLiteral("是否退出登录？"), QString(),
                           {QStringLiteral("取消"), QStringLiteral("退出")}, kSignOutAlertTag);
        return;
    }
    emit openScreen(Screen::Login);
}

// Every tag other than the push tag switches auto-sync. `selectRightButton` follows the same rule.
void ZVRSettingModel::selectLeftButton(int tag) {
    auto &d = platform::UserDefaults::standard();
    if (tag == kAutoPushToggleTag) {
        m_autoPushMessage = false;
        d.setObject(kAutoPush, false);
    } else {
        m_autoSyncReadSchedule = false;
        d.setObject(kAutoSync, false);
    }
}

void ZVRSettingModel::selectRightButton(int tag) {
    auto &d = platform::UserDefaults::standard();
    if (tag == kAutoPushToggleTag) {
        m_autoPushMessage = true;
        d.setObject(kAutoPush, true);
    } else {
        m_autoSyncReadSchedule = true;
        d.setObject(kAutoSync, true);
    }
}

void ZVRSettingModel::Hide() {
    auto &d = platform::UserDefaults::standard();
    // Only auto-sync is written again here; both toggles were already written when they were
    // tapped. `synchronize` flushes them before the screen leaves.
    d.setObject(kAutoSync, m_autoSyncReadSchedule);
    d.synchronize();
    // `m_fromWhere` goes with the notification so that the opener can recognise its own exit.
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("exitSetting"), m_fromWhere);
    emit closed();
}

QUrl ZVRSettingModel::feedbackUrl() {
    const QString address = ZVRPlistUtil::getInfoPlistData()
                                .value(QStringLiteral("FeedbackEmail"))
                                .toString()
                                .trimmed();
    // One plain address only: nothing that would add recipients or headers to the mail.
    if (address.isEmpty() || address.contains(QLatin1Char('?')) ||
        address.contains(QLatin1Char(',')) || address.contains(QLatin1Char('&')) ||
        !address.contains(QLatin1Char('@')))
        return {};
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), QStringLiteral("意见反馈"));
    url.setQuery(query);
    return url;
}

void ZVRSettingModel::sendEmail() {
    const QUrl url = feedbackUrl();
    // One alert covers both cases: an address that `feedbackUrl` rejected (empty URL) and a
    // desktop that could not open the mailto address.
    if (url.isEmpty() || !ZVRScreenHost::openExternalUrl(url)) {
        // Only informs: both buttons close it.
        platform::Presentation::alerts().show(
            platform::AlertRequest{QStringLiteral("您的设备无法发送邮件"),
                                   QString(),
                                   {QStringLiteral("取消"), QStringLiteral("确定")},
                                   kNoMailAlertTag,
                                   nullptr,
                                   {}});
    }
}

QUrl ZVRSettingModel::ratingUrl() {
    // The address is parsed in strict mode, so malformed text gives an invalid URL, which the
    // check below rejects.
    const QUrl url(
        ZVRPlistUtil::getInfoPlistData().value(QStringLiteral("App URL")).toString().trimmed(),
        QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    return url;
}

void ZVRSettingModel::openRating() {
    const QUrl url = ratingUrl();
    // An empty URL here means `ratingUrl` rejected the configured value; the log line records why
    // no page opened.
    if (url.isEmpty()) {
        ZVRLOG(QStringLiteral("the rating address is not an http(s) address"));
        ZVRScreenHost::inform(QStringLiteral("提示"), RatingNotConfiguredMessage,
                              QStringLiteral("确定"));
        return;
    }
    // A valid address can still fail to open when nothing on the desktop handles it, and that case
    // gets its own message.
    if (!ZVRScreenHost::openExternalUrl(url))
        ZVRScreenHost::inform(QStringLiteral("提示"), RatingNotOpenedMessage,
                              QStringLiteral("确定"));
}

// Button 1 of the sign-out alert is "退出". Other tags or buttons do nothing here.
void ZVRSettingModel::alertAnswered(int tag, int buttonIndex) {
    if (tag == kSignOutAlertTag && buttonIndex == 1)
        signOut();
}

void ZVRSettingModel::signOut() {
    // The sharing kit's RenRen authorisation goes with the account.
    platform::SharingKit::shared().cancelAuthWithType(platform::ShareType::RenRen);
    // `accountChanged` is emitted only after the keeper has signed out, so the redraw sees
    // `isSignedIn` as false.
    ZVRAccountKeeper::signOut();
    emit accountChanged();
}
