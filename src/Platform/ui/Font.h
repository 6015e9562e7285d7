#pragma once

#include "Platform/ui/LayerGuard.h"

#include <QColor>
#include <QFont>
#include <QString>

namespace platform::ui {

// Fonts in points (one point is one pixel here). The system font covers Latin and Chinese.
struct Font {
    static QFont systemFont(qreal points);
    static QFont boldSystemFont(qreal points);
    // A named face ("Helvetica", "Helvetica-Bold", "HelveticaNeue"); unknown names fall back to
    // the system font of that size.
    static QFont fontWithName(const QString &name, qreal points);
};

// Colours the screens use by their component values (0..255 or 0..1).
inline QColor rgb(int r, int g, int b, qreal a = 1.0) {
    QColor c(r, g, b);
    c.setAlphaF(float(a));
    return c;
}
inline QColor grey(qreal white, qreal a = 1.0) {
    QColor c = QColor::fromRgbF(float(white), float(white), float(white));
    c.setAlphaF(float(a));
    return c;
}

} // namespace platform::ui
