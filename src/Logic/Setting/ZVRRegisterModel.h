#pragma once

#include "Logic/Common/ZVRScreenHost.h"
#include "Services/ZVRServiceDelegate.h"

#include <QObject>
#include <QString>

#include <memory>

class ZVRLoginService;
class ZVRRegistrationService;
class ZVRRegisterRequest;
class ZVRUserInfo;

// The registration form: four texts, their check marks, the seven ordered checks, registering
// and signing in at once. Widget-free; `ZVRRegisterViewController` shows it.
//
// The patterns are ICU regular expressions that must match the whole text:
//  - e-mail: [A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,4}, on the text trimmed of white
//    space and newlines;
//  - password: ^\w{6,}+$, on the text as typed. ICU's \w is every Unicode letter, mark and
//    decimal digit plus the connector punctuation (the underscore among them), so Chinese
//    letters and full-width digits pass too; white space, "-", "." and other punctuation fail.
class ZVRRegisterModel : public QObject,
                         public ZVRServiceDelegate<ZVRRegisterRequest>,
                         public ZVRServiceDelegate<ZVRUserInfo> {
    Q_OBJECT
public:
    enum class Field { None, Email, Nickname, Password, RePassword };
    enum class Mark { None, Correct, Wrong };
    Q_ENUM(Field)
    Q_ENUM(Mark)
    struct Check {
        Field field = Field::None; // the field that failed (it takes the keyboard)
        QString message;           // empty when every check passed
    };

    static constexpr int kRegisteredAndSignedInTag = 10;
    static constexpr int kRegisteredOnlyTag = 0;
    static inline const QString EmailPattern =
        QStringLiteral("[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,4}");
    static inline const QString PasswordPattern = QStringLiteral("^\\w{6,}+$");

    explicit ZVRRegisterModel(QObject *parent = nullptr);

    // The view the progress overlay covers (the screen's view).
    void setHost(QObject *host) { m_screen.setHost(host); }
    ~ZVRRegisterModel() override;

    // Whether `pattern` (ICU syntax) matches the whole of `text`. A pattern that does not
    // compile matches nothing.
    static bool matchesWhole(const QString &pattern, const QString &text);
    static bool isEmailAddress(const QString &text); // trimmed first
    static bool isPassword(const QString &text);     // as typed
    static bool isEmptyString(const QString &text);  // empty or only white space

    // The checks in order; the first failure wins.
    static Check inputVerify(const QString &email, const QString &nickname, const QString &password,
                             const QString &rePassword);

    void setText(Field field, const QString &text);
    QString text(Field field) const;
    // A field ended editing: its marks are decided again.
    void editingEnded(Field field);
    Mark mark(Field field) const;
    static QString markImageName(Mark mark); // "register_correct.png", "register_wrong.png"

    // The register button: the checks, then (with a web service configured; without one it says
    // so, ZVRCommon::NoWebServiceMessage) the registration and the sign-in.
    void registerNewAccount();
    bool isRegisterEnabled() const { return m_registerEnabled; }
    bool isBusy() const { return m_service || m_loginService; }

    void alertAnswered(int tag, int buttonIndex);

    // The registration's answer.
    void requestDidSuccess(const std::shared_ptr<ZVRRegisterRequest> &reply) override;
    void requestDidFailed(const std::shared_ptr<ZVRRegisterRequest> &reply) override;
    // The sign-in's answer after a registration.
    void requestDidSuccess(const std::shared_ptr<ZVRUserInfo> &reply) override;
    void requestDidFailed(const std::shared_ptr<ZVRUserInfo> &reply) override;

signals:
    void marksChanged();
    // The failing field of a check takes the keyboard.
    void focusField(ZVRRegisterModel::Field field);
    void registerEnabledChanged(bool enabled);
    // The account is stored (defaults, keychain).
    void signedIn();
    // Leave: `count` screens (1: back to the login screen; 2: back past it), `animated`.
    void popScreens(int count, bool animated);

private:
    void login();
    ZVRScreenHost m_screen;
    QString m_email, m_nickname, m_password, m_rePassword;
    Mark m_emailMark = Mark::None, m_passwordMark = Mark::None, m_rePasswordMark = Mark::None;
    bool m_registerEnabled = true;
    std::unique_ptr<ZVRRegistrationService> m_service;
    std::unique_ptr<ZVRLoginService> m_loginService;
    QString m_loginPassword;
};
