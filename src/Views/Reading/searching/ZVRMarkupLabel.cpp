/*
 * Shows rich-text mark-up as a transparent label that draws only the whole lines fitting its
 * height, centred vertically. Each line count and each paint lays the kept mark-up out again in a
 * fresh QTextDocument with the label's current font and width, so the lines follow any change of
 * size or font.
 */
#include "Views/Reading/searching/ZVRMarkupLabel.h"

#include "Platform/ui/View.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

// Rich text with no link opening and no text interaction; mouse events pass through to the widget
// underneath.
ZVRMarkupLabel::ZVRMarkupLabel(const QRectF &frame, QWidget *parent)
    : platform::ui::ViewBase<QLabel>(parent) {
    setFrame(frame);
    setTextFormat(Qt::RichText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setOpenExternalLinks(false);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral("background: transparent"));
    platform::ui::showWithParent(this);
}

void ZVRMarkupLabel::setMarkup(const QString &markup) {
    m_markup = markup;
    setText(markup);
}

QString ZVRMarkupLabel::plainText() const {
    QTextDocument doc;
    // Parsed from the kept mark-up rather than from the label's text.
    doc.setHtml(m_markup);
    return doc.toPlainText();
}

void ZVRMarkupLabel::layOut(QTextDocument &doc, qreal *shownHeight, int *lines) const {
    doc.setDefaultFont(font());
    // A zero margin keeps line positions in the label's own coordinates, so they compare directly
    // with height().
    doc.setDocumentMargin(0);
    doc.setHtml(m_markup);
    doc.setTextWidth(width());
    qreal shown = 0;
    int count = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QTextLayout *layout = b.layout();
        const QPointF origin = doc.documentLayout()->blockBoundingRect(b).topLeft();
        for (int i = 0; layout && i < layout->lineCount(); ++i) {
            const qreal bottom = origin.y() + layout->lineAt(i).rect().bottom();
            // The first line always counts, even when taller than the label; the half point of
            // slack absorbs rounding. Example: height 40 with line bottoms 18, 36 and 54 gives 2
            // lines and a shown height of 36.
            if (count > 0 && bottom > height() + 0.5)
                break;
            shown = bottom;
            ++count;
        }
    }
    *shownHeight = shown;
    *lines = count;
}

int ZVRMarkupLabel::visibleLineCount() const {
    QTextDocument doc;
    qreal shown = 0;
    int lines = 0;
    layOut(doc, &shown, &lines);
    return lines;
}

void ZVRMarkupLabel::paintEvent(QPaintEvent *) {
    QTextDocument doc;
    qreal shown = 0;
    int lines = 0;
    layOut(doc, &shown, &lines);
    QPainter p(this);
    // The whole lines, centred in the label's height as the label centres its text.
    const qreal top = std::max<qreal>(0, (height() - shown) / 2);
    p.translate(0, top);
    const QRectF clip(0, 0, width(), shown);
    // The clip stops at the last whole line, so the line that did not fit is not drawn cut
    // through.
    p.setClipRect(clip);
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.clip = clip;
    ctx.palette = palette();
    doc.documentLayout()->draw(&p, ctx);
}
