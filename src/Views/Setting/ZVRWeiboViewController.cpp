/*
 * The share screen is shown over the reading screen. It shows an excerpt of the selected passage,
 * a comment box with a character counter, and a Sina and a Tencent share button. ZVRWeiboSession
 * holds the rules and the state. Its changed signal drives redraw, and button presses and the back
 * action pass the comment text to it. Each edit of the comment goes through the session first,
 * which can refuse it and supply replacement text. By night the screen takes the reading colours,
 * and while the screen shows, the focus handling keeps the keys inside it.
 */
#include "Views/Setting/ZVRWeiboViewController.h"

#include "Logic/Reading/ZVRReadingSession.h"
#include "Logic/Setting/ZVRWeiboSession.h"
#include "Platform/Screen.h"
#include "Platform/ui/AlertCenter.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Font.h"
#include "Platform/ui/GestureRecognizer.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/KeyboardFocus.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/ScrollView.h"
#include "Views/Reading/ZVRReadingColors.h"
#include "Views/Reading/ZVRReadingViewController.h"

#include <QApplication>
#include <QShortcut>

using namespace platform::ui;

ZVRWeiboViewController::ZVRWeiboViewController(QObject *parent)
    : ViewController(parent), m_session(new ZVRWeiboSession(nullptr, this)) {
    connect(m_session, &ZVRWeiboSession::changed, this, &ZVRWeiboViewController::redraw);
}

ZVRWeiboViewController::~ZVRWeiboViewController() = default;

QString ZVRWeiboViewController::excerpt(const QString &passage) {
    // A passage of up to 50 characters is kept whole. A longer one, say 120 characters, is cut by
    // ZVRWeiboSession::cut with a limit of 49, and "…" is added.
    if (passage.size() < 51)
        return passage;
    return ZVRWeiboSession::cut(passage, 49) + QStringLiteral("…");
}

ZVRWeiboViewController *ZVRWeiboViewController::presentForPassage(ZVRReadingViewController *reading,
                                                                  const QString &passage) {
    // The new controller is parented to the reading screen. With no reading screen it is built but
    // not presented, and it is still returned.
    auto *vc = new ZVRWeiboViewController(reading);
    vc->setReadingVC(reading);
    // setSelectedStr loads the view, so the counter label exists when it is reset to zero on the
    // next line.
    vc->setSelectedStr(excerpt(passage));
    vc->totalWorldLabel()->setText(QStringLiteral("已输入0字"));
    if (reading)
        reading->presentViewController(vc, false);
    return vc;
}

void ZVRWeiboViewController::setReadingVC(ZVRReadingViewController *reading) {
    m_reading = reading;
    // The book is taken from the reading session only when both exist; otherwise the session keeps
    // its current book.
    if (reading && reading->session())
        m_session->setBook(reading->session()->readingBook());
}

ZVRReadingViewController *ZVRWeiboViewController::readingVC() const {
    // setReadingVC is the only setter shown, and it stores a ZVRReadingViewController, which is
    // what the cast relies on.
    return static_cast<ZVRReadingViewController *>(m_reading.data());
}

void ZVRWeiboViewController::setBook(const std::shared_ptr<ZVRBook> &book) {
    m_session->setBook(book);
}

void ZVRWeiboViewController::setSelectedStr(const QString &passage) {
    m_session->setSelectedStr(passage);
    view(); // the label exists from here on
    m_selectedStrLabel->setText(m_session->selectedStrLabelText());
}

Label *ZVRWeiboViewController::totalWorldLabel() {
    // Forces the view to load, so callers never get the label before it exists.
    view();
    return m_totalWorldLabel;
}

void ZVRWeiboViewController::loadView() {
    auto *v = new View();
    v->setObjectName(QStringLiteral("ZVRWeiboViewController"));
    // By night the screen is as dark as the page it was opened from: its ground the page's,
    // on which the passage and the counter read.
    const ZVRReadingColors colors = ZVRReadingColors::current();
    if (colors.night)
        v->setBackgroundColor(colors.background);
    else
        v->setBackgroundPattern(Image::named(QStringLiteral("bookshelfBg.png")));
    // The view is 320 wide and as tall as the device screen.
    setFrame(v, QRectF(0, 0, 320, platform::Screen::height()));
    setView(v);
}

void ZVRWeiboViewController::viewDidLoad() {
    QWidget *v = view();
    const ZVRReadingColors colors = ZVRReadingColors::current();
    auto *bar = new ZVRNavigationBar(QRectF(0, 0, v->width(), 44), v);
    bar->titleLabel()->setText(QStringLiteral("分享"));
    bar->setDelegate(this);
    applyReadingColors(bar, colors);

    m_scrollView = new ScrollView(QRectF(0, 44, v->width(), v->height() - 44), v);
    m_scrollView->setObjectName(QStringLiteral("scrollView"));
    // The scroll range is set before any content is added to the content view.
    resetScrollContent();
    QWidget *content = m_scrollView->contentView();

    m_selectedStrLabel = new Label(QRectF(20, 12, 280, 70), content);
    m_selectedStrLabel->setObjectName(QStringLiteral("selectedStrLabel"));
    m_selectedStrLabel->setFont(Font::systemFont(14));
    m_selectedStrLabel->setTextColor(colors.pick(rgb(147, 82, 16), colors.accent));
    m_selectedStrLabel->setNumberOfLines(0);
    // The label takes no touches, so a tap on it reaches the content view's tap recognizer.
    m_selectedStrLabel->setUserInteractionEnabled(false);

    m_contentText = new TextView(QRectF(20, 90, 280, 110), content);
    m_contentText->setObjectName(QStringLiteral("contentText"));
    m_contentText->setFont(Font::systemFont(14));
    m_contentText->setPlaceholderText(QStringLiteral("说点什么吧……"));
    m_contentText->setStyleSheet(
        QStringLiteral(
            "QPlainTextEdit{background:%1;color:%2;border:1px solid %3;border-radius:4px}")
            .arg(ZVRReadingColors::css(colors.pick(Qt::white, colors.surface)),
                 ZVRReadingColors::css(colors.pick(Qt::black, colors.text)),
                 ZVRReadingColors::css(colors.pick(QColor(0xb9, 0xa6, 0x8a), colors.line))));
    // Routes the edit checks, change reports and begin-editing calls below to this controller.
    m_contentText->setDelegate(this);

    m_totalWorldLabel = new Label(QRectF(20, 204, 280, 18), content);
    m_totalWorldLabel->setObjectName(QStringLiteral("totalWorldLabel"));
    m_totalWorldLabel->setFont(Font::systemFont(12));
    m_totalWorldLabel->setTextColor(colors.pick(grey(0.4), colors.secondaryText));
    m_totalWorldLabel->setTextAlignment(Qt::AlignRight);
    // Starts from the session's own counter text; presentForPassage then overwrites it with a zero
    // count.
    m_totalWorldLabel->setText(m_session->counterText());

    auto makeButton = [content, colors](const QString &name, const QString &icon, qreal y) {
        auto *b = new Button(QRectF(20, y, 280, 40), content);
        b->setObjectName(name);
        b->setBackgroundImage(Image::named(QStringLiteral("pricebtn.png")));
        // The network's icon at the left, the title centred.
        auto *mark = new ImageView(Image::named(icon), b);
        mark->setFrame(QRectF(16, 7, 26, 26));
        // The icon takes no touches, so a press on it still reaches the button.
        mark->setUserInteractionEnabled(false);
        b->setTitleFont(Font::boldSystemFont(15));
        b->setTitleColor(Qt::white);
        b->setTitleColor(grey(0.85), StateDisabled);
        // By night words that read on the orange button.
        if (colors.night) {
            // Uses a title colour chosen against the button's normal background image, for both
            // states.
            const QColor title = colors.textOn(b->backgroundImageForState(StateNormal));
            b->setTitleColor(title);
            b->setTitleColor(title, StateDisabled);
        }
        return b;
    };
    // The buttons are 40 high, at y 236 and 288, which leaves 12 between them.
    m_sinaButton =
        makeButton(QStringLiteral("sinaWeiboButton"), QStringLiteral("sinaweibo.png"), 236);
    m_tencentButton =
        makeButton(QStringLiteral("tencentWeiboButton"), QStringLiteral("tencentweibo.png"), 288);
    connect(m_sinaButton, &Button::touchUpInside, this, [this] { sinaWeiboButtonClicked(); });
    connect(m_tencentButton, &Button::touchUpInside, this, [this] { tencentWeiboButtonClicked(); });

    // A touch on the background puts the keyboard away.
    new TapGestureRecognizer(content, [this](GestureRecognizer *) { putKeyboardAway(); });

    // Escape leaves as "返回" does, asking first when a typed comment would be lost.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), v);
    // The shortcut fires only while focus is inside this screen.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        // Escape does nothing while an alert is shown.
        if (platform::ui::AlertCenter::shared().count() == 0)
            backButtonPressed();
    });

    // The keyboard never leaves the screen for nowhere while it shows (the comment's taken by
    // the page under it, a button's taken away after a click on an alert's answer).
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        // The handler acts only when focus left a widget inside this visible screen for nothing,
        // or for another window, with no alert open and no dismissal under way.
        if (m_leaving || !isViewLoaded() || !view()->isVisible() || !old ||
            !view()->isAncestorOf(old) ||
            (now && now != old && now->window() == view()->window()) ||
            platform::ui::AlertCenter::shared().count() > 0)
            return;
        // Back to the comment that had it; a button the keys left gives it to the screen.
        QWidget *to = old->isVisible() && !KeyboardFocus::isTarget(old) ? old : view();
        to->setFocus(Qt::OtherFocusReason);
    });

    applyReadingPalette(v, colors);
    m_session->setHost(v); // the overlay and the sign-in pages cover this screen
    // Loading happens after the host is set, so overlays the session shows have somewhere to go.
    m_session->load();
    // redraw ignores changes that come before the view exists, so the buttons and counter are
    // brought up to date here.
    redraw();
}

void ZVRWeiboViewController::viewWillAppear(bool animated) {
    Q_UNUSED(animated);
    // The session recomputes its budget on each appearance.
    m_session->computeBudget();
}

void ZVRWeiboViewController::viewDidAppear(bool animated) {
    // Calls the base implementation first.
    ViewController::viewDidAppear(animated);
    // The comment takes the keys at once: typing goes into it, Tab goes on to the buttons.
    if (m_contentText)
        m_contentText->becomeFirstResponder();
}

void ZVRWeiboViewController::resetScrollContent() {
    // The content height is the screen height minus 64. This also undoes the larger height set
    // while editing on 480-high screens.
    m_scrollView->setContentSize(QSizeF(view()->width(), platform::Screen::height() - 64));
}

void ZVRWeiboViewController::redraw() {
    // The session can emit changed before the view and buttons exist, so there is nothing to draw
    // then.
    if (!isViewLoaded() || !m_sinaButton)
        return;
    m_sinaButton->setTitle(m_session->sinaButtonTitle());
    m_tencentButton->setTitle(m_session->tencentButtonTitle());
    m_sinaButton->setEnabled(m_session->isSinaButtonEnabled());
    m_tencentButton->setEnabled(m_session->isTencentButtonEnabled());
    m_totalWorldLabel->setText(m_session->counterText());
}

void ZVRWeiboViewController::putKeyboardAway() {
    m_contentText->resignFirstResponder();
    // The screen keeps the keys (Tab, Escape) once the comment lets them go.
    if (isViewLoaded() && view()->isVisible() &&
        !view()->isAncestorOf(KeyboardFocus::focusWidgetOf(view())))
        view()->setFocus(Qt::OtherFocusReason);
}

void ZVRWeiboViewController::sinaWeiboButtonClicked() {
    // The keyboard is put away and the scroll range restored before the session acts, so overlays
    // and sign-in pages cover a screen at its normal size.
    putKeyboardAway();
    resetScrollContent();
    m_session->sinaWeiboButtonClicked(m_contentText->text());
}

void ZVRWeiboViewController::tencentWeiboButtonClicked() {
    putKeyboardAway();
    resetScrollContent();
    m_session->tencentWeiboButtonClicked(m_contentText->text());
}

void ZVRWeiboViewController::backButtonPressed() {
    // A comment typed and not shared goes only when the reader says so.
    QPointer<ZVRWeiboViewController> self(this);
    m_session->close(m_contentText ? m_contentText->text() : QString(), [self] {
        if (self)
            self->leave();
    });
}

void ZVRWeiboViewController::leave() {
    // Set first, so the focus handler stops pulling focus back while the screen is dismissed.
    m_leaving = true;
    if (ZVRReadingViewController *reading = readingVC())
        reading->refreshViews();
    if (m_onClose)
        m_onClose();
    dismissViewController(true);
}

// ---- the comment

void ZVRWeiboViewController::textViewDidBeginEditing(TextView *) {
    // Only on 480-high screens is the scroll range made 1.5 times taller: (480 − 64) × 1.5 = 624.
    if (platform::Screen::height() == 480)
        m_scrollView->setContentSize(
            QSizeF(view()->width(), (platform::Screen::height() - 64) * 1.5));
}

bool ZVRWeiboViewController::shouldChangeTextInRange(TextView *tv, int position, int length,
                                                     const QString &replacement) {
    // Lets this controller's own setText below pass without checking it again.
    if (m_settingText)
        return true;
    QString replaced;
    // If the session refuses the edit, the text it supplies replaces the whole comment, the cursor
    // moves to the end, and returning false drops the original edit.
    if (m_session->shouldChangeText(tv->text(), position, length, replacement, &replaced)) {
        // Remembers whether this edit is a single newline, so the next change report skips it.
        m_lineBreak = replacement == QLatin1String("\n");
        return true;
    }
    m_settingText = true;
    tv->setText(replaced);
    tv->moveCursor(QTextCursor::End);
    m_settingText = false;
    return false;
}

void ZVRWeiboViewController::textViewDidChange(TextView *tv) {
    if (m_settingText)
        return;
    // std::exchange clears the flag as it reads it, so only the one change after a newline is
    // skipped.
    if (std::exchange(m_lineBreak, false))
        return;
    // Every other accepted edit reports the full current text to the session.
    m_session->commentChanged(tv->text());
}
