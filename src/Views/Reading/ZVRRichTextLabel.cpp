/*
 * Lays out a list of styled runs in a throwaway QTextDocument, once to measure with
 * heightForWidth() and again on every paint. Both paths go through the same fill(), so a measured
 * height matches the drawn text at the same width.
 */
#include "Views/Reading/ZVRRichTextLabel.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// The runs in a document, inserted as plain text with their formats.
void fill(QTextDocument &doc, const QList<ZVRRichTextLabel::Run> &runs, qreal width) {
    // A zero margin makes the document's height the text's alone.
    doc.setDocumentMargin(0);
    doc.setTextWidth(width);
    QTextOption option = doc.defaultTextOption();
    // Breaks at word boundaries where it can, and inside a word longer than the width.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc.setDefaultTextOption(option);
    QTextCursor cursor(&doc);
    for (const auto &run : runs) {
        QTextCharFormat format;
        format.setFont(run.font);
        format.setForeground(run.color);
        cursor.insertText(run.text, format);
    }
}

} // namespace

ZVRRichTextLabel::ZVRRichTextLabel(const QRectF &frame, QWidget *parent) : View(frame, parent) {
    // The label lets mouse events pass, so presses reach the widget beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ZVRRichTextLabel::setRuns(const QList<Run> &runs) {
    m_runs = runs;
    update();
}

QString ZVRRichTextLabel::text() const {
    QString all;
    for (const auto &run : m_runs)
        all += run.text;
    return all;
}

qreal ZVRRichTextLabel::heightForWidth(const QList<Run> &runs, qreal width) {
    QTextDocument doc;
    fill(doc, runs, width);
    return doc.size().height();
}

void ZVRRichTextLabel::paintEvent(QPaintEvent *event) {
    View::paintEvent(event);
    QPainter p(this);
    QTextDocument doc;
    fill(doc, m_runs, width());
    // The clip keeps text that does not fit the label's height from drawing past its bounds.
    p.setClipRect(rect());
    QAbstractTextDocumentLayout::PaintContext context;
    doc.documentLayout()->draw(&p, context);
}
