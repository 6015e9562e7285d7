#pragma once

#include "Platform/ui/View.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>

// A label of several runs of text, each in its own font and colour, wrapped by words as one
// paragraph (the notes list's "Note: " before the note's text). Every run is drawn as the plain
// text it is: nothing in it is read as mark-up.
class ZVRRichTextLabel : public platform::ui::View {
    Q_OBJECT
public:
    struct Run {
        QString text;
        QFont font;
        QColor color;
    };

    explicit ZVRRichTextLabel(const QRectF &frame, QWidget *parent = nullptr);

    void setRuns(const QList<Run> &runs);
    const QList<Run> &runs() const { return m_runs; }
    // The runs' text as one string.
    QString text() const;
    // Height of `runs` wrapped by words in `width`.
    static qreal heightForWidth(const QList<Run> &runs, qreal width);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<Run> m_runs;
};
