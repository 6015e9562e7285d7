/*
 * Builds the registration form and translates between ZVRRegisterModel::Field values and their
 * widgets. Each keystroke reaches the model through setText, and the end of editing through
 * editingEnded. The model answers with signals: marksChanged redraws the check marks, focusField
 * moves the cursor, registerEnabledChanged enables the button, signedIn is passed on, and
 * popScreens takes screens off the navigation stack. field, markView and fieldOf do the
 * translating both ways, and the nickname has no mark.
 */
#include "Views/Setting/ZVRRegisterViewController.h"

#include "Platform/Screen.h"
#include "Platform/ui/Font.h"
#include "Platform/ui/GestureRecognizer.h"
#include "Platform/ui/NavigationController.h"

using namespace platform::ui;
using Field = ZVRRegisterModel::Field;

// These connections are made before the view loads, so each handler reaches its widgets through
// field() or a QPointer check, both of which give null until viewDidLoad.
ZVRRegisterViewController::ZVRRegisterViewController(QObject *parent)
    : ViewController(parent), m_model(std::make_unique<ZVRRegisterModel>()) {
    connect(m_model.get(), &ZVRRegisterModel::marksChanged, this, [this]() { showMarks(); });
    connect(m_model.get(), &ZVRRegisterModel::focusField, this, [this](Field f) {
        if (auto *tf = field(f))
            tf->becomeFirstResponder();
    });
    connect(m_model.get(), &ZVRRegisterModel::registerEnabledChanged, this, [this](bool enabled) {
        if (m_registerButton)
            m_registerButton->setEnabled(enabled);
    });
    connect(m_model.get(), &ZVRRegisterModel::signedIn, this, &ZVRRegisterViewController::signedIn);
    connect(m_model.get(), &ZVRRegisterModel::popScreens, this,
            [this](int count, bool animated) { popScreens(count, animated); });
}

ZVRRegisterViewController::~ZVRRegisterViewController() = default;

void ZVRRegisterViewController::viewDidLoad() {
    QWidget *root = view();
    root->setObjectName(QStringLiteral("ZVRRegisterViewController"));
    const qreal w = platform::Screen::width();
    setFrame(root, QRectF(0, 0, w, platform::Screen::height()));
    m_model->setHost(root);

    auto *background = new ImageView(Image::named(QStringLiteral("bookshelfBg.png")), root);
    background->setFrame(QRectF(0, 0, w, platform::Screen::height()));
    m_navigationBar = new ZVRNavigationBar(QRectF(0, 0, w, 44), root);
    m_navigationBar->titleLabel()->setText(QStringLiteral("注册"));
    m_navigationBar->setDelegate(this);

    // Fields are 250 wide, leaving room at x=278 for the mark. Every text change is sent with the
    // Field that fieldOf finds for the captured field.
    auto makeField = [this, root](qreal y, const QString &placeholder, const QString &name,
                                  bool secure) {
        auto *tf = new TextField(QRectF(20, y, 250, 40), root);
        tf->setObjectName(name);
        tf->setPlaceholderText(placeholder);
        tf->setBackgroundImage(Image::named(QStringLiteral("input-frame.png")));
        tf->setBorderless(true);
        tf->setClearButtonMode(TextField::ClearButtonMode::WhileEditing);
        tf->setTextMargins(8, 0, 4, 0);
        tf->setFont(Font::systemFont(15));
        tf->setSecureTextEntry(secure);
        tf->setDelegate(this);
        connect(tf, &QLineEdit::textChanged, this,
                [this, tf](const QString &text) { m_model->setText(fieldOf(tf), text); });
        return tf;
    };
    // A mark sits 8 pixels to the right of its field (270 to 278) and is 20 by 20; the +10 offset
    // centres it in the 40-high field. It stays empty until showMarks gives it a picture.
    auto makeMark = [root](qreal y, const QString &name) {
        auto *mark = new ImageView(root);
        mark->setObjectName(name);
        mark->setFrame(QRectF(278, y + 10, 20, 20));
        return mark;
    };
    // The fields step down by 50 pixels (64, 114, 164, 214). Only the e-mail, password and
    // confirmation fields get a mark.
    m_emailText = makeField(64, QStringLiteral("邮箱"), QStringLiteral("emailText"), false);
    m_nickNameText = makeField(114, QStringLiteral("昵称"), QStringLiteral("nickNameText"), false);
    m_passwordText = makeField(164, QStringLiteral("密码（6位以上字母数字下划线）"),
                               QStringLiteral("passwordText"), true);
    m_rePasswordText =
        makeField(214, QStringLiteral("确认密码"), QStringLiteral("rePasswordText"), true);
    m_emailImage = makeMark(64, QStringLiteral("emailImage"));
    m_passwordImage = makeMark(164, QStringLiteral("passwordImage"));
    m_rePasswordImage = makeMark(214, QStringLiteral("rePasswordImage"));

    m_registerButton = new Button(QRectF(20, 274, 280, 40), root);
    m_registerButton->setObjectName(QStringLiteral("registerButton"));
    m_registerButton->setBackgroundImage(Image::named(QStringLiteral("loginButton.png")));
    m_registerButton->setTitle(QStringLiteral("注 册"));
    m_registerButton->setTitleColor(Qt::white);
    // The disabled state has a grey title; the model switches the button through
    // registerEnabledChanged.
    m_registerButton->setTitleColor(grey(0.8), StateDisabled);
    m_registerButton->setTitleFont(Font::boldSystemFont(16));
    connect(m_registerButton, &Button::touchUpInside, this, [this]() { registerNewAccount(); });

    new TapGestureRecognizer(root, [this](GestureRecognizer *) { resignAllFields(); });
}

void ZVRRegisterViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(true);
}

// Field to widget; None gives null, which the focusField handler checks for.
TextField *ZVRRegisterViewController::field(Field f) const {
    switch (f) {
    case Field::Email:
        return m_emailText;
    case Field::Nickname:
        return m_nickNameText;
    case Field::Password:
        return m_passwordText;
    case Field::RePassword:
        return m_rePasswordText;
    case Field::None:
        break;
    }
    return nullptr;
}

// The nickname and None have no mark and give null, which showMarks skips.
ImageView *ZVRRegisterViewController::markView(Field f) const {
    switch (f) {
    case Field::Email:
        return m_emailImage;
    case Field::Password:
        return m_passwordImage;
    case Field::RePassword:
        return m_rePasswordImage;
    case Field::Nickname:
    case Field::None:
        break;
    }
    return nullptr;
}

// Reverse lookup by comparing pointers; a field that is not one of the four gives None.
Field ZVRRegisterViewController::fieldOf(const TextField *tf) const {
    for (Field f : {Field::Email, Field::Nickname, Field::Password, Field::RePassword})
        if (field(f) == tf)
            return f;
    return Field::None;
}

// For each marked field, asks the model for its state and for the picture name that goes with that
// state.
void ZVRRegisterViewController::showMarks() {
    for (Field f : {Field::Email, Field::Password, Field::RePassword})
        if (auto *mark = markView(f))
            mark->setImageNamed(ZVRRegisterModel::markImageName(m_model->mark(f)));
}

// The keyboard is dropped before the model takes over the registration.
void ZVRRegisterViewController::registerNewAccount() {
    resignAllFields();
    m_model->registerNewAccount();
}

void ZVRRegisterViewController::back() {
    resignAllFields();
    if (auto *nav = navigationController())
        nav->popViewController(true);
}

// Pops this screen and the count screens below it. Example: stack [A, B, login, this] with count 2
// gives index 3 and target 1, so B ends up on top. A count larger than the index stops at the
// root, and a screen that is not on the stack does nothing.
void ZVRRegisterViewController::popScreens(int count, bool animated) {
    auto *nav = navigationController();
    if (!nav)
        return;
    const auto stack = nav->viewControllers();
    const int index = int(stack.indexOf(this));
    if (index < 0)
        return;
    const int target = std::max(0, index - count);
    nav->popToViewController(stack.at(target), animated);
}

bool ZVRRegisterViewController::textFieldShouldReturn(TextField *tf) {
    tf->resignFirstResponder();
    return false;
}

// Entering either password field empties it, so both are typed again from scratch.
void ZVRRegisterViewController::textFieldDidBeginEditing(TextField *tf) {
    if (tf == m_passwordText || tf == m_rePasswordText)
        tf->clear();
}

// Tells the model which field finished editing, so it can react for that field alone.
void ZVRRegisterViewController::textFieldDidEndEditing(TextField *tf) {
    m_model->editingEnded(fieldOf(tf));
}

// Null QPointers, before viewDidLoad or after a widget is gone, are skipped.
void ZVRRegisterViewController::resignAllFields() {
    for (TextField *f : {m_emailText.data(), m_nickNameText.data(), m_passwordText.data(),
                         m_rePasswordText.data()})
        if (f)
            f->resignFirstResponder();
}
