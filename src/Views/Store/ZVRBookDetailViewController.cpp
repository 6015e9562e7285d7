/*
 * Lays out one book's detail screen as a table with four fixed rows (titles, cover with facts and
 * purchase buttons, abstract, review header), then one row per review, and a footer button that
 * opens the reviews screen. ZVRBookDetailModel, made in viewDidLoad, holds the data and the
 * decisions: its changed signal reloads the table and its busy signal shows or hides a HUD on it.
 * Row heights are measured with the same fonts and widths the cells use, so each height method
 * must stay in step with its cell builder.
 */
#include "Views/Store/ZVRBookDetailViewController.h"

#include "Models/ZVRBook.h"
#include "Platform/Log.h"
#include "Platform/ui/Font.h"
#include "Platform/ui/GestureRecognizer.h"
#include "Platform/ui/ImageCache.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/ProgressHUD.h"
#include "Platform/ui/TabOrder.h"
#include "Views/Reading/ZVRReviewViewController.h"

using namespace platform::ui;

namespace {
const QColor kText = rgb(51, 33, 12);
const QColor kSoft = rgb(120, 104, 86);
const QColor kRefusedState = rgb(170, 40, 20);
constexpr qreal kCopyButtonY = 119;
constexpr qreal kCopyButtonW = 132;
constexpr qreal kCopyButtonH = 32;
// Where help is, under the copy buttons of a refused purchase: 11-point lines 280 wide.
constexpr qreal kHelpTop = kCopyButtonY + kCopyButtonH + 6;
constexpr qreal kHelpWidth = 280;

QFont helpFont() {
    return Font::systemFont(11);
}

QString orBlank(const QString &text) {
    // Empty text becomes a single space, so no measured or shown title or fact line is ever empty
    // text.
    return text.isEmpty() ? QStringLiteral(" ") : text;
}

Label *detailLabel(const QRectF &frame, QWidget *parent, const QFont &font, const QColor &color,
                   const QString &text) {
    auto *l = new Label(frame, parent);
    l->setFont(font);
    l->setTextColor(color);
    l->setText(text);
    return l;
}

// Every row builds a fresh cell, with no selection look, over the table's background.
TableViewCell *detailCell() {
    auto *cell = new TableViewCell();
    cell->setSelectionStyle(CellSelectionStyle::None);
    cell->setBackgroundColor(Qt::transparent);
    return cell;
}
} // namespace

ZVRBookDetailViewController::ZVRBookDetailViewController(QObject *parent) : ViewController(parent) {
    setObjectName(QStringLiteral("ZVRBookDetailViewController"));
}

ZVRBookDetailViewController::~ZVRBookDetailViewController() = default;

void ZVRBookDetailViewController::setBook(const std::shared_ptr<ZVRBook> &book) {
    m_book = book;
}

void ZVRBookDetailViewController::viewDidLoad() {
    // Tab goes through the screen as a person reads it.
    platform::ui::setTabOrderFollowsLayout(view());
    QWidget *v = view();
    const QRectF b = bounds(v);
    // m_book and m_fromType are read here only, so both must be set before the view loads; later
    // changes to them don't reach the model.
    m_model = new ZVRBookDetailModel(m_book, this, this);
    m_model->setFromType(m_fromType);
    connect(m_model, &ZVRBookDetailModel::changed, this, [this] {
        // The model is connected before the table exists, so a signal in between finds m_tableView
        // null and is ignored.
        if (m_tableView)
            m_tableView->reloadData();
    });
    connect(m_model, &ZVRBookDetailModel::busyChanged, this, [this](bool busy) {
        if (!m_tableView)
            return;
        if (busy)
            ProgressHUD::showHUDAddedTo(m_tableView);
        else
            ProgressHUD::hideAllHUDsForView(m_tableView);
    });

    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(true);
    m_bar = new ZVRNavigationBar(QRectF(0, 0, b.width(), 44), v);
    m_bar->setDelegate(this);
    // A right swipe anywhere on the view goes back through back(), which pops only when this
    // screen is on top.
    new SwipeGestureRecognizer(
        v, [this](GestureRecognizer *) { back(); }, SwipeGestureRecognizer::Right);

    m_tableView = new TableView(QRectF(0, 44, b.width(), b.height() - 44), v);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    m_tableView->setSeparatorStyle(SeparatorStyle::None);
    m_tableView->setShowsVerticalScrollIndicator(false);
    m_tableView->setAllowsSelection(false);
    auto *background = new ImageView(Image::named(QStringLiteral("bookDetailBg.png")));
    m_tableView->setBackgroundView(background);
    // buildFooter uses m_tableView, so it has to come after the table is made.
    buildFooter();

    // The abstract's full height in the 12-point font, wrapped in the width less 40.
    const QSizeF full = Label::sizeWithFont(m_model->abstractText(), Font::systemFont(12),
                                            QSizeF(b.width() - 40, 1000));
    // The full height reaches the model before its viewDidLoad; abstractCell compares it with
    // kMinAbstractHeight to decide whether the expand toggle is offered.
    m_model->setMaxAbstractHeight(full.height());
    m_model->viewDidLoad();
}

void ZVRBookDetailViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // The navigation bar is hidden on every appearance as well as at load, so coming back to this
    // screen hides it again.
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(true);
    // m_model is null until viewDidLoad has run.
    if (m_model)
        m_model->viewWillAppear();
}

void ZVRBookDetailViewController::buildFooter() {
    // The footer is 320 wide with the 220-wide button centred in it: 50 + 220 + 50.
    auto *footer = new View(QRectF(0, 0, 320, 45));
    m_showBookReviewButton = new Button(QRectF(50, 0, 220, 45), footer);
    m_showBookReviewButton->setObjectName(QStringLiteral("showBookReviewButton"));
    m_showBookReviewButton->setTitle(QStringLiteral("撰写书评"));
    m_showBookReviewButton->setTitleFont(Font::boldSystemFont(15));
    m_showBookReviewButton->setTitleColor(Qt::white);
    m_showBookReviewButton->setBackgroundImage(Image::named(QStringLiteral("moreBtn.png")));
    m_showBookReviewButton->setBackgroundImage(Image::named(QStringLiteral("bookDetailBtn.png")),
                                               StateHighlighted);
    connect(m_showBookReviewButton, &Button::touchUpInside, this,
            &ZVRBookDetailViewController::showReviewScreen);
    m_tableView->setTableFooterView(footer);
}

void ZVRBookDetailViewController::back() {
    if (auto *nav = navigationController(); nav && nav->topViewController() == this)
        nav->popViewController(true);
}

void ZVRBookDetailViewController::showReviewScreen() {
    auto *nav = navigationController();
    // No review screen without a book, or when this screen is not the one on top.
    if (!nav || !m_book || nav->topViewController() != this)
        return;
    auto *reviews = new ZVRReviewViewController();
    reviews->bookId = m_book->bookServerId;
    // The review total goes over as text; with no model it is "0".
    reviews->total = QString::number(m_model ? m_model->reviewTotal() : 0);
    nav->pushViewController(reviews, true);
}

bool ZVRBookDetailViewController::isTopOfNavigationStack() const {
    auto *nav = navigationController();
    return nav && nav->topViewController() == this;
}

QImage ZVRBookDetailViewController::coverImage(bool *isPlaceholder) const {
    const Image cached =
        m_book ? ImageCache::shared().cachedImage(QUrl(m_book->bookThumbnailURL)) : Image();
    if (isPlaceholder)
        *isPlaceholder = cached.isNull();
    return cached.isNull() ? Image::named(QStringLiteral("defaultCover.png")).image()
                           : cached.image();
}

// ---------------------------------------------------------------------------------------------
// The table

int ZVRBookDetailViewController::numberOfRowsInSection(TableView *, int) {
    // Four fixed rows, then the model's reviews; row 4 and up map to review index row − 4, e.g.
    // row 6 is review 2.
    return 4 + int(m_model ? m_model->reviews().size() : 0);
}

qreal ZVRBookDetailViewController::titleHeights(qreal *chinese, qreal *english) const {
    const QSizeF cn = Label::sizeWithFont(orBlank(m_book ? m_book->bookChineseTitle : QString()),
                                          Font::systemFont(16), QSizeF(280, 1000));
    const QSizeF en = Label::sizeWithFont(orBlank(m_book ? m_book->bookEnglishTitle : QString()),
                                          Font::systemFont(12), QSizeF(280, 1000));
    if (chinese)
        *chinese = cn.height();
    if (english)
        *english = en.height();
    // Both titles measured 280 wide, plus 40: 20 above, 6 between and 14 below in titleCell. E.g.
    // titles 20 and 15 high make a row 75 high.
    return cn.height() + en.height() + 40;
}

qreal ZVRBookDetailViewController::commentHeight(int index) const {
    // QList::value gives an empty review for an index out of range, so its comment measures as
    // empty text.
    const QString comment = m_model->reviews().value(index).comment;
    // The width here is 320 − 60 = 260, the same as reviewCell's comment label (w − 60) while the
    // view is 320 wide.
    return Label::sizeWithFont(comment, Font::systemFont(10), QSizeF(320 - 60, 1000)).height();
}

qreal ZVRBookDetailViewController::heightForRowAtIndexPath(TableView *, const IndexPath &ip) {
    switch (ip.row) {
    case 0:
        return titleHeights(nullptr, nullptr);
    case 1:
        // The cover row grows by the help text's height when a refused purchase has help to show,
        // and by nothing otherwise.
        return m_model->coverRowHeight() + helpHeight();
    case 2:
        return m_model->abstractHeight() + 40;
    case 3:
        return 40;
    default:
        // A review row is its comment's height plus 100, enough for the name line, the title and
        // the bubble's top and bottom pieces.
        return commentHeight(ip.row - 4) + 100;
    }
}

TableViewCell *ZVRBookDetailViewController::cellForRowAtIndexPath(TableView *,
                                                                  const IndexPath &ip) {
    switch (ip.row) {
    case 0:
        return titleCell();
    case 1:
        return coverCell();
    case 2:
        return abstractCell();
    case 3:
        return reviewHeaderCell();
    default:
        return reviewCell(ip.row - 4);
    }
}

TableViewCell *ZVRBookDetailViewController::titleCell() {
    TableViewCell *cell = detailCell();
    qreal cn = 0, en = 0;
    titleHeights(&cn, &en);
    // The labels take the heights titleHeights measured, so each fills exactly the space the row
    // allots it.
    auto *chinese = detailLabel(QRectF(20, 20, 280, cn), cell->contentView(), Font::systemFont(16),
                                kText, orBlank(m_book->bookChineseTitle));
    chinese->setObjectName(QStringLiteral("chineseTitle"));
    chinese->setNumberOfLines(0);
    chinese->setLineBreakMode(LineBreakMode::WordWrap);
    // The English title starts 6 below the Chinese one: y = 20 + cn + 6.
    auto *english = detailLabel(QRectF(20, cn + 26, 280, en), cell->contentView(),
                                Font::systemFont(12), kSoft, orBlank(m_book->bookEnglishTitle));
    english->setObjectName(QStringLiteral("englishTitle"));
    english->setNumberOfLines(0);
    english->setLineBreakMode(LineBreakMode::WordWrap);
    return cell;
}

TableViewCell *ZVRBookDetailViewController::coverCell() {
    TableViewCell *cell = detailCell();
    QWidget *c = cell->contentView();
    auto *cover = new ImageView(c);
    cover->setObjectName(QStringLiteral("bookCoverView"));
    cover->setFrame(QRectF(23, 0, 75, 100));
    cover->setShadow(Qt::black, QPointF(0, 1), 1.6, 0.7);
    cover->setImageWithURL(QUrl(m_book->bookThumbnailURL),
                           Image::named(QStringLiteral("defaultCover.png")));
    cover->setUserInteractionEnabled(true);
    // A tap on the cover only writes a log line.
    new TapGestureRecognizer(cover, [](GestureRecognizer *) { ZVRLOG(QStringLiteral("cover")); });
    const QStringList lines = {
        QStringLiteral("作   者： %1").arg(orBlank(m_book->bookChineseAuthor)),
        QStringLiteral("译   者： %1").arg(orBlank(m_book->transtor)),
        QStringLiteral("版   本： %1").arg(orBlank(m_book->readableVersion)),
        QStringLiteral("出版社： %1").arg(orBlank(m_book->bookPublisher)),
    };
    for (int i = 0; i < lines.size(); ++i) {
        // Line i sits at y = 2 + 20·i to the right of the cover (x 23 to 98), so the fourth line
        // starts at y = 62.
        auto *l = detailLabel(QRectF(116, 2 + 20 * i, 184, 20), c, Font::systemFont(12), kText,
                              lines.at(i));
        l->setObjectName(QStringLiteral("infoLine%1").arg(i));
    }
    // The model decides which copy buttons show, where, whether they work and what a refused
    // purchase says; the cell only places them.
    const ZVRDetailButtons buttons = m_model->buttons();
    copyButton(c, ZVRBookDetailModel::kFullCopyTag, buttons.full);
    copyButton(c, ZVRBookDetailModel::kTrialTag, buttons.trial);
    // A refused purchase: its state in words where the price would be, and where help is.
    m_refusedStateLabel = nullptr;
    // Both are reset on every cover-cell build, so they point only at labels of the latest cover
    // cell or are null.
    m_helpLabel = nullptr;
    if (!buttons.refusedState.isEmpty()) {
        m_refusedStateLabel = detailLabel(
            QRectF(ZVRBookDetailModel::kButtonLeftX, kCopyButtonY, kCopyButtonW, kCopyButtonH), c,
            Font::boldSystemFont(13), kRefusedState, buttons.refusedState);
        m_refusedStateLabel->setObjectName(QStringLiteral("purchaseStateLabel"));
        // The state text takes the full-copy slot at kButtonLeftX with a copy button's size,
        // centred.
        m_refusedStateLabel->setTextAlignment(Qt::AlignHCenter);
    }
    if (!buttons.help.isEmpty()) {
        m_helpLabel = detailLabel(
            QRectF(ZVRBookDetailModel::kButtonLeftX, kHelpTop, kHelpWidth, helpHeight()), c,
            helpFont(), kText, buttons.help);
        m_helpLabel->setObjectName(QStringLiteral("purchaseHelpLabel"));
        m_helpLabel->setNumberOfLines(0);
        m_helpLabel->setLineBreakMode(LineBreakMode::WordWrap);
    }
    return cell;
}

qreal ZVRBookDetailViewController::helpHeight() const {
    const QString help = m_model ? m_model->buttons().help : QString();
    if (help.isEmpty())
        return 0;
    // The 6 is spacing beyond the measured text: help measuring 26 high adds 32 to the row; no
    // help adds 0.
    return Label::sizeWithFont(help, helpFont(), QSizeF(kHelpWidth, 1000)).height() + 6;
}

void ZVRBookDetailViewController::copyButton(QWidget *parent, int tag, const ZVRCopyButton &state) {
    // The tag alone picks which pair of fields, price or download, keeps the button and its label.
    const bool full = tag == ZVRBookDetailModel::kFullCopyTag;
    if (!state.visible) {
        (full ? m_priceButton : m_downloadButton) = nullptr;
        (full ? m_priceLable : m_downloadLable) = nullptr;
        // A hidden button leaves its fields null, so none point at a button from an earlier build.
        return;
    }
    auto *button = new Button(QRectF(state.x, kCopyButtonY, kCopyButtonW, kCopyButtonH), parent);
    button->setObjectName(full ? QStringLiteral("priceButton") : QStringLiteral("downloadButton"));
    button->setTag(tag);
    button->setBackgroundImage(
        Image::named(full ? QStringLiteral("pricebtn.png") : QStringLiteral("bookDetailBtn.png")));
    button->setEnabled(state.enabled);
    auto *text = new Label(QRectF(0, 0, kCopyButtonW, kCopyButtonH), button);
    text->setObjectName(full ? QStringLiteral("priceLable") : QStringLiteral("downloadLable"));
    text->setText(state.text);
    text->setFont(Font::boldSystemFont(14));
    // A disabled button still shows its text, in light grey instead of white.
    text->setTextColor(state.enabled ? QColor(Qt::white) : grey(0.85));
    text->setTextAlignment(Qt::AlignHCenter);
    const bool opensReader = state.opensReader;
    // opensReader is captured when the cell is built; a later change in the model only takes
    // effect when the table reloads and the cell is rebuilt.
    connect(button, &Button::touchUpInside, this, [this, tag, opensReader] {
        if (opensReader)
            m_model->gotoReadingBook(tag);
        else
            m_model->downloadButtonPressed(tag);
    });
    (full ? m_priceButton : m_downloadButton) = button;
    (full ? m_priceLable : m_downloadLable) = text;
}

TableViewCell *ZVRBookDetailViewController::abstractCell() {
    TableViewCell *cell = detailCell();
    QWidget *c = cell->contentView();
    const qreal h = m_model->abstractHeight();
    const qreal w = bounds(view()).width();
    auto *text = detailLabel(QRectF(20, 10, w - 40, h), c, Font::systemFont(12), kText,
                             m_model->abstractText());
    text->setObjectName(QStringLiteral("abstractLabel"));
    text->setNumberOfLines(0);
    text->setLineBreakMode(LineBreakMode::WordWrap);
    text->setClipsToBounds(true);
    // The toggle appears only when the full abstract is taller than the model's minimum; its touch
    // goes to the model, whose changed signal reloads the table with the new height.
    if (m_model->maxAbstractHeight() > ZVRBookDetailModel::kMinAbstractHeight) {
        // The toggle sits 18 below the text and the divider 39 below it, both inside the row's h +
        // 40.
        auto *toggle = new Button(QRectF(230, h + 18, 70, 20), c);
        toggle->setObjectName(QStringLiteral("abstractToggle"));
        toggle->setTitle(m_model->showWhole() ? QStringLiteral("收起")
                                              : QStringLiteral("展开全部"));
        toggle->setTitleFont(Font::systemFont(9));
        toggle->setTitleColor(kSoft);
        toggle->setImage(Image::named(m_model->showWhole() ? QStringLiteral("upArrow.png")
                                                           : QStringLiteral("downArrow.png")));
        toggle->setContentHorizontalAlignment(Qt::AlignRight);
        connect(toggle, &Button::touchUpInside, m_model, &ZVRBookDetailModel::toggleAbstract);
    }
    auto *line = new ImageView(Image::named(QStringLiteral("bookDetailLine.png")), c);
    line->setFrame(QRectF(20, h + 39, w - 40, 1));
    return cell;
}

TableViewCell *ZVRBookDetailViewController::reviewHeaderCell() {
    TableViewCell *cell = detailCell();
    QWidget *c = cell->contentView();
    auto *title = detailLabel(QRectF(20, 10, 200, 20), c, Font::boldSystemFont(14), kText,
                              QStringLiteral("最新书评"));
    title->setObjectName(QStringLiteral("reviewHeader"));
    auto *line = new ImageView(Image::named(QStringLiteral("bookDetailLine.png")), c);
    line->setFrame(QRectF(20, 39, bounds(view()).width() - 40, 1));
    return cell;
}

TableViewCell *ZVRBookDetailViewController::reviewCell(int index) {
    TableViewCell *cell = detailCell();
    QWidget *c = cell->contentView();
    const ZVRDetailReview review = m_model->reviews().value(index);
    const qreal w = bounds(view()).width();
    const qreal ch = commentHeight(index);
    // Each piece is an image view added to the cell's content at the given frame.
    const auto piece = [&](const QString &name, const QRectF &frame) {
        auto *image = new ImageView(Image::named(name), c);
        image->setFrame(frame);
    };
    // The bubble is three pictures: a 20-high top, a middle stretched to the comment height plus
    // 10, and a 17-high bottom at ch + 50, so it ends at ch + 67, inside the row's ch + 100.
    piece(QStringLiteral("comment_1.png"), QRectF(20, 20, w - 40, 20));
    piece(QStringLiteral("comment_2.png"), QRectF(20, 40, w - 40, ch + 10));
    piece(QStringLiteral("comment_3.png"), QRectF(20, ch + 50, w - 40, 17));
    // Reviewer name and time share the top 20 points above the bubble, the time right-aligned up
    // to x = 299.
    detailLabel(QRectF(20, 0, 200, 20), c, Font::systemFont(10), rgb(77, 77, 77), review.reviewer);
    auto *time = detailLabel(QRectF(200, 0, 99, 20), c, Font::systemFont(9), rgb(153, 153, 153),
                             review.commentTime);
    time->setTextAlignment(Qt::AlignRight);
    detailLabel(QRectF(30, 30, w - 60, 30), c, Font::systemFont(12), rgb(64, 131, 169),
                review.title);
    auto *comment = detailLabel(QRectF(30, 60, w - 60, ch), c, Font::systemFont(10),
                                rgb(77, 77, 77), review.comment);
    comment->setNumberOfLines(0);
    comment->setLineBreakMode(LineBreakMode::WordWrap);
    return cell;
}
