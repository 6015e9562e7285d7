/*
 * Builds the login screen's widgets and passes each user action on to ZVRLoginModel or
 * ZVRThirdPartLogin, while the model answers through signals and never touches a widget itself.
 * The constructor connects the presenter's alert answers to the model, and the model's finished,
 * signedIn and checkedChanged signals to this screen. viewDidLoad makes the presenter host its
 * alerts on the root view before building anything else. viewWillAppear hides the navigation bar
 * and lays out the social buttons again each time, because the model decides on each appearance
 * whether the QQ and Tencent buttons show. Most actions first drop the keyboard through
 * resignAllFields.
 */
#include "Views/Setting/ZVRLogInViewController.h"

#include "Platform/Screen.h"
#include "Platform/ui/Font.h"
#include "Platform/ui/GestureRecognizer.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/NavigationController.h"
#include "Views/Common/ZVRWidgetPresenter.h"
#include "Views/Setting/ZVRRegisterViewController.h"
#include "Views/Setting/ZVRThirdPartLogin.h"

using namespace platform::ui;

namespace {
// Tag of the caption strip above the social buttons.
constexpr int kSocialTitleTag = 20;

// Makes one 280-wide login field: the shared input-frame background, no border, a clear button
// only while editing, an 8-pixel left text margin and a 15-point font; the caller adds the
// delegate and, for the password, secure entry.
TextField *makeField(QWidget *parent, const QRectF &frame, const QString &placeholder,
                     const QString &name) {
    auto *field = new TextField(frame, parent);
    field->setObjectName(name);
    field->setPlaceholderText(placeholder);
    field->setBackgroundImage(Image::named(QStringLiteral("input-frame.png")));
    field->setBorderless(true);
    field->setClearButtonMode(TextField::ClearButtonMode::WhileEditing);
    field->setTextMargins(8, 0, 4, 0);
    field->setFont(Font::systemFont(15));
    return field;
}

// Makes one full-width button with a background picture and a title in the given colour, drawn in
// a bold 16-point font.
Button *makeWideButton(QWidget *parent, const QRectF &frame, const QString &title,
                       const QString &image, const QColor &titleColor, const QString &name) {
    auto *button = new Button(frame, parent);
    button->setObjectName(name);
    button->setBackgroundImage(Image::named(image));
    button->setTitle(title);
    button->setTitleColor(titleColor);
    button->setTitleFont(Font::boldSystemFont(16));
    return button;
}
} // namespace

// The presenter must exist before the model, whose constructor takes it; members are initialised
// in declaration order, and the header declares m_presenter before m_model.
ZVRLogInViewController::ZVRLogInViewController(QObject *parent)
    : ViewController(parent), m_presenter(new ZVRWidgetPresenter(this)),
      m_model(std::make_unique<ZVRLoginModel>(m_presenter)) {
    // An alert answer arrives as the alert's tag and the chosen button index, and goes straight
    // back to the model, which decides what it means.
    connect(m_presenter, &ZVRWidgetPresenter::alertAnswered, this,
            [this](int tag, int index) { m_model->alertAnswered(tag, index); });
    connect(m_model.get(), &ZVRLoginModel::finished, this, [this]() { finished(); });
    connect(m_model.get(), &ZVRLoginModel::signedIn, this, &ZVRLogInViewController::signedIn);
    // The model owns the show-password state: checked shows the check picture and unmasks the
    // password, unchecked masks it again; the guards cover a signal that comes before viewDidLoad
    // has made the widgets.
    connect(m_model.get(), &ZVRLoginModel::checkedChanged, this, [this](bool checked) {
        if (m_checkButton)
            m_checkButton->setImage(Image::named(checked ? QStringLiteral("checked.png")
                                                         : QStringLiteral("uncheck.png")));
        if (m_passwordText)
            m_passwordText->setSecureTextEntry(!checked);
    });
}

ZVRLogInViewController::~ZVRLogInViewController() = default;

// The background is made before the other widgets so it stacks beneath them, and the presenter
// gets its host first so an alert always has a view to appear in.
void ZVRLogInViewController::viewDidLoad() {
    QWidget *root = view();
    root->setObjectName(QStringLiteral("ZVRLogInViewController"));
    const qreal w = platform::Screen::width();
    setFrame(root, QRectF(0, 0, w, platform::Screen::height()));
    m_presenter->setHost(root);
    m_thirdPartLogin = new ZVRThirdPartLogin(this, root, this);

    auto *background = new ImageView(Image::named(QStringLiteral("bookshelfBg.png")), root);
    background->setFrame(QRectF(0, 0, w, platform::Screen::height()));

    m_navigationBar = new ZVRNavigationBar(QRectF(0, 0, w, 44), root);
    m_navigationBar->titleLabel()->setText(QStringLiteral("登录"));
    m_navigationBar->setDelegate(this);

    m_emailText = makeField(root, QRectF(20, 64, 280, 40), QStringLiteral("请输入您的邮箱"),
                            QStringLiteral("emailText"));
    // The field starts with the address the model has stored, so a returning user only types the
    // password.
    m_emailText->setText(ZVRLoginModel::storedEmail());
    m_emailText->setDelegate(this);
    m_passwordText = makeField(root, QRectF(20, 114, 280, 40), QStringLiteral("请输入您的密码"),
                               QStringLiteral("passwordText"));
    // Masked at first to match the unchecked box below; after that, checkedChanged switches the
    // masking.
    m_passwordText->setSecureTextEntry(true);
    m_passwordText->setDelegate(this);

    m_checkButton = new Button(QRectF(20, 162, 24, 24), root);
    m_checkButton->setObjectName(QStringLiteral("checkButton"));
    m_checkButton->setImage(Image::named(QStringLiteral("uncheck.png")));
    connect(m_checkButton, &Button::touchUpInside, this, [this]() { checkButtonPressed(); });
    auto *checkLabel = new Label(QRectF(48, 162, 120, 24), root);
    checkLabel->setText(QStringLiteral("显示密码"));
    checkLabel->setFont(Font::systemFont(13));
    checkLabel->setTextColor(grey(0.3));

    m_longInButton = makeWideButton(root, QRectF(20, 196, 280, 40), QStringLiteral("登 录"),
                                    QStringLiteral("loginButton.png"), Qt::white,
                                    QStringLiteral("longInButton"));
    connect(m_longInButton, &Button::touchUpInside, this, [this]() { logInButtonPressed(); });
    m_registerButton = makeWideButton(root, QRectF(20, 246, 280, 40), QStringLiteral("注册新账号"),
                                      QStringLiteral("registerButton.png"), grey(0.2),
                                      QStringLiteral("registerButton"));
    connect(m_registerButton, &Button::touchUpInside, this, [this]() { registerButtonPressed(); });

    m_logoutBtn = new Button(QRectF(20, 246, 280, 40), root);
    m_logoutBtn->setObjectName(QStringLiteral("LogoutBtn"));
    setHidden(m_logoutBtn, true);

    // The caption above the social buttons (tag 20).
    m_socialTitle = new View(QRectF(0, 300, w, 20), root);
    m_socialTitle->setTag(kSocialTitleTag);
    // Two hairlines, one on each side of the caption: the left runs from x=20 to w/2-85 and the
    // right from w/2+85 to w-20, leaving 5 pixels on each side of the 160-wide caption; on a
    // 320-wide screen they cover 20–75 and 245–300.
    for (const QRectF &rule :
         {QRectF(20, 10, w / 2 - 105, 1), QRectF(w / 2 + 85, 10, w / 2 - 105, 1)}) {
        auto *line = new View(rule, m_socialTitle);
        line->setBackgroundColor(QColor(0, 0, 0, 40));
    }
    auto *caption = new Label(QRectF(w / 2 - 80, 0, 160, 20), m_socialTitle);
    caption->setText(QStringLiteral("使用合作网站账号登录"));
    caption->setFont(Font::systemFont(12));
    caption->setTextColor(grey(0.4));
    caption->setTextAlignment(Qt::AlignHCenter);
    caption->setBackgroundColor(Qt::transparent);

    // Makes one 47-by-47 social button with a zero frame; layOutSocialButtons gives it its place.
    // The generic action lets each caller pass its own lambda.
    auto social = [this, root](const QString &name, const QString &image, auto action) {
        auto *button = new Button(QRectF(0, 0, 47, 47), root);
        button->setObjectName(name);
        button->setBackgroundImage(Image::named(image));
        connect(button, &Button::touchUpInside, this, action);
        return button;
    };
    m_sinaBtn = social(QStringLiteral("sinaBtn"), QStringLiteral("sinaweibo.png"),
                       [this]() { sinaLogin(); });
    m_renrenBtn = social(QStringLiteral("renrenBtn"), QStringLiteral("renren.png"),
                         [this]() { renrenLogin(); });
    m_doubanBtn = social(QStringLiteral("doubanBtn"), QStringLiteral("douban.png"),
                         [this]() { doubanLogin(); });
    m_tencentBtn = social(QStringLiteral("tencentBtn"), QStringLiteral("tencentweibo.png"),
                          [this]() { tencentLogin(); });
    m_qqBtn = social(QStringLiteral("qqBtn"), QStringLiteral("qq.png"), [this]() { qqLogin(); });

    // A touch elsewhere gives up the keyboard.
    new TapGestureRecognizer(root, [this](GestureRecognizer *) { resignAllFields(); });
}

// The screen draws its own ZVRNavigationBar, so the controller's bar is hidden; the social row is
// laid out again here because the model's answer on the QQ buttons can change between appearances.
void ZVRLogInViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(true);
    setHidden(m_logoutBtn, true);
    layOutSocialButtons();
}

// Places the social buttons just below the caption strip's bottom edge.
void ZVRLogInViewController::layOutSocialButtons() {
    const qreal w = platform::Screen::width();
    const qreal top = frame(m_socialTitle).bottom();
    // Without the QQ buttons, QQ and Tencent are hidden and the model supplies frames for the
    // three that remain.
    if (!ZVRLoginModel::showsQqButtons()) {
        setHidden(m_qqBtn, true);
        setHidden(m_tencentBtn, true);
        const auto frames = ZVRLoginModel::socialButtonFrames(w, top);
        setFrame(m_sinaBtn, frames.sina);
        setFrame(m_renrenBtn, frames.renren);
        setFrame(m_doubanBtn, frames.douban);
        return;
    }
    // Five in a row, evenly spaced.
    const QList<Button *> row{m_sinaBtn, m_renrenBtn, m_doubanBtn, m_tencentBtn, m_qqBtn};
    // Six equal gaps around five buttons: on a 320-wide screen gap = (320-235)/6 ≈ 14.17, so the
    // buttons start near 14.2, 75.3, 136.5, 197.7 and 258.8, and the last ends at 305.8, leaving
    // one gap on the right.
    const qreal gap = (w - 5 * 47) / 6;
    for (int i = 0; i < row.size(); ++i) {
        setHidden(row[i], false);
        setFrame(row[i], QRectF(gap + i * (47 + gap), top + 20, 47, 47));
    }
}

// Finds a social button by object name, such as "qqBtn"; it returns null when no name matches or
// when the view has not loaded yet.
Button *ZVRLogInViewController::socialButton(const QString &name) const {
    for (Button *b : {m_sinaBtn.data(), m_renrenBtn.data(), m_doubanBtn.data(), m_tencentBtn.data(),
                      m_qqBtn.data()})
        if (b && b->objectName() == name)
            return b;
    return nullptr;
}

// The raw text of both fields goes to the model, which decides what follows.
void ZVRLogInViewController::logInButtonPressed() {
    resignAllFields();
    m_model->logInButtonPressed(m_emailText->text(), m_passwordText->text());
}

// The registration screen's signedIn is passed on as this screen's signedIn, so a caller listening
// here also hears of an account made by registering. Without a navigation controller nothing is
// pushed.
void ZVRLogInViewController::registerButtonPressed() {
    resignAllFields();
    if (auto *nav = navigationController()) {
        auto *registration = new ZVRRegisterViewController();
        connect(registration, &ZVRRegisterViewController::signedIn, this,
                &ZVRLogInViewController::signedIn);
        nav->pushViewController(registration, true);
    }
}

// Only flips the model's state; the picture and the masking follow through checkedChanged.
void ZVRLogInViewController::checkButtonPressed() {
    m_model->toggleCheck();
}

// Sina, Renren and Douban go through ZVRThirdPartLogin, which reports back through
// thirdPartLoginDidSucess; m_thirdPartLogin exists only after viewDidLoad.
void ZVRLogInViewController::sinaLogin() {
    resignAllFields();
    m_thirdPartLogin->loginToSina();
}

void ZVRLogInViewController::renrenLogin() {
    resignAllFields();
    m_thirdPartLogin->loginToRenRen();
}

void ZVRLogInViewController::doubanLogin() {
    resignAllFields();
    m_thirdPartLogin->loginToDouban();
}

// Tencent is left to the model, unlike the three logins above.
void ZVRLogInViewController::tencentLogin() {
    m_model->tencentLogin();
}

void ZVRLogInViewController::qqLogin() {
    // The QQ button has no login behind it.
}

// A social login that ended well is reported to the model, which takes it from there.
void ZVRLogInViewController::thirdPartLoginDidSucess() {
    m_model->thirdPartLoginDidSucess();
}

// The delegate entry ignores which login object called and forwards.
void ZVRLogInViewController::thirdPartLoginDidSucess(ZVRThirdPartLogin *) {
    thirdPartLoginDidSucess();
}

// Called by the custom navigation bar's back button.
void ZVRLogInViewController::back() {
    resignAllFields();
    if (auto *nav = navigationController())
        nav->popViewController(true);
}

// Pops only while this screen is still on the stack, so a finished signal that comes after the
// user has already gone back does not pop some other screen.
void ZVRLogInViewController::finished() {
    if (auto *nav = navigationController(); nav && nav->viewControllers().contains(this))
        nav->popViewController(true);
}

// Return only closes the keyboard; it neither moves to the next field nor signs in.
bool ZVRLogInViewController::textFieldShouldReturn(TextField *tf) {
    tf->resignFirstResponder();
    return false;
}

// Starting to edit the password empties it, so the user types it again in full; the e-mail field
// keeps its text.
void ZVRLogInViewController::textFieldDidBeginEditing(TextField *tf) {
    if (tf == m_passwordText)
        tf->clear();
}

// Each QPointer is null before viewDidLoad or after its widget is gone, and null entries are
// skipped.
void ZVRLogInViewController::resignAllFields() {
    for (TextField *f : {m_emailText.data(), m_passwordText.data()})
        if (f)
            f->resignFirstResponder();
}
