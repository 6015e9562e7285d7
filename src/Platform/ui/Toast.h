#pragma once

#include "Platform/ui/LayerGuard.h"

#include <QString>
#include <QStringList>
#include <QWidget>

namespace platform::ui {

// The short toast: a dark rounded bubble with a line of text near the bottom of the screen,
// gone after 2 s when the first preferred language ("AppleLanguages") is Chinese ("zh-Hans"),
// else after 3 s, measured on the timer clock.
class Toast {
public:
    // Shows `text` over `host` (the key window when none).
    static void show(const QString &text, QWidget *host = nullptr);
    static int durationMs();

    // Tests: the texts on screen now, and every text shown since the last reset.
    static QStringList visibleTexts();
    static QStringList history();
    static void reset();
};

} // namespace platform::ui
