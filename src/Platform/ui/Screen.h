#pragma once

#include <QRectF>

namespace platform::ui {

// The phone screen the window stands for: 320 points wide; the height is a setting (568 by
// default, 480 the other size in use). Everything that depends on it reads it here.
class Screen {
public:
    static qreal width() { return 320; }
    static qreal height();
    static void setHeight(qreal height);
    static QRectF bounds() { return QRectF(0, 0, width(), height()); }
};

} // namespace platform::ui
