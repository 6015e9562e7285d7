/*
 * Builds every font from one base: a family fallback list, a pixel size from the points, and
 * antialiasing.
 */
#include "Platform/ui/Font.h"

#include <QStringList>

namespace platform::ui {

namespace {
QFont base(qreal points) {
    QFont f;
    f.setFamilies({QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans"),
                   QStringLiteral("Noto Sans CJK SC")});
    // Rounded and at least 1: 14.6 gives 15, 0.2 gives 1.
    f.setPixelSize(qMax(1, qRound(points)));
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}
} // namespace

QFont Font::systemFont(qreal points) {
    return base(points);
}

QFont Font::boldSystemFont(qreal points) {
    QFont f = base(points);
    f.setBold(true);
    return f;
}

QFont Font::fontWithName(const QString &name, qreal points) {
    QFont f = base(points);
    // The family in the name is ignored; containing Bold in any case only makes the base font
    // bold.
    if (name.contains(QLatin1String("Bold"), Qt::CaseInsensitive))
        f.setBold(true);
    return f;
}

} // namespace platform::ui
