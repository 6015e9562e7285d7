/*
 * Checks the registration form, registers the account and then signs in with it. The view passes
 * texts through setText and reports finished edits to editingEnded, which updates the per-field
 * marks. registerNewAccount validates the form and starts the registration service; its success
 * starts a login service. Both services report to this object through two pairs of delegate
 * methods, told apart by reply type. The final alerts then choose, through alertAnswered, which
 * popScreens request goes out.
 */
#include "Logic/Setting/ZVRRegisterModel.h"

#include "Logic/Setting/ZVRAccountKeeper.h"
#include "Models/Requests/ZVRRegisterRequest.h"
#include "Models/Requests/ZVRUserInfo.h"
#include "Platform/Analytics.h"
#include "Services/ZVRLoginService.h"
#include "Services/ZVRRegistrationService.h"
#include "Utils/ZVRCommon.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

namespace {
icu::UnicodeString toIcu(const QString &text) {
    // QString's UTF-16 units are handed to ICU as UChar units, with the length counted in units,
    // not characters.
    return icu::UnicodeString(reinterpret_cast<const UChar *>(text.utf16()),
                              static_cast<int32_t>(text.size()));
}
void registerNotice(const QString &message) {
    ZVRScreenHost::inform(QStringLiteral("提示"), message, QStringLiteral("确认"));
}
ZVRRegisterModel::Mark markOf(bool ok) {
    return ok ? ZVRRegisterModel::Mark::Correct : ZVRRegisterModel::Mark::Wrong;
}
} // namespace

ZVRRegisterModel::ZVRRegisterModel(QObject *parent) : QObject(parent) {}

ZVRRegisterModel::~ZVRRegisterModel() = default;

bool ZVRRegisterModel::matchesWhole(const QString &pattern, const QString &text) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    // The pattern is compiled on every call. If it fails to compile, every text fails.
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(toIcu(pattern), 0, parseError, status));
    if (U_FAILURE(status) || !compiled)
        return false;
    const icu::UnicodeString input = toIcu(text);
    std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(input, status));
    if (U_FAILURE(status) || !matcher)
        return false;
    // matches() needs the whole text to match, not just a part of it. An ICU error during matching
    // also counts as no match.
    const bool whole = matcher->matches(status);
    return U_SUCCESS(status) && whole;
}

bool ZVRRegisterModel::isEmailAddress(const QString &text) {
    // Only the e-mail is trimmed before its check; a password is checked with its spaces.
    return matchesWhole(EmailPattern, text.trimmed());
}

bool ZVRRegisterModel::isPassword(const QString &text) {
    return matchesWhole(PasswordPattern, text);
}

bool ZVRRegisterModel::isEmptyString(const QString &text) {
    return text.trimmed().isEmpty();
}

ZVRRegisterModel::Check ZVRRegisterModel::inputVerify(const QString &email, const QString &nickname,
                                                      const QString &password,
                                                      const QString &rePassword) {
    // All four emptiness checks come before any format check, and the first failure wins. So a
    // blank nickname is reported even when the e-mail is malformed. The empty Check at the end is
    // what registerNewAccount reads as success.
    if (isEmptyString(email))
        return {Field::Email, QStringLiteral("请输入您的邮箱")};
    if (isEmptyString(nickname))
        return {Field::Nickname, QStringLiteral("请输入您的昵称")};
    if (isEmptyString(password))
        return {Field::Password, QStringLiteral("请输入您的密码")};
    if (isEmptyString(rePassword))
        return {Field::RePassword, QStringLiteral("请输入确认密码")};
    if (!isEmailAddress(email))
        return {Field::Email, QStringLiteral("请输入正确的邮箱地址")};
    if (!isPassword(password))
        return {Field::Password,
                QStringLiteral("密码6位以上，包含字母、数字、下划线，并且区分大小写")};
    if (password != rePassword)
        return {Field::RePassword, QStringLiteral("两次密码不一致")};
    return {};
}

void ZVRRegisterModel::setText(Field field, const QString &text) {
    switch (field) {
    case Field::Email:
        m_email = text;
        break;
    case Field::Nickname:
        m_nickname = text;
        break;
    case Field::Password:
        m_password = text;
        break;
    case Field::RePassword:
        m_rePassword = text;
        break;
    case Field::None:
        break;
    }
}

QString ZVRRegisterModel::text(Field field) const {
    switch (field) {
    case Field::Email:
        return m_email;
    case Field::Nickname:
        return m_nickname;
    case Field::Password:
        return m_password;
    case Field::RePassword:
        return m_rePassword;
    case Field::None:
        break;
    }
    return {};
}

void ZVRRegisterModel::editingEnded(Field field) {
    switch (field) {
    case Field::Email:
        m_emailMark = markOf(isEmailAddress(m_email));
        break;
    case Field::Password:
        m_passwordMark = markOf(isPassword(m_password));
        // The confirmation's mark is redone only once that field has text, so an untouched
        // confirmation field is not marked wrong while the password is edited.
        if (!m_rePassword.isEmpty())
            m_rePasswordMark = markOf(m_password == m_rePassword);
        break;
    case Field::RePassword:
        m_rePasswordMark = markOf(m_password == m_rePassword);
        break;
    case Field::Nickname:
    case Field::None:
        // These fields get no mark, so no marksChanged is emitted either.
        return;
    }
    emit marksChanged();
}

ZVRRegisterModel::Mark ZVRRegisterModel::mark(Field field) const {
    switch (field) {
    case Field::Email:
        return m_emailMark;
    case Field::Password:
        return m_passwordMark;
    case Field::RePassword:
        return m_rePasswordMark;
    case Field::Nickname:
    case Field::None:
        break;
    }
    return Mark::None;
}

QString ZVRRegisterModel::markImageName(Mark mark) {
    switch (mark) {
    case Mark::Correct:
        return QStringLiteral("register_correct.png");
    case Mark::Wrong:
        return QStringLiteral("register_wrong.png");
    case Mark::None:
        break;
    }
    return {};
}

void ZVRRegisterModel::registerNewAccount() {
    // m_registerEnabled turns false after a successful registration, so this form cannot register
    // a second time.
    if (isBusy() || !m_registerEnabled)
        return;
    const Check check = inputVerify(m_email, m_nickname, m_password, m_rePassword);
    if (check.field != Field::None) {
        // The failing field gets focus before the notice shows.
        emit focusField(check.field);
        registerNotice(check.message);
        return;
    }
    // Without any web service nothing can register: said in the words the start said, not as a
    // failed request.
    if (!ZVRCommon::hasWebService()) {
        registerNotice(ZVRCommon::NoWebServiceMessage);
        return;
    }
    m_screen.showProgress();
    auto record = std::make_shared<ZVRRegisterRequest>();
    record->email = m_email.trimmed();
    record->password = m_password.trimmed();
    record->nickname = m_nickname.trimmed();
    m_service = std::make_unique<ZVRRegistrationService>();
    m_service->setDelegate(this);
    m_service->getRegisterByRequest(record);
}

void ZVRRegisterModel::login() {
    m_screen.showProgress();
    // The password is copied here because storeSignedInAccount needs it after the login answer.
    // Either answer clears it.
    m_loginPassword = m_password;
    m_loginService = std::make_unique<ZVRLoginService>();
    m_loginService->setDelegate(this);
    // The account was registered under the trimmed e-mail: signing in with the text as typed
    // (spaces around it) would be refused.
    m_loginService->getLoginByEmail(m_email.trimmed(), m_password);
}

void ZVRRegisterModel::alertAnswered(int tag, int buttonIndex) {
    Q_UNUSED(buttonIndex);
    // Only the tag decides. The alert after a sign-in and the alert after a registration without
    // one send different popScreens requests, and other tags do nothing.
    if (tag == kRegisteredAndSignedInTag)
        emit popScreens(2, false);
    else if (tag == kRegisteredOnlyTag)
        emit popScreens(1, true);
}

void ZVRRegisterModel::requestDidSuccess(const std::shared_ptr<ZVRRegisterRequest> &) {
    m_screen.hideProgress();
    m_service.reset();
    // Registration is switched off before the login starts, so a failed login afterwards cannot
    // lead to registering the same account again.
    m_registerEnabled = false;
    emit registerEnabledChanged(false);
    platform::Analytics::shared().event(QStringLiteral("register"),
                                        ZVRAccountKeeper::EmailLoginLabel);
    // The login service reports to the ZVRUserInfo overloads below.
    login();
}

void ZVRRegisterModel::requestDidFailed(const std::shared_ptr<ZVRRegisterRequest> &reply) {
    m_screen.hideProgress();
    m_service.reset();
    // A null reply, or one marked as succeeded, shows no message, and registration stays enabled
    // for another try.
    if (reply && !reply->succeeded())
        registerNotice(reply->errorMessage);
}

void ZVRRegisterModel::requestDidSuccess(const std::shared_ptr<ZVRUserInfo> &info) {
    m_screen.hideProgress();
    m_loginService.reset();
    // The account is stored before signedIn is emitted, so listeners read the new account.
    ZVRAccountKeeper::storeSignedInAccount(*info, m_loginPassword);
    m_loginPassword.clear();
    emit signedIn();
    ZVRScreenHost::ask(this, QStringLiteral("提示"), QStringLiteral("您已注册并成功登录系统。"),
                       {QStringLiteral("确认")}, kRegisteredAndSignedInTag);
}

void ZVRRegisterModel::requestDidFailed(const std::shared_ptr<ZVRUserInfo> &) {
    m_screen.hideProgress();
    m_loginService.reset();
    m_loginPassword.clear();
    // The account exists by now, so a failed sign-in is not treated as an error here. The user is
    // told to log in through the login screen.
    ZVRScreenHost::ask(this, QStringLiteral("提示"),
                       QStringLiteral("您已注册成功,请使用登录功能进行登录。"),
                       {QStringLiteral("确认")}, kRegisteredOnlyTag);
}
