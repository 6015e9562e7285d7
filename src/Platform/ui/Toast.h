#pragma once

#include "Platform/ui/LayerGuard.h"

#include <QFont>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace platform::ui {

class ProgressHUD;

// The short toast: a text in a progress overlay (opacity 0.65) over a view, white on a clear
// background, hidden with animation after a delay measured on the timer clock. The overlay lets
// touches through to the view: a toast never holds up the screen under it.
//
// The common toast (`show`) follows the shared helper's rule: at most 83 points wide with
// 11-point text on a phone (this program's window is one), 200 points with 13-point text on a
// tablet; its width is the text's one-line width or the limit, its line count the integer part
// of text width ÷ label width, plus one when the integer part of the text width is not a
// multiple of the integer part of the label width; it stays 2 s when the first preferred
// language ("AppleLanguages") is exactly "zh-Hans", else 3 s ("zh-Hans-CN" is not "zh-Hans").
class Toast {
public:
    // Shows `text` over `host` (the key window when none).
    static void show(const QString &text, QWidget *host = nullptr);
    static int durationMs();

    // The size rule of the common toast.
    struct Metrics {
        qreal limit = 0;     // the widest the label may be
        qreal pointSize = 0; // of the system font
        qreal width = 0;     // the label's width
        int lines = 0;
        qreal height = 0; // one-line height (the font's line spacing) × lines
    };
    static Metrics metrics(const QString &text, bool tablet = false);
    // The width and line count for a text `textWidth` points wide under `limit`.
    static QPair<qreal, int> lineRule(qreal textWidth, qreal limit);

    // A text shown in a progress overlay over `view` for `seconds`: white `pointSize` text at
    // most `maxWidth` points wide, wrapped to as many lines as it needs (the network status
    // message). Returns the overlay (null without a view).
    static ProgressHUD *showWrapped(const QString &text, QWidget *view, qreal maxWidth,
                                    qreal pointSize, double seconds);

    // Tests: the texts on screen now, and every text shown since the last reset.
    static QStringList visibleTexts();
    static QStringList history();
    static void reset();
};

} // namespace platform::ui
