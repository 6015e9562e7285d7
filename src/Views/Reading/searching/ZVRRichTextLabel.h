#pragma once

#include "Platform/ui/ViewBase.h"

#include <QLabel>

// A label that shows mark-up made by the program (fonts and colours of parts of a text). Text
// from a book, a server or the user goes in HTML-escaped, so it shows as typed; the label never
// loads a picture or follows a link, and passes touches to the view under it.
class ZVRRichTextLabel : public platform::ui::ViewBase<QLabel> {
    Q_OBJECT
public:
    explicit ZVRRichTextLabel(const QRectF &frame, QWidget *parent = nullptr);

    // Shows `markup` (already escaped where it holds outside text).
    void setMarkup(const QString &markup);
    QString markup() const { return m_markup; }
    // The text as shown, without mark-up.
    QString plainText() const;

private:
    QString m_markup;
};
