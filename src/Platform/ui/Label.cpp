/*
 * Draws text with its own layout rather than Qt's label: layoutLines breaks the text into lines
 * for a width and a line limit and marks a cut with an ellipsis, and lineHeight gives CJK text a
 * taller line. sizeWithFont and sizeThatFits measure through that same layout, so a measured size
 * matches what paintEvent draws. At paint time, effectiveFont may shrink a single-line font to fit
 * the width, and displayedLines keeps only the lines the height holds. paintEvent then centres
 * them vertically, drawing any shadow first. Each setter stores its value and asks for a repaint.
 */
#include "Platform/ui/Label.h"

#include "Platform/ui/Font.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace platform::ui {

namespace {
// TruncateTail breaks out to the ElideRight after the switch, so any value the cases do not name
// also elides at the tail.
Qt::TextElideMode elideMode(LineBreakMode m) {
    switch (m) {
    case LineBreakMode::TruncateHead:
        return Qt::ElideLeft;
    case LineBreakMode::TruncateMiddle:
        return Qt::ElideMiddle;
    case LineBreakMode::Clip:
    case LineBreakMode::WordWrap:
    case LineBreakMode::CharWrap:
        return Qt::ElideNone;
    case LineBreakMode::TruncateTail:
        break;
    }
    return Qt::ElideRight;
}

// Chinese, Japanese and Korean characters and their punctuation: glyphs as tall as the em.
bool isFullEm(uint c) {
    // Characters in the CJK punctuation block (U+3000–U+303F) and the fullwidth forms
    // (U+FF00–U+FFEF) have the Common script, so they are matched by range.
    switch (QChar::script(c)) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Hangul:
    case QChar::Script_Bopomofo:
        return true;
    default:
        return (c >= 0x3000 && c <= 0x303f) || (c >= 0xff00 && c <= 0xffef);
    }
}

// Never cut inside a surrogate pair.
QString safeLeft(const QString &s, int n) {
    // Keeping a high surrogate without its low half would leave a broken character, so one fewer
    // unit is kept: "a😀" is three units, and n = 2 gives "a".
    if (n > 0 && n < s.size() && s.at(n - 1).isHighSurrogate())
        --n;
    return s.left(n);
}
} // namespace

Label::Label(QWidget *parent) : View(parent), m_font(Font::systemFont(17)) {
    setUserInteractionEnabled(false);
}

Label::Label(const QRectF &frame, QWidget *parent) : Label(parent) {
    setFrame(frame);
}

void Label::setText(const QString &text) {
    // Equal text skips the repaint; the other setters repaint even when nothing changes.
    if (text == m_text)
        return;
    m_text = text;
    update();
}

void Label::setFont(const QFont &font) {
    m_font = font;
    update();
}

void Label::setTextColor(const QColor &color) {
    m_color = color;
    update();
}

void Label::setTextAlignment(Qt::Alignment horizontal) {
    // Only the horizontal flags are kept, because paintEvent adds AlignVCenter itself.
    m_alignment = horizontal & Qt::AlignHorizontal_Mask;
    update();
}

void Label::setNumberOfLines(int lines) {
    // A negative count becomes 0, which layoutLines and displayedLines take as no line limit.
    m_lines = qMax(0, lines);
    update();
}

void Label::setLineBreakMode(LineBreakMode mode) {
    m_mode = mode;
    update();
}

void Label::setShadowColor(const QColor &color) {
    m_shadowColor = color;
    update();
}

void Label::setShadowOffset(const QPointF &offset) {
    m_shadowOffset = offset;
    update();
}

void Label::setAdjustsFontSizeToFitWidth(bool adjusts) {
    m_adjusts = adjusts;
    update();
}

void Label::setMinimumScaleFactor(qreal factor) {
    // Bounded so effectiveFont never grows the font and never shrinks it below a tenth.
    m_minScale = qBound<qreal>(0.1, factor, 1.0);
    update();
}

void Label::setHighlightedTextColor(const QColor &color) {
    m_highlightedColor = color;
    update();
}

void Label::setHighlighted(bool highlighted) {
    m_highlighted = highlighted;
    update();
}

QStringList Label::layoutLines(const QString &rawText, const QFont &font, qreal width, int maxLines,
                               LineBreakMode mode) {
    QStringList out;
    if (rawText.isEmpty())
        return out;
    const QFontMetricsF fm(font);
    const bool singleLine = maxLines == 1;
    const QStringList paragraphs = rawText.split(QLatin1Char('\n'));
    // One line: newlines become spaces and the whole text is elided at once; in Clip and the wrap
    // modes it stays whole and the painter clips it.
    if (singleLine) {
        QString text = rawText;
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        const Qt::TextElideMode em = elideMode(mode);
        out << (em == Qt::ElideNone ? text : fm.elidedText(text, em, width));
        return out;
    }
    bool truncated = false;
    QString rest;
    for (int pi = 0; pi < paragraphs.size(); ++pi) {
        const QString &para = paragraphs.at(pi);
        QTextLayout layout(para, font);
        QTextOption opt;
        opt.setWrapMode(mode == LineBreakMode::CharWrap
                            ? QTextOption::WrapAnywhere
                            : QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(opt);
        layout.beginLayout();
        bool any = false;
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            any = true;
            line.setLineWidth(width);
            if (maxLines > 0 && out.size() == maxLines) {
                truncated = true;
                break;
            }
            out << para.mid(line.textStart(), line.textLength());
            // At the limit, rest gathers what this paragraph has not laid out plus every later
            // paragraph, joined by spaces. Only rest that is not blank counts as a cut, so
            // trailing empty lines add no ellipsis.
            if (maxLines > 0 && out.size() == maxLines) {
                const int end = line.textStart() + line.textLength();
                rest = para.mid(end);
                for (int pj = pi + 1; pj < paragraphs.size(); ++pj)
                    rest += QLatin1Char(' ') + paragraphs.at(pj);
                if (!rest.trimmed().isEmpty())
                    truncated = true;
                break;
            }
        }
        layout.endLayout();
        // An empty paragraph (two newlines in a row) makes no QTextLine, so it is kept as a blank
        // line.
        if (!any)
            out << QString();
        if (maxLines > 0 && out.size() >= maxLines)
            break;
    }
    // Drops the spaces a wrap leaves at line ends, so lines measure and align on their visible
    // text.
    for (QString &l : out) {
        while (l.endsWith(QLatin1Char(' ')))
            l.chop(1);
    }
    if (truncated && !out.isEmpty()) {
        const Qt::TextElideMode em = elideMode(mode);
        // Eliding the last line together with rest puts the ellipsis where text was really cut. A
        // head-truncating label is cut at its end, so it elides at the right here.
        QString last = out.last() + rest;
        if (em == Qt::ElideNone) {
            // clipped: the last line stays as laid out
        } else {
            QString elided = fm.elidedText(last, em == Qt::ElideLeft ? Qt::ElideRight : em, width);
            // For example, "Hello" fitting the width becomes "Hell…".
            if (elided == last) // fits after all: still mark the cut
                elided = safeLeft(last, qMax(0, int(last.size()) - 1)) + QChar(0x2026);
            out.last() = elided;
        }
    }
    return out;
}

// A full-em character lifts the line to at least 1.25 times the pixel size: at 16 px, that is 20
// when the font's spacing is smaller.
qreal Label::lineHeight(const QString &text, const QFont &font) {
    const qreal spacing = QFontMetricsF(font).lineSpacing();
    const QList<uint> characters = text.toUcs4();
    for (const uint c : characters) {
        if (isFullEm(c))
            return std::max(spacing, QFontInfo(font).pixelSize() * 1.25);
    }
    return spacing;
}

QSizeF Label::sizeWithFont(const QString &text, const QFont &font, const QSizeF &constraint,
                           LineBreakMode mode, int maxLines) {
    const QFontMetricsF fm(font);
    const qreal lineHeight = Label::lineHeight(text, font);
    // No width means a practically unbounded one.
    const qreal width = constraint.width() > 0 ? constraint.width() : 1e6;
    int lines = maxLines;
    if (constraint.height() > 0) {
        // This is how many lines the height holds, at least one; the 1e-6 keeps 59.99999/20 at 3
        // lines. With a height of 60, a line height of 20 and maxLines 2, lines is 2.
        const int fit = qMax(1, int(std::floor(constraint.height() / lineHeight + 1e-6)));
        lines = lines > 0 ? qMin(lines, fit) : fit;
    }
    const QStringList l = layoutLines(text, font, width, lines, mode);
    qreal w = 0;
    for (const QString &s : l)
        w = qMax(w, fm.horizontalAdvance(s));
    // The width is capped at the constraint, and both sides are rounded up to whole units.
    return QSizeF(std::ceil(qMin(w, width)), std::ceil(l.size() * lineHeight));
}

QSizeF Label::sizeThatFits(const QSizeF &constraint) const {
    // A one-line label is measured as Clip, so its full unelided width is reported, up to the
    // constraint.
    return sizeWithFont(m_text, m_font, constraint, m_lines == 1 ? LineBreakMode::Clip : m_mode,
                        m_lines);
}

void Label::sizeToFit() {
    // One line measures its own width (0 is unbounded); several lines keep the current width and
    // take the height they need.
    const QSizeF s = sizeThatFits(QSizeF(m_lines == 1 ? 0 : frame().width(), 0));
    QRectF f = frame();
    f.setSize(s);
    setFrame(f);
}

QFont Label::effectiveFont() const {
    // Shrinking applies only to a single-line label with adjusting on, some text and a width.
    if (!m_adjusts || m_lines != 1 || m_text.isEmpty() || width() <= 0)
        return m_font;
    QFont f = m_font;
    const qreal base = m_font.pixelSize() > 0 ? m_font.pixelSize() : m_font.pointSizeF();
    const qreal minSize = qMax<qreal>(1, base * m_minScale);
    qreal size = base;
    // The font shrinks in half steps until the text fits the width or the size reaches the
    // minimum.
    while (size > minSize && QFontMetricsF(f).horizontalAdvance(m_text) > width()) {
        size -= 0.5;
        f.setPixelSize(qMax(1, qRound(size)));
        if (f.pixelSize() <= minSize)
            break;
    }
    return f;
}

QStringList Label::displayedLines() const {
    const QFont f = effectiveFont();
    const qreal lineHeight = Label::lineHeight(m_text, f);
    int lines = m_lines;
    if (lines != 1) {
        // This is the same fit as sizeWithFont, but against the label's own height; a single line
        // ignores the height.
        const int fit = qMax(1, int(std::floor(height() / lineHeight + 1e-6)));
        lines = lines > 0 ? qMin(lines, fit) : fit;
    }
    return layoutLines(m_text, f, width(), lines, m_mode);
}

void Label::paintEvent(QPaintEvent *) {
    QPainter p(this);
    paintBackground(p);
    if (m_text.isEmpty())
        return;
    const QFont f = effectiveFont();
    const QStringList lines = displayedLines();
    const qreal lineHeight = Label::lineHeight(m_text, f);
    qreal y = (height() - lines.size() * lineHeight) / 2;
    p.setFont(f);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QColor color =
        m_highlighted && m_highlightedColor.isValid() ? m_highlightedColor : m_color;
    for (const QString &line : lines) {
        const QRectF r(0, y, width(), lineHeight);
        const int flags = int(m_alignment) | Qt::AlignVCenter | Qt::TextSingleLine;
        // The shadow is drawn first so the text covers it; a fully transparent shadow is skipped.
        if (m_shadowColor.isValid() && m_shadowColor.alpha() > 0) {
            p.setPen(m_shadowColor);
            p.drawText(r.translated(m_shadowOffset), flags, line);
        }
        p.setPen(color);
        p.drawText(r, flags, line);
        y += lineHeight;
    }
}

} // namespace platform::ui
