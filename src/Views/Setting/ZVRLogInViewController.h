#pragma once

#include "Logic/Setting/ZVRLoginModel.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/View.h"
#include "Platform/ui/ViewController.h"
#include "Views/Common/ZVRNavigationBar.h"
#include "Views/Setting/ZVRThirdPartLoginDelegate.h"

#include <QPointer>

class ZVRThirdPartLogin;
class ZVRWidgetPresenter;

// The login screen ("登录"): e-mail and password, sign in, the way to registration and the
// social-network buttons. Its rules live in `ZVRLoginModel`.
//
// How other screens ask for a sign-in: post "ShowLoginViewEvent" (the hub pushes this screen;
// an object {"login": "Cogradient"} makes it post "CogradientLoginSuccess" when done), or push
// a new `ZVRLogInViewController` themselves. It pops itself once the user has dismissed
// "登录成功" (or a social login ended well). Callers learn of the account from
// `ZVRCommon::isAccountLogin()` when they come back into view, or from the `signedIn` signal
// (emitted as soon as the account is stored, before the alert).
class ZVRLogInViewController : public platform::ui::ViewController,
                               public ZVRThirdPartLoginDelegate,
                               public platform::ui::TextFieldDelegate,
                               public ZVRNavigationBarDelegate {
    Q_OBJECT
public:
    explicit ZVRLogInViewController(QObject *parent = nullptr);
    ~ZVRLogInViewController() override;

    ZVRLoginModel &model() { return *m_model; }
    void setType(const QString &type) { m_model->setType(type); }

    // The buttons' actions.
    void logInButtonPressed();
    void registerButtonPressed();
    void checkButtonPressed();
    // Social networks: the social-network login (`ZVRThirdPartLogin`, made when the view loads),
    // which calls `thirdPartLoginDidSucess` when its login ended well.
    void sinaLogin();
    void renrenLogin();
    void doubanLogin();
    void tencentLogin();
    void qqLogin();
    void thirdPartLoginDidSucess();
    void thirdPartLoginDidSucess(ZVRThirdPartLogin *login) override;
    ZVRThirdPartLogin *thirdPartLogin() const { return m_thirdPartLogin; }

    void back() override;

    platform::ui::TextField *emailText() const { return m_emailText; }
    platform::ui::TextField *passwordText() const { return m_passwordText; }
    platform::ui::Button *longInButton() const { return m_longInButton; }
    platform::ui::Button *registerButton() const { return m_registerButton; }
    platform::ui::Button *checkButton() const { return m_checkButton; }
    platform::ui::Button *socialButton(const QString &name) const;

    // Text fields.
    bool textFieldShouldReturn(platform::ui::TextField *tf) override;
    void textFieldDidBeginEditing(platform::ui::TextField *tf) override;
    void resignAllFields();

signals:
    void signedIn();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void layOutSocialButtons();
    void finished();
    ZVRWidgetPresenter *m_presenter = nullptr;
    ZVRThirdPartLogin *m_thirdPartLogin = nullptr;
    std::unique_ptr<ZVRLoginModel> m_model;
    QPointer<ZVRNavigationBar> m_navigationBar;
    QPointer<platform::ui::TextField> m_emailText;
    QPointer<platform::ui::TextField> m_passwordText;
    QPointer<platform::ui::Button> m_longInButton;
    QPointer<platform::ui::Button> m_registerButton;
    QPointer<platform::ui::Button> m_checkButton;
    QPointer<platform::ui::Button> m_logoutBtn;
    QPointer<platform::ui::View> m_socialTitle; // tag 20
    QPointer<platform::ui::Button> m_sinaBtn, m_renrenBtn, m_doubanBtn, m_tencentBtn, m_qqBtn;
};
