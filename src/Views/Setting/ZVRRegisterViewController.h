#pragma once

#include "Logic/Setting/ZVRRegisterModel.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/ViewController.h"
#include "Views/Common/ZVRNavigationBar.h"

#include <QPointer>

class ZVRWidgetPresenter;

// The registration screen ("注册"): e-mail, nickname, password and its confirmation with their
// check marks, and the register button. Pushed by the login screen; after registering it signs
// the account in and leaves past the login screen. Its rules live in `ZVRRegisterModel`.
class ZVRRegisterViewController : public platform::ui::ViewController,
                                  public platform::ui::TextFieldDelegate,
                                  public ZVRNavigationBarDelegate {
    Q_OBJECT
public:
    explicit ZVRRegisterViewController(QObject *parent = nullptr);
    ~ZVRRegisterViewController() override;

    ZVRRegisterModel &model() { return *m_model; }

    void registerNewAccount();
    void back() override;

    platform::ui::TextField *field(ZVRRegisterModel::Field field) const;
    platform::ui::ImageView *markView(ZVRRegisterModel::Field field) const;
    platform::ui::Button *registerButton() const { return m_registerButton; }

    bool textFieldShouldReturn(platform::ui::TextField *tf) override;
    void textFieldDidBeginEditing(platform::ui::TextField *tf) override;
    void textFieldDidEndEditing(platform::ui::TextField *tf) override;
    void resignAllFields();

signals:
    void signedIn();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    ZVRRegisterModel::Field fieldOf(const platform::ui::TextField *tf) const;
    void showMarks();
    void popScreens(int count, bool animated);
    ZVRWidgetPresenter *m_presenter = nullptr;
    std::unique_ptr<ZVRRegisterModel> m_model;
    QPointer<ZVRNavigationBar> m_navigationBar;
    QPointer<platform::ui::TextField> m_emailText, m_nickNameText, m_passwordText, m_rePasswordText;
    QPointer<platform::ui::ImageView> m_emailImage, m_passwordImage, m_rePasswordImage;
    QPointer<platform::ui::Button> m_registerButton;
};
