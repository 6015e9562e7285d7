/*
 * Shows a book's reviews in a table whose header holds the writing fields and buttons, and hands
 * every decision to a ZVRReviewModel. viewDidLoad builds the widgets, creates the model from the
 * `bookId` and `total` the opener set, and connects the model's signals back to this screen. The
 * model's `changed` signal drives reload(), which redraws the social buttons, picks the table
 * footer and reloads the rows from the model's pager. Text edits, button presses and the back
 * action go to the model with the current field text; its answers come back as signals or as the
 * return values of the delegate calls.
 */
#include "Views/Reading/ZVRReviewViewController.h"

#include "Logic/Reading/ZVRReviewModel.h"
#include "Logic/Reading/ZVRReviewPager.h"
#include "Models/ZVRBookReview.h"
#include "Platform/Screen.h"
#include "Platform/ui/ActivityIndicatorView.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Font.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/KeyboardFocus.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/TabOrder.h"
#include "Views/Reading/ZVRBookReviewCell.h"
#include "Views/Setting/ZVRLogInViewController.h"

using namespace platform::ui;

namespace {
// The review header: a margin under the title bar, the review box, the title field, then the
// publish button, the social buttons and the count.
constexpr qreal kReviewHeaderTop = 10;
// 167 is where the count label ends: it sits at 10 + 137 and is 20 high, so the header leaves a
// 10-point margin below it.
constexpr qreal kReviewHeaderHeight = kReviewHeaderTop + 167;
} // namespace

ZVRReviewViewController::ZVRReviewViewController(QObject *parent) : ViewController(parent) {}

ZVRReviewViewController::~ZVRReviewViewController() = default;

void ZVRReviewViewController::viewDidLoad() {
    // Tab goes through the screen as a person reads it.
    platform::ui::setTabOrderFollowsLayout(view());
    // The model is built here, so `bookId` and `total` must be set before the view loads; later
    // changes to them do not reach the model.
    m_model = new ZVRReviewModel(bookId, total, this);
    QWidget *root = view();
    // The layout uses a fixed width of 320 points; every frame below is placed against it.
    const qreal w = 320;
    const qreal h = platform::Screen::height();
    setFrame(root, QRectF(0, 0, w, h));

    m_bar = new ZVRNavigationBar(QRectF(0, 0, w, 44), root);
    m_bar->titleLabel()->setText(QStringLiteral("书评"));
    m_bar->setDelegate(this);

    // The table is shorter on the small screen, as it always was.
    const qreal tableHeight = platform::Screen::height() == 568 ? h - 44 : h - 88;
    // With a screen height of 568 the table is 524 high; with 480 it is 392.
    m_table = new TableView(QRectF(0, 44, w, tableHeight), root);
    m_table->setObjectName(QStringLiteral("reviewTable"));
    m_table->setSeparatorStyle(SeparatorStyle::None);
    m_table->setAllowsSelection(false);
    m_table->setBackgroundView(new ImageView(Image::named(QStringLiteral("bookDetailBg.png"))));

    // The header keeps a margin under the title bar, so the review box's frame shows whole.
    auto *header = new View(QRectF(0, 0, w, kReviewHeaderHeight));
    header->setObjectName(QStringLiteral("reviewHeader"));
    // A touch on the header outside the fields closes the keyboard.
    auto *pressDown = new Button(QRectF(0, 0, w, kReviewHeaderHeight), header);
    pressDown->setObjectName(QStringLiteral("reviewPressDown"));
    connect(pressDown, &Button::touchDown, this, [this] { reviewPressDown(); });
    // It only catches touches beside the fields: no stop for Tab.
    KeyboardFocus::removeTarget(pressDown);
    // The frame image has the same rect as the review box. The box's transparent style lets the
    // image show through as its border, and the image lets mouse events pass.
    auto *frameImage = new ImageView(Image::named(QStringLiteral("input-frame.png")), header);
    frameImage->setFrame(QRectF(20, kReviewHeaderTop, 280, 75));
    frameImage->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_body = new TextView(QRectF(20, kReviewHeaderTop, 280, 75), header);
    m_body->setObjectName(QStringLiteral("mainBodyText"));
    m_body->setPlaceholderText(QStringLiteral("写下你的读后感…"));
    m_body->setStyleSheet(QStringLiteral("background: transparent; border: none"));
    m_body->setDelegate(this);
    // Every edit of the review text is reported to the model, which can update the count and the
    // buttons.
    connect(m_body, &QPlainTextEdit::textChanged, this,
            [this] { m_model->reviewTextChanged(m_body->text()); });

    // The title is a field of its own: framed as the review box is, so it reads as one.
    m_titleField = new TextField(QRectF(20, kReviewHeaderTop + 80, 280, 26), header);
    m_titleField->setObjectName(QStringLiteral("titleTextField"));
    m_titleField->setPlaceholderText(QStringLiteral("标题（不超过20字）"));
    m_titleField->setFont(Font::systemFont(12));
    m_titleField->setBackgroundImage(Image::named(QStringLiteral("input-frame.png")));
    m_titleField->setBorderless(true);
    m_titleField->setTextMargins(6, 0, 4, 0);
    m_titleField->setDelegate(this);

    m_publish = new Button(QRectF(94, kReviewHeaderTop + 112, 127, 32), header);
    m_publish->setObjectName(QStringLiteral("publishButton"));
    m_publish->setBackgroundImage(Image::named(QStringLiteral("bookDetailBtn.png")));
    auto *publishLabel = new Label(QRectF(0, 0, 127, 32), m_publish);
    publishLabel->setTextAlignment(Qt::AlignHCenter);
    publishLabel->setFont(Font::boldSystemFont(14));
    publishLabel->setTextColor(Qt::white);
    publishLabel->setText(QStringLiteral("发表评论"));
    // The label lets mouse events pass, so a click on the words still reaches the publish button
    // beneath.
    publishLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_publish, &Button::touchUpInside, this, [this] { buttonPressed1(); });

    m_sina = new Button(QRectF(226, kReviewHeaderTop + 112, 90, 16), header);
    m_sina->setObjectName(QStringLiteral("sinaButton"));
    m_tencent = new Button(QRectF(226, kReviewHeaderTop + 129, 90, 16), header);
    m_tencent->setObjectName(QStringLiteral("tencentButton"));
    // Both social buttons share one style; their titles and enabled state come from the model in
    // redrawButtons().
    for (Button *b : {m_sina.data(), m_tencent.data()}) {
        b->setTitleFont(Font::systemFont(9));
        b->setTitleColor(rgb(83, 71, 65));
        b->setTitleColor(rgb(170, 160, 150), StateDisabled);
        b->setContentHorizontalAlignment(Qt::AlignLeft);
    }
    connect(m_sina, &Button::touchUpInside, this, [this] { buttonPressed2(); });
    connect(m_tencent, &Button::touchUpInside, this, [this] { buttonPressed3(); });

    m_count = new Label(QRectF(20, kReviewHeaderTop + 137, 80, 20), header);
    m_count->setObjectName(QStringLiteral("countLabel"));
    m_count->setFont(Font::systemFont(9));
    m_count->setShadowColor(Qt::white);
    m_count->setShadowOffset(QPointF(0, 1));
    m_count->setText(m_model->countText());
    m_table->setTableHeaderView(header);
    m_table->setDataSource(this);
    m_table->setDelegate(this);

    // These connections are made before load(), so a signal the model sends while loading still
    // reaches this screen.
    connect(m_model, &ZVRReviewModel::changed, this, &ZVRReviewViewController::reload);
    connect(m_model, &ZVRReviewModel::reviewTextCleared, this, [this] { m_body->clear(); });
    connect(m_model, &ZVRReviewModel::keyboardDismissed, this, [this] { reviewPressDown(); });
    // An accepted review closes the screen without a question (its title went with it).
    connect(m_model, &ZVRReviewModel::popRequested, this, [this] { leave(); });
    connect(m_model, &ZVRReviewModel::loginRequested, this, &ZVRReviewViewController::showLogin);
    // The model gets the root view as its host before it loads.
    m_model->setHost(root);
    m_model->load();
    redrawButtons();
    reload();
}

void ZVRReviewViewController::viewWillAppear(bool) {
    // The screen draws its own ZVRNavigationBar, so the navigation controller's bar is hidden
    // without animation each time the screen appears.
    if (NavigationController *nav = navigationController())
        nav->setNavigationBarHidden(true, false);
}

void ZVRReviewViewController::redrawButtons() {
    m_sina->setTitle(m_model->sinaButtonTitle());
    m_tencent->setTitle(m_model->tencentButtonTitle());
    m_sina->setEnabled(m_model->isSinaButtonEnabled());
    m_tencent->setEnabled(m_model->isTencentButtonEnabled());
}

// Runs on every `changed` signal from the model. It sets the social buttons again, then makes a
// new footer. While more reviews are loading the footer is a spinning indicator; when the pager
// offers more it is the "more" label; otherwise there is none. Only then are the rows reloaded.
void ZVRReviewViewController::reload() {
    redrawButtons();
    ZVRReviewPager *pager = m_model->pager();
    const qreal w = 320;
    if (pager->isLoadingMore()) {
        auto *footer = new View(QRectF(0, 0, w, 40));
        auto *spinner = new ActivityIndicatorView(ActivityIndicatorView::Style::Gray, footer);
        spinner->setFrame(QRectF(75, 10, 20, 20));
        spinner->startAnimating();
        m_table->setTableFooterView(footer);
    } else if (pager->showsMoreFooter()) {
        auto *footer = new View(QRectF(0, 0, w, 40));
        auto *more = new Label(QRectF(0, 0, w, 40), footer);
        more->setObjectName(QStringLiteral("moreLabel"));
        more->setFont(Font::fontWithName(QStringLiteral("Helvetica Neue"), 12));
        more->setTextAlignment(Qt::AlignHCenter);
        more->setText(ZVRReviewPager::kMoreText);
        m_table->setTableFooterView(footer);
    } else {
        m_table->setTableFooterView(nullptr);
    }
    m_table->reloadData();
}

int ZVRReviewViewController::numberOfRowsInSection(TableView *, int) {
    return int(m_model->pager()->reviews().size());
}

// QList::value gives an empty entry for a row out of range, and that row gets height 0. Other rows
// are measured by the cell class at the table's width, so the height matches what setReview lays
// out.
qreal ZVRReviewViewController::heightForRowAtIndexPath(TableView *tv, const IndexPath &ip) {
    const auto review = m_model->pager()->reviews().value(ip.row);
    return review ? ZVRBookReviewCell::rowHeight(*review, tv->frame().width()) : 0;
}

// Cells are reused by their identifier; a new one is made only when none is free.
TableViewCell *ZVRReviewViewController::cellForRowAtIndexPath(TableView *tv, const IndexPath &ip) {
    auto *cell = qobject_cast<ZVRBookReviewCell *>(
        tv->dequeueReusableCellWithIdentifier(ZVRBookReviewCell::kIdentifier));
    if (!cell)
        cell = new ZVRBookReviewCell();
    if (const auto review = m_model->pager()->reviews().value(ip.row))
        cell->setReview(*review, tv->frame().width());
    return cell;
}

// The pager gets where the drag stopped: the vertical offset, the content height and the visible
// height. The choice to load another page is the pager's.
void ZVRReviewViewController::scrollViewDidEndDragging(ScrollView *sv, bool) {
    m_model->pager()->dragEnded(sv->contentOffset().y(), sv->contentSize().height(),
                                sv->frame().height());
}

// Publishing sends both the review text and the title; the two social buttons below send the
// review text only.
void ZVRReviewViewController::buttonPressed1() {
    m_model->buttonPressed1(m_body->text(), m_titleField->text());
}

void ZVRReviewViewController::buttonPressed2() {
    m_model->buttonPressed2(m_body->text());
}

void ZVRReviewViewController::buttonPressed3() {
    m_model->buttonPressed3(m_body->text());
}

// With no model the view never loaded and nothing can be typed, so the screen leaves at once.
// Otherwise the model decides when to call back. The QPointer lets the callback do nothing if this
// screen has been destroyed before the answer comes.
void ZVRReviewViewController::backAction() {
    // A review or title typed goes only when the reader says so.
    if (!m_model) {
        leave();
        return;
    }
    QPointer<ZVRReviewViewController> self(this);
    m_model->backAction(m_body ? m_body->text() : QString(),
                        m_titleField ? m_titleField->text() : QString(), [self] {
                            if (self)
                                self->leave();
                        });
}

void ZVRReviewViewController::leave() {
    if (NavigationController *nav = navigationController())
        nav->popViewController(true);
}

// Closes the keyboard by taking focus from both fields. Each is checked first because the pointers
// empty when the widgets are gone.
void ZVRReviewViewController::reviewPressDown() {
    if (m_titleField)
        m_titleField->resignFirstResponder();
    if (m_body)
        m_body->resignFirstResponder();
}

// The model sees the title's current text and the proposed edit. When it returns a replacement
// text the field is set to that. `accept` then says whether the field applies the typed edit
// itself.
bool ZVRReviewViewController::shouldChangeCharactersInRange(TextField *tf, int position, int length,
                                                            const QString &replacement) {
    const ZVRReviewModel::Edit edit =
        m_model->titleShouldChange(tf->text(), position, length, replacement);
    if (edit.replacedText)
        tf->setText(*edit.replacedText);
    return edit.accept;
}

// Return in the title field only closes the keyboard.
bool ZVRReviewViewController::textFieldShouldReturn(TextField *tf) {
    tf->resignFirstResponder();
    return true;
}

// Only the inserted text goes to the model; the position and length of the edit are not passed.
bool ZVRReviewViewController::shouldChangeTextInRange(TextView *, int, int,
                                                      const QString &replacement) {
    return m_model->reviewTextShouldChange(replacement);
}

// Without a navigation controller there is nothing to push onto, and the request is dropped.
// `m_loginView` empties when the login screen is destroyed.
void ZVRReviewViewController::showLogin() {
    NavigationController *nav = navigationController();
    if (!nav)
        return;
    m_loginView = new ZVRLogInViewController();
    nav->pushViewController(m_loginView, true);
}
