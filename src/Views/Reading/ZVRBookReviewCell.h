#pragma once

#include "Platform/ui/TableView.h"

#include "Platform/ui/ImageView.h"
#include "Platform/ui/Label.h"

#include <QPointer>

#include <memory>

class ZVRBookReview;
struct ZVRReadingColors;

// One review in a list (the review screen, the end-of-book panel): the reviewer and the time,
// the title on one line, the whole text, on a speech-bubble picture in three parts. Every text
// shows as plain text. Not selectable, transparent.
class ZVRBookReviewCell : public platform::ui::TableViewCell {
    Q_OBJECT
public:
    static inline const QString kIdentifier = QStringLiteral("ZVRBookReviewCell");

    explicit ZVRBookReviewCell(QWidget *parent = nullptr);

    // Shows the review in a row of width `width`.
    void setReview(const ZVRBookReview &review, qreal width);
    // By night, the reading colours (the end-of-book panel over a dark page); by day the row
    // keeps its own.
    void setColors(const ZVRReadingColors &colors);

    // The height of the review text in the 10-point system font, wrapped by words in
    // `width` - 60 (bound 1000), and the row height (that + 80).
    static qreal textHeight(const QString &comment, qreal width);
    static qreal rowHeight(const ZVRBookReview &review, qreal width);

    platform::ui::Label *reviewerLabel() const { return m_reviewer; }
    platform::ui::Label *timeLabel() const { return m_time; }
    platform::ui::Label *titleLabel() const { return m_title; }
    platform::ui::Label *commentLabel() const { return m_comment; }

private:
    QPointer<platform::ui::ImageView> m_top, m_middle, m_bottom;
    QPointer<platform::ui::Label> m_reviewer, m_time, m_title, m_comment;
};
