/*
 * Holds one process-wide screen height, 568 at start; setHeight ignores heights below 320.
 */
#include "Platform/ui/Screen.h"

namespace platform::ui {

namespace {
qreal g_height = 568;
}

qreal Screen::height() {
    return g_height;
}

void Screen::setHeight(qreal height) {
    if (height >= 320)
        g_height = height;
}

} // namespace platform::ui
