#pragma once

#include "Platform/ui/ViewBase.h"

#include <QLabel>

class QTextDocument;

// A label that shows mark-up made by the program (fonts and colours of parts of a text). Text
// from a book, a server or the user goes in HTML-escaped, so it shows as typed; the label never
// loads a picture or follows a link, and passes touches to the view under it.
class ZVRMarkupLabel : public platform::ui::ViewBase<QLabel> {
    Q_OBJECT
public:
    explicit ZVRMarkupLabel(const QRectF &frame, QWidget *parent = nullptr);

    // Shows `markup` (already escaped where it holds outside text).
    void setMarkup(const QString &markup);
    QString markup() const { return m_markup; }
    // The text as shown, without mark-up.
    QString plainText() const;
    // The lines shown: only whole lines, as many as the label's height holds (at least one);
    // the text past them is left out rather than cut through.
    int visibleLineCount() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The mark-up laid out at the label's width; `shownHeight` the height of the whole lines
    // that fit.
    void layOut(QTextDocument &doc, qreal *shownHeight, int *lines) const;

    QString m_markup;
};
