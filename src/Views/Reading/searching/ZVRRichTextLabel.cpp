/*
 * A transparent rich-text label that keeps the mark-up it was given and can return it as plain
 * text; mouse events pass through it to the view below.
 */
#include "Views/Reading/searching/ZVRRichTextLabel.h"

#include "Platform/ui/View.h"

#include <QTextDocument>

ZVRRichTextLabel::ZVRRichTextLabel(const QRectF &frame, QWidget *parent)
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

void ZVRRichTextLabel::setMarkup(const QString &markup) {
    m_markup = markup;
    setText(markup);
}

// Parsed from the kept mark-up rather than from the label's text.
QString ZVRRichTextLabel::plainText() const {
    QTextDocument doc;
    doc.setHtml(m_markup);
    return doc.toPlainText();
}
