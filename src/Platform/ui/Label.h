#pragma once

#include "Platform/ui/LayerGuard.h"

#include "Platform/ui/View.h"

#include <QFont>

namespace platform::ui {

enum class LineBreakMode { WordWrap, CharWrap, Clip, TruncateHead, TruncateTail, TruncateMiddle };

// A label: plain text only (markup is shown as typed, never interpreted), font, colour,
// alignment, a line count (0 = as many as fit), truncation, an optional text shadow and
// shrinking to fit the width. Text is centred vertically, as labels are. Labels ignore touches
// until setUserInteractionEnabled(true).
class Label : public View {
    Q_OBJECT
public:
    explicit Label(QWidget *parent = nullptr);
    explicit Label(const QRectF &frame, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text; }
    void setFont(const QFont &font);
    QFont font() const { return m_font; }
    void setTextColor(const QColor &color);
    QColor textColor() const { return m_color; }
    void setTextAlignment(Qt::Alignment horizontal); // AlignLeft, AlignHCenter, AlignRight
    Qt::Alignment textAlignment() const { return m_alignment; }
    void setNumberOfLines(int lines);
    int numberOfLines() const { return m_lines; }
    void setLineBreakMode(LineBreakMode mode);
    LineBreakMode lineBreakMode() const { return m_mode; }
    void setShadowColor(const QColor &color);
    void setShadowOffset(const QPointF &offset);
    void setAdjustsFontSizeToFitWidth(bool adjusts);
    void setMinimumScaleFactor(qreal factor);
    void setHighlightedTextColor(const QColor &color);
    void setHighlighted(bool highlighted);

    // The size the text needs within `constraint` (width-bounded when the height is large).
    QSizeF sizeThatFits(const QSizeF &constraint) const;
    void sizeToFit();
    // The lines as drawn at the current size (after wrapping and truncation).
    QStringList displayedLines() const;
    // The font actually used (smaller when shrinking to fit).
    QFont effectiveFont() const;

    // Width-bounded text measuring: the size of `text` in `font` within `constraint`.
    static QSizeF sizeWithFont(const QString &text, const QFont &font, const QSizeF &constraint,
                               LineBreakMode mode = LineBreakMode::WordWrap, int maxLines = 0);
    // Lays out `text` into lines of at most `width`, at most `maxLines` (0 = any), the last
    // one truncated by `mode` when text is left over.
    static QStringList layoutLines(const QString &text, const QFont &font, qreal width,
                                   int maxLines, LineBreakMode mode);
    // The distance from one line of `text` to the next in `font`: the font's line spacing, but
    // at least 1.25 em when the text holds Chinese (or Japanese or Korean), whose glyphs fill the
    // whole em where a Latin face's line spacing leaves room only for Latin letters.
    static qreal lineHeight(const QString &text, const QFont &font);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QFont m_font;
    QColor m_color = Qt::black;
    QColor m_highlightedColor;
    bool m_highlighted = false;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    int m_lines = 1;
    LineBreakMode m_mode = LineBreakMode::TruncateTail;
    QColor m_shadowColor;
    QPointF m_shadowOffset{0, -1};
    bool m_adjusts = false;
    qreal m_minScale = 0.5;
};

} // namespace platform::ui
