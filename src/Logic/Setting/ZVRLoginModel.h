#pragma once

#include "Logic/Common/ZVRScreenHost.h"
#include "Services/ZVRServiceDelegate.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <memory>

class ZVRLoginService;
class ZVRUserInfo;

// The login form: the e-mail and password as typed, signing in with them, the social
// buttons' layout and the end of a login. Widget-free; `ZVRLogInViewController` shows it.
//
// Sign in: an empty (or white-space) text in either field is refused with "邮箱和密码不能为空";
// with no web service configured with the words the start said (ZVRCommon::NoWebServiceMessage);
// without a network with "请连接网络后登录"; otherwise the progress overlay covers the screen and
// the e-mail login starts with the texts as typed. Success stores the account
// (`ZVRAccountKeeper`), emits `signedIn` and shows "登录成功" (tag 98); its dismissal finishes
// the login. A failure shows the reply's message. Finishing posts "CogradientLoginSuccess"
// when the screen's type is "Cogradient", then emits `finished` (the screen pops itself).
class ZVRLoginModel : public QObject, public ZVRServiceDelegate<ZVRUserInfo> {
    Q_OBJECT
public:
    static constexpr int kSuccessAlertTag = 98;
    static constexpr int kTencentAlertTag = 99;
    static inline const QString CogradientType = QStringLiteral("Cogradient");

    explicit ZVRLoginModel(QObject *parent = nullptr);

    // The view the progress overlay covers (the screen's view).
    void setHost(QObject *host) { m_screen.setHost(host); }
    ~ZVRLoginModel() override;

    // The e-mail field's first text: the stored "email", or empty.
    static QString storedEmail();
    // Whether the QQ and Tencent Weibo buttons show: only when "QqAppID" is set.
    static bool showsQqButtons();
    // Frames of the three social buttons (47 x 47) when the QQ buttons are hidden: RenRen
    // centred, `rowTop` = the bottom of the view above them + 20; Sina Weibo 67 points to its
    // left, Douban 67 points to its right.
    struct SocialFrames {
        QRectF sina, renren, douban;
    };
    static SocialFrames socialButtonFrames(qreal viewWidth, qreal viewAboveBottom);

    // "Cogradient" when the hub opened the screen for the purchased-books tab.
    void setType(const QString &type) { m_type = type; }
    QString type() const { return m_type; }

    // The check box beside the password: shows the password's letters while it is on.
    bool isChecked() const { return m_isChecked; }
    void toggleCheck();

    // The sign-in button with the fields' texts.
    void logInButtonPressed(const QString &email, const QString &password);
    bool isSigningIn() const { return m_service != nullptr; }

    // The Tencent Weibo button: a notice only.
    void tencentLogin();
    // A social-network login ended well.
    void thirdPartLoginDidSucess();

    // The answer of an alert this model asked for.
    void alertAnswered(int tag, int buttonIndex);

    void requestDidSuccess(const std::shared_ptr<ZVRUserInfo> &reply) override;
    void requestDidFailed(const std::shared_ptr<ZVRUserInfo> &reply) override;

signals:
    void checkedChanged(bool checked);
    // The account is stored (defaults, keychain).
    void signedIn();
    // The login is over; the screen leaves.
    void finished();

private:
    void finish();
    ZVRScreenHost m_screen;
    std::unique_ptr<ZVRLoginService> m_service;
    QString m_typedPassword;
    QString m_type;
    bool m_isChecked = false;
};
