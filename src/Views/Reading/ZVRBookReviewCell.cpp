/*
 * Builds and lays out one review row. The constructor creates three bubble images and four labels
 * under the content view, styled for day. setReview measures the comment with textHeight, then
 * stretches the bubble and places the labels around that height. rowHeight uses the same
 * measurement, so a table that asks rowHeight and setReview with the same width gets a row that
 * fits the bubble. setColors only ever replaces colours with the night palette.
 */
#include "Views/Reading/ZVRBookReviewCell.h"

#include "Models/ZVRBookReview.h"
#include "Platform/ui/Font.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/Label.h"
#include "Views/Reading/ZVRReadingColors.h"

using namespace platform::ui;

// Every child hangs from contentView(), so the table's cell machinery owns and moves them
// together.
ZVRBookReviewCell::ZVRBookReviewCell(QWidget *parent) : TableViewCell(kIdentifier, parent) {
    setSelectionStyle(CellSelectionStyle::None);
    setBackgroundColor(Qt::transparent);
    QWidget *content = contentView();
    m_top = new ImageView(Image::named(QStringLiteral("comment_1.png")), content);
    m_middle = new ImageView(Image::named(QStringLiteral("comment_2.png")), content);
    m_bottom = new ImageView(Image::named(QStringLiteral("comment_3.png")), content);

    // Names are set so the labels can be found by object name as well as through the header's
    // accessors.
    m_reviewer = new Label(content);
    m_reviewer->setObjectName(QStringLiteral("reviewerLabel"));
    m_reviewer->setFont(Font::systemFont(10));
    m_reviewer->setTextColor(rgb(77, 77, 77));
    m_reviewer->setShadowColor(Qt::white);
    m_reviewer->setShadowOffset(QPointF(0, 1));

    m_time = new Label(content);
    m_time->setObjectName(QStringLiteral("timeLabel"));
    m_time->setFont(Font::systemFont(9));
    m_time->setTextColor(rgb(153, 153, 153));
    m_time->setTextAlignment(Qt::AlignRight);

    m_title = new Label(content);
    m_title->setObjectName(QStringLiteral("reviewTitleLabel"));
    m_title->setFont(Font::systemFont(12));
    m_title->setTextColor(rgb(64, 131, 169));
    m_title->setNumberOfLines(1);
    m_title->setLineBreakMode(LineBreakMode::TruncateTail);

    m_comment = new Label(content);
    m_comment->setObjectName(QStringLiteral("commentLabel"));
    m_comment->setFont(Font::systemFont(10));
    m_comment->setTextColor(rgb(77, 77, 77));
    // Zero lines lets the comment wrap without limit; its visible height comes from the frame that
    // setReview sizes with textHeight.
    m_comment->setNumberOfLines(0);
    m_comment->setLineBreakMode(LineBreakMode::WordWrap);
}

void ZVRBookReviewCell::setColors(const ZVRReadingColors &colors) {
    // A day palette changes nothing here: the labels keep whatever colours they already have.
    if (!colors.night)
        return;
    for (platform::ui::ImageView *bubble : {m_top.data(), m_middle.data(), m_bottom.data()})
        applyReadingColors(bubble, colors);
    m_reviewer->setTextColor(colors.text);
    // The white shadow from the constructor is dropped at night, together with the dark text it
    // went with.
    m_reviewer->setShadowColor(Qt::transparent);
    m_comment->setTextColor(colors.text);
    m_time->setTextColor(colors.secondaryText);
    m_title->setTextColor(colors.heading);
}

qreal ZVRBookReviewCell::textHeight(const QString &comment, qreal width) {
    // Wraps at width - 60, the same width setReview gives the comment label, so the measure
    // matches the layout: a 320 row wraps at 260. Measured height is bounded at 1000.
    return Label::sizeWithFont(comment, Font::systemFont(10), QSizeF(width - 60, 1000),
                               LineBreakMode::WordWrap)
        .height();
}

qreal ZVRBookReviewCell::rowHeight(const ZVRBookReview &review, qreal width) {
    // The fixed 80 covers the parts around the text: with a 40-point comment the row is 120, and
    // the bottom bubble piece ends at 40 + 50 + 17 = 107.
    return textHeight(review.comment, width) + 80;
}

void ZVRBookReviewCell::setReview(const ZVRBookReview &review, qreal w) {
    // c sets the bubble's stretch: top piece at y 20–40, middle 40 to c + 50, bottom c + 50 to c +
    // 67; the comment runs from 60 to c + 60.
    const qreal c = textHeight(review.comment, w);
    m_top->setFrame(QRectF(20, 20, w - 40, 20));
    m_middle->setFrame(QRectF(20, 40, w - 40, c + 10));
    m_bottom->setFrame(QRectF(20, c + 50, w - 40, 17));
    // Reviewer and time use fixed x positions and widths whatever w is; only the bubble, title and
    // comment follow the row width.
    m_reviewer->setFrame(QRectF(20, 0, 200, 20));
    m_time->setFrame(QRectF(200, 0, 99, 20));
    m_title->setFrame(QRectF(30, 30, w - 60, 30));
    m_comment->setFrame(QRectF(30, 60, w - 60, c));
    m_reviewer->setText(review.reviewer);
    m_time->setText(review.commentTime);
    m_title->setText(review.title);
    m_comment->setText(review.comment);
}
