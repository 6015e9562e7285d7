#pragma once

#include "Logic/Common/ZVRScreenHost.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

// The settings screen ("个人中心") without its widgets: the account area, the three sections of
// rows with their headers, the two toggles ("autoSync", "autoPush"), what each row leads to,
// signing out, feedback by mail, rating, and closing. `ZVRSettingViewController` shows it.
class ZVRSettingModel : public QObject {
    Q_OBJECT
public:
    // Where a row or the account button leads; the screen makes and pushes it.
    enum class Screen { Login, Binding, PurchasedBooks, Experience, Effect, About };
    Q_ENUM(Screen)
    // Rows that carry a toggle; the tag tells them apart.
    static constexpr int kAutoSyncToggleTag = 0;
    static constexpr int kAutoPushToggleTag = 1;
    static constexpr int kSignOutAlertTag = 1;
    static constexpr int kNoMailAlertTag = 2;

    explicit ZVRSettingModel(QObject *parent = nullptr);

    // The view the progress overlay covers (the screen's view).
    void setHost(QObject *host) { m_screen.setHost(host); }

    // The opener, posted back with "exitSetting".
    void setFromWhere(const QString &fromWhere) { m_fromWhere = fromWhere; }
    QString fromWhere() const { return m_fromWhere; }

    // Reads "gestureType", "autoSync" and "autoPush" (when the screen loads).
    void loadDefaults();
    int swipeGestureType() const { return m_swipeGestureType; }
    bool autoSyncReadSchedule() const { return m_autoSyncReadSchedule; }
    bool autoPushMessage() const { return m_autoPushMessage; }

    // ---- the account area ----
    bool isSignedIn() const;
    // The "accountName" default (shown as plain text).
    QString accountName() const;
    // "注销" when signed in, else "登录".
    QString rightButtonTitle() const;

    // ---- the table ----
    static QStringList itemArray();
    static int numberOfSections() { return 3; }
    static int numberOfRowsInSection(int section);
    static QString headerTitle(int section);
    // The row's text: entry 3 s + r of `itemArray`, the account name (or "请登录") at (0, 0),
    // "我的阅历" at (0, 3).
    QString titleForRow(int section, int row) const;
    // The toggle's tag for the rows (1, 1) and (1, 2), else -1.
    static int toggleTagForRow(int section, int row);
    static bool hasArrow(int section, int row) { return toggleTagForRow(section, row) < 0; }
    // The toggle's value for its tag.
    bool toggleValue(int tag) const;

    // A row was touched. The reading record ("我的阅历") needs the web service: without one
    // it says so (ZVRCommon::NoWebServiceMessage) and opens nothing.
    void didSelectRow(int section, int row);
    // The account button.
    void rightButtonPressed();
    // A toggle's left half (off) or right half (on).
    void selectLeftButton(int tag);
    void selectRightButton(int tag);
    // The title bar's "书城" button and the left swipe.
    void Hide();

    // "意见反馈": a mail to the feedback address with the subject, through the desktop's mail
    // program. The address is the configuration's "FeedbackEmail".
    void sendEmail();
    static QUrl feedbackUrl();
    // "软件评价": the configuration's "App URL" in the desktop's browser, http(s) only. Without
    // such an address, or when the desktop has nothing to open it with, an alert says so.
    static inline const QString RatingNotConfiguredMessage =
        QStringLiteral("软件评价尚未配置，暂时无法使用。");
    static inline const QString RatingNotOpenedMessage =
        QStringLiteral("无法打开软件评价页面，请确认本机已安装浏览器。");
    void openRating();
    static QUrl ratingUrl(); // empty when not an http(s) address

    void alertAnswered(int tag, int buttonIndex);

signals:
    void openScreen(ZVRSettingModel::Screen screen);
    // The account changed (signed out): the account area and the table redraw.
    void accountChanged();
    // The screen leaves (pops itself, animated).
    void closed();

private:
    void signOut();
    ZVRScreenHost m_screen;
    QString m_fromWhere;
    int m_swipeGestureType = 0;
    bool m_autoSyncReadSchedule = false;
    bool m_autoPushMessage = false;
};
