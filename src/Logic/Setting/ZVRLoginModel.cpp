/*
 * Runs the e-mail login form. logInButtonPressed checks the fields, the web service and the
 * network before it starts a login service, whose answer arrives at requestDidSuccess or
 * requestDidFailed. While a service is held, a login is in flight. Success stores the account and
 * asks for an alert; dismissing that alert ends in finish, as a social login does.
 */
#include "Logic/Setting/ZVRLoginModel.h"

#include "Logic/Setting/ZVRAccountKeeper.h"
#include "Models/Requests/ZVRUserInfo.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Services/ZVRLoginService.h"
#include "Utils/ZVRCheckNetwork.h"
#include "Utils/ZVRCommon.h"

namespace {
bool isBlank(const QString &text) {
    return text.trimmed().isEmpty();
}
void notice(const QString &message) {
    ZVRScreenHost::inform(QStringLiteral("提示"), message, QStringLiteral("确认"));
}
} // namespace

ZVRLoginModel::ZVRLoginModel(QObject *parent) : QObject(parent) {}

ZVRLoginModel::~ZVRLoginModel() = default;

QString ZVRLoginModel::storedEmail() {
    const QString email = platform::UserDefaults::standard().stringForKey(QStringLiteral("email"));
    return email.isNull() ? QString() : email;
}

bool ZVRLoginModel::showsQqButtons() {
    return !platform::UserDefaults::standard().stringForKey(QStringLiteral("QqAppID")).isEmpty();
}

ZVRLoginModel::SocialFrames ZVRLoginModel::socialButtonFrames(qreal viewWidth,
                                                              qreal viewAboveBottom) {
    const qreal side = 47;
    const qreal top = viewAboveBottom + 20;
    const QRectF renren(viewWidth / 2 - side / 2, top, side, side);
    // Example: a width of 320 with the view above ending at 100 puts RenRen at (136.5, 120), Sina
    // Weibo at x 69.5 and Douban at x 203.5.
    return SocialFrames{renren.translated(-67, 0), renren, renren.translated(67, 0)};
}

void ZVRLoginModel::toggleCheck() {
    m_isChecked = !m_isChecked;
    emit checkedChanged(m_isChecked);
}

void ZVRLoginModel::logInButtonPressed(const QString &email, const QString &password) {
    // While a login is in flight, further presses are ignored until its answer clears the service.
    if (m_service)
        return;
    if (isBlank(email) || isBlank(password)) {
        notice(QStringLiteral("邮箱和密码不能为空"));
        return;
    }
    // Without any web service the network is not what is missing.
    if (!ZVRCommon::hasWebService()) {
        notice(ZVRCommon::NoWebServiceMessage);
        return;
    }
    if (ZVRCheckNetwork::curNetworkStatus() == 0) {
        notice(QStringLiteral("请连接网络后登录"));
        return;
    }
    m_screen.showProgress();
    // The typed password is held only until the answer arrives, so it can be stored on success.
    // Either answer clears it.
    m_typedPassword = password;
    m_service = std::make_unique<ZVRLoginService>();
    m_service->setDelegate(this);
    m_service->getLoginByEmail(email, password);
}

void ZVRLoginModel::tencentLogin() {
    ZVRScreenHost::ask(this, QStringLiteral("提示"),
                       QStringLiteral("腾讯微博账号暂时无法和安卓端账号及PC端账号同步"),
                       {QStringLiteral("取消"), QStringLiteral("确定")}, kTencentAlertTag);
}

void ZVRLoginModel::thirdPartLoginDidSucess() {
    finish();
}

void ZVRLoginModel::alertAnswered(int tag, int buttonIndex) {
    Q_UNUSED(buttonIndex);
    // Any button of the success alert finishes the login, and the Tencent notice's answer is
    // ignored.
    if (tag == kSuccessAlertTag)
        finish();
}

void ZVRLoginModel::requestDidSuccess(const std::shared_ptr<ZVRUserInfo> &info) {
    m_service.reset();
    m_screen.hideProgress();
    // The account is stored before signedIn is emitted, so listeners that read ZVRAccountKeeper
    // see the new account.
    ZVRAccountKeeper::storeSignedInAccount(*info, m_typedPassword);
    m_typedPassword.clear();
    emit signedIn();
    ZVRScreenHost::ask(this, QStringLiteral("提示"), QStringLiteral("登录成功"),
                       {QStringLiteral("确认")}, kSuccessAlertTag);
}

void ZVRLoginModel::requestDidFailed(const std::shared_ptr<ZVRUserInfo> &reply) {
    m_service.reset();
    m_typedPassword.clear();
    m_screen.hideProgress();
    // A null reply, or one marked as succeeded, shows no message.
    if (reply && !reply->succeeded())
        notice(reply->errorMessage);
}

void ZVRLoginModel::finish() {
    // The notification is posted before finished, while the screen is still up.
    if (m_type == CogradientType)
        platform::NotificationCenter::defaultCenter().post(
            QStringLiteral("CogradientLoginSuccess"));
    emit finished();
}
