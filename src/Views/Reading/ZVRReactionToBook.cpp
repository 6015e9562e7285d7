/*
 * Builds the reviews panel for a book: a navigation bar over a table whose first four rows are
 * fixed (titles, cover with facts, abstract with its toggle, review count) and whose later rows
 * are reviews, offset by ZVRReactionModel::kFixedRows. ZVRReactionModel owns the data; its changed
 * signal triggers reload, which updates the progress overlay and the footer, redraws the table and
 * keeps keyboard focus inside the panel. bookArrived measures the abstract's full height for the
 * model, and the end of a drag hands the scroll position to the model's pager, which decides on
 * loading more. The fixed rows are built anew on every redraw, while review cells are reused.
 */
#include "Views/Reading/ZVRReactionToBook.h"

#include "Logic/Reading/ZVRReactionModel.h"
#include "Logic/Reading/ZVRReviewPager.h"
#include "Models/ZVRBookReview.h"
#include "Platform/ui/ActivityIndicatorView.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Font.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/KeyboardFocus.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/ProgressHUD.h"
#include "Views/Reading/ZVRBookReviewCell.h"

using namespace platform::ui;

namespace {
Label *reactionLabel(const QRectF &frame, QWidget *parent, qreal points, const QColor &color,
                     const QString &text) {
    auto *l = new Label(frame, parent);
    l->setFont(Font::systemFont(points));
    l->setTextColor(color);
    l->setText(text);
    return l;
}
// The white shadow under a label by day; none on the dark panel by night.
void dayShadow(Label *l, const ZVRReadingColors &colors) {
    l->setShadowColor(colors.pick(Qt::white, Qt::transparent));
    l->setShadowOffset(QPointF(0, 1));
}
} // namespace

// Returns null when a known book (id above 0) has no network, so callers must check the result;
// ids of 0 or below skip the check.
ZVRReactionToBook *ZVRReactionToBook::initWithBookId(qint64 bookId,
                                                     const std::shared_ptr<ZVRBook> &localBook,
                                                     const QRectF &frame, QWidget *parent) {
    // A book the service does not know needs no network.
    if (bookId > 0 && !ZVRReactionModel::checkNetwork())
        return nullptr;
    return new ZVRReactionToBook(bookId, localBook, frame, parent);
}

ZVRReactionToBook::ZVRReactionToBook(qint64 bookId, const std::shared_ptr<ZVRBook> &localBook,
                                     const QRectF &frame, QWidget *parent)
    : View(frame, parent), m_model(new ZVRReactionModel(bookId, this)) {
    m_model->setLocalBook(localBook);
    setObjectName(QStringLiteral("reactionToBook"));
    const qreal w = frame.width(), h = frame.height();
    m_bar = new ZVRNavigationBar(QRectF(0, 0, w, 44), this);
    m_bar->titleLabel()->setText(QStringLiteral("读后感"));
    m_bar->setDelegate(this);
    applyReadingColors(m_bar, m_colors);
    m_table = new TableView(QRectF(0, 44, w, h - 44), this);
    m_table->setObjectName(QStringLiteral("reactionTable"));
    m_table->setShowsVerticalScrollIndicator(false);
    m_table->setSeparatorStyle(SeparatorStyle::None);
    m_table->setAllowsSelection(false);
    auto *bg = new ImageView(m_colors.picture(QStringLiteral("bookDetailBg.png")));
    m_table->setBackgroundView(bg);
    m_table->setDataSource(this);
    m_table->setDelegate(this);
    // Connected before queryBookById, so changed or bookArrived emitted while querying already
    // reach the panel.
    connect(m_model, &ZVRReactionModel::changed, this, &ZVRReactionToBook::reload);
    connect(m_model, &ZVRReactionModel::bookArrived, this, &ZVRReactionToBook::bookArrived);
    m_model->queryBookById();
    reload();
}

void ZVRReactionToBook::back() {
    removeFromSuperview();
}

void ZVRReactionToBook::hideAbstract() {
    m_model->hideAbstract();
}

void ZVRReactionToBook::bookArrived() {
    // Measured at the abstract label's width (width() - 40) and capped at 1000 points; the model
    // keeps the value for expanding the abstract.
    m_model->setAbstractFullHeight(
        Label::sizeWithFont(m_model->abstractText(), Font::systemFont(12),
                            QSizeF(width() - 40, 1000), LineBreakMode::WordWrap)
            .height());
}

void ZVRReactionToBook::reload() {
    // A control of the rows that had the keyboard goes with them: the panel keeps it.
    QWidget *keys = platform::ui::KeyboardFocus::focusWidgetOf(this);
    // A focused widget counts only when it is the panel or inside it.
    const bool hadKeys = keys && (keys == this || isAncestorOf(keys));
    // The progress overlay covers the panel while the book or the first reviews are asked for.
    if (m_model->busy() && !m_overlayShown) {
        ProgressHUD::showHUDAddedTo(this);
        m_overlayShown = true;
    } else if (!m_model->busy() && m_overlayShown) {
        ProgressHUD::hideAllHUDsForView(this);
        m_overlayShown = false;
    }
    ZVRReviewPager *pager = m_model->pager();
    // The footer shows a spinner while more reviews load, otherwise the "more" text when the pager
    // asks for it, otherwise nothing.
    if (pager->isLoadingMore()) {
        auto *footer = new View(QRectF(0, 0, width(), 40));
        auto *spinner = new ActivityIndicatorView(ActivityIndicatorView::Style::Gray, footer);
        spinner->setFrame(QRectF(75, 10, 20, 20));
        spinner->startAnimating();
        m_table->setTableFooterView(footer);
    } else if (pager->showsMoreFooter()) {
        auto *footer = new View(QRectF(0, 0, width(), 40));
        auto *more = new Label(QRectF(0, 0, width(), 40), footer);
        more->setObjectName(QStringLiteral("moreLabel"));
        more->setFont(Font::fontWithName(QStringLiteral("Helvetica Neue"), 12));
        more->setTextAlignment(Qt::AlignHCenter);
        more->setText(ZVRReviewPager::kMoreText);
        more->setTextColor(m_colors.pick(Qt::black, m_colors.text));
        m_table->setTableFooterView(footer);
    } else {
        m_table->setTableFooterView(nullptr);
    }
    m_table->reloadData();
    // reloadData may destroy the row that held focus; if focus has left the panel while it is
    // visible, the panel takes it back.
    keys = platform::ui::KeyboardFocus::focusWidgetOf(this);
    if (hadKeys && isVisible() && !(keys && (keys == this || isAncestorOf(keys))))
        setFocus(Qt::OtherFocusReason);
}

qreal ZVRReactionToBook::titleHeight(const QString &text, qreal points) const {
    // The 280-point width matches the title labels in titleCell, so the row height and the labels
    // agree.
    return Label::sizeWithFont(text, Font::systemFont(points), QSizeF(280, 10000),
                               LineBreakMode::WordWrap)
        .height();
}

int ZVRReactionToBook::numberOfRowsInSection(TableView *, int) {
    return m_model->rowCount();
}

qreal ZVRReactionToBook::heightForRowAtIndexPath(TableView *, const IndexPath &ip) {
    switch (ip.row) {
    case 0:
        // The Chinese title starts at y 20 and the English one 6 points below it, leaving 14 under
        // them: titles of 20 and 15 give a row of 75.
        return titleHeight(m_model->chineseTitle(), 16) + titleHeight(m_model->englishTitle(), 12) +
               40;
    case 1:
        // Fits the 100-point cover placed at y 5.
        return 110;
    case 2:
        // The label starts at y 10 and the toggle sits from h + 20 to h + 40.
        return m_model->abstractHeight() + 40;
    case 3:
        return 40;
    default: {
        // value() gives a null review for an index past the list, and such a row gets a height of
        // 0.
        const auto review = m_model->reviews().value(ip.row - ZVRReactionModel::kFixedRows);
        return review ? ZVRBookReviewCell::rowHeight(*review, width()) : 0;
    }
    }
}

TableViewCell *ZVRReactionToBook::cellForRowAtIndexPath(TableView *tv, const IndexPath &ip) {
    switch (ip.row) {
    case 0:
        return titleCell();
    case 1:
        return factsCell();
    case 2:
        return abstractCell();
    case 3:
        return countCell();
    default:
        break;
    }
    // Only review rows reuse cells by identifier; a dequeued cell is restyled with the current
    // colours each time.
    const auto review = m_model->reviews().value(ip.row - ZVRReactionModel::kFixedRows);
    auto *cell = qobject_cast<ZVRBookReviewCell *>(
        tv->dequeueReusableCellWithIdentifier(ZVRBookReviewCell::kIdentifier));
    if (!cell)
        cell = new ZVRBookReviewCell();
    if (review)
        cell->setReview(*review, width());
    cell->setColors(m_colors);
    return cell;
}

TableViewCell *ZVRReactionToBook::titleCell() {
    auto *cell = new TableViewCell();
    cell->setSelectionStyle(CellSelectionStyle::None);
    cell->setBackgroundColor(Qt::transparent);
    const QColor blue = m_colors.heading;
    const qreal hC = titleHeight(m_model->chineseTitle(), 16);
    const qreal hE = titleHeight(m_model->englishTitle(), 12);
    Label *zh = reactionLabel(QRectF(20, 20, 280, hC), cell->contentView(), 16, blue,
                              m_model->chineseTitle());
    Label *en = reactionLabel(QRectF(20, hC + 26, 280, hE), cell->contentView(), 12, blue,
                              m_model->englishTitle());
    zh->setObjectName(QStringLiteral("chineseTitleLabel"));
    en->setObjectName(QStringLiteral("englishTitleLabel"));
    for (Label *l : {zh, en}) {
        l->setNumberOfLines(0);
        l->setLineBreakMode(LineBreakMode::WordWrap);
        dayShadow(l, m_colors);
    }
    return cell;
}

TableViewCell *ZVRReactionToBook::factsCell() {
    auto *cell = new TableViewCell();
    cell->setSelectionStyle(CellSelectionStyle::None);
    cell->setBackgroundColor(Qt::transparent);
    auto *cover = new ImageView(cell->contentView());
    cover->setObjectName(QStringLiteral("coverImage"));
    cover->setFrame(QRectF(23, 5, 75, 100));
    cover->setImageWithURL(QUrl(m_model->coverUrl()),
                           Image::named(QStringLiteral("defaultCover.png")));
    const QStringList facts = m_model->facts();
    // Facts are stacked 20 points apart from y 7: the fact at index 2 sits at y 47.
    for (int i = 0; i < facts.size(); ++i) {
        Label *l =
            reactionLabel(QRectF(116, 7 + 20 * i, 184, 20), cell->contentView(), 12,
                          m_colors.pick(rgb(114, 114, 114), m_colors.secondaryText), facts.at(i));
        l->setObjectName(QStringLiteral("factLabel%1").arg(i));
        dayShadow(l, m_colors);
    }
    return cell;
}

TableViewCell *ZVRReactionToBook::abstractCell() {
    auto *cell = new TableViewCell();
    cell->setSelectionStyle(CellSelectionStyle::None);
    cell->setBackgroundColor(Qt::transparent);
    const qreal h = m_model->abstractHeight();
    const QColor brown = m_colors.pick(rgb(83, 71, 65), m_colors.text);
    Label *text =
        reactionLabel(QRectF(20, 10, width() - 40, h), cell->contentView(), 12,
                      m_colors.pick(rgb(77, 77, 77), m_colors.text), m_model->abstractText());
    text->setObjectName(QStringLiteral("abstractLabel"));
    text->setNumberOfLines(0);
    // The label's height is the model's abstractHeight, so text longer than that height is cut at
    // its end while the abstract is collapsed.
    text->setLineBreakMode(LineBreakMode::TruncateTail);

    auto *toggle = new Button(QRectF(230, h + 20, 50, 20), cell->contentView());
    toggle->setObjectName(QStringLiteral("abstractToggle"));
    const bool whole = m_model->abstractExpanded();
    Label *title =
        reactionLabel(QRectF(0, 0, 50, 20), toggle, 9, brown, m_model->abstractToggleTitle());
    title->setTextAlignment(Qt::AlignRight);
    // The underline ends near the toggle's right edge: 19 points wide at x 30 when expanded, 38
    // wide at x 12 when collapsed, under the right-aligned title.
    auto *underline = new View(QRectF(whole ? 30 : 12, 19, whole ? 19 : 38, 1), toggle);
    underline->setBackgroundColor(m_colors.pick(rgb(83, 71, 65, 0.5), m_colors.line));
    // The title and underline let clicks through, so the button under them receives every tap.
    for (QWidget *w : {static_cast<QWidget *>(title), static_cast<QWidget *>(underline)})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(toggle, &Button::touchUpInside, this, [this] {
        // The table is rebuilt from inside this button's handler: redraw from the event loop.
        QMetaObject::invokeMethod(this, &ZVRReactionToBook::hideAbstract, Qt::QueuedConnection);
    });
    auto *arrow =
        new ImageView(m_colors.picture(m_model->abstractArrowImage()), cell->contentView());
    arrow->setObjectName(QStringLiteral("abstractArrow"));
    // The arrow sits just right of the toggle, level with its title.
    arrow->setFrame(QRectF(284, h + 27, 8, 6));
    return cell;
}

TableViewCell *ZVRReactionToBook::countCell() {
    auto *cell = new TableViewCell();
    cell->setSelectionStyle(CellSelectionStyle::None);
    cell->setBackgroundColor(Qt::transparent);
    auto *rule =
        new ImageView(m_colors.picture(QStringLiteral("bookDetailLine.png")), cell->contentView());
    rule->setFrame(QRectF(0, 0, width(), 1));
    const QColor grey = m_colors.pick(rgb(153, 153, 153), m_colors.secondaryText);
    Label *title = reactionLabel(QRectF(20, 10, 30, 20), cell->contentView(), 10, grey,
                                 QStringLiteral("读后感"));
    Label *count = reactionLabel(QRectF(50, 10, 80, 20), cell->contentView(), 9, grey,
                                 m_model->reviewCountText());
    count->setObjectName(QStringLiteral("reviewCountLabel"));
    for (Label *l : {title, count})
        dayShadow(l, m_colors);
    return cell;
}

void ZVRReactionToBook::scrollViewDidEndDragging(ScrollView *sv, bool) {
    // The pager receives the offset, the content height and the visible height, and decides from
    // them whether to load more.
    m_model->pager()->dragEnded(sv->contentOffset().y(), sv->contentSize().height(),
                                sv->frame().height());
}
