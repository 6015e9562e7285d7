/*
 * Shows short toasts by building a white label, sizing it, and handing it to `present`, which puts
 * it in a progress overlay and starts a single-shot timer that takes the toast down. `show` sizes
 * the label with the fixed line rule from the text's one-line width; `showWrapped` lets the
 * label's own word wrapping find the size. One process-wide `State`, created on first use, records
 * the live overlays, the texts on screen now and every text shown; the timer callbacks,
 * `visibleTexts`, `history` and `reset` all read or change it.
 */
#include "Platform/ui/Toast.h"

#include "Platform/Clock.h"
#include "Platform/Device.h"
#include "Platform/ui/Font.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/ProgressHUD.h"
#include "Platform/ui/Window.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPointer>

#include <cmath>

namespace platform::ui {

namespace {
constexpr qreal kOverlayOpacity = 0.65;

// Overlays are held as QPointer, so an overlay that has already been deleted reads as null here.
// `visible` may hold the same text more than once, one entry per toast still showing.
struct State {
    QList<QPointer<ProgressHUD>> overlays;
    QStringList visible;
    QStringList history;
};

State &state() {
    static State s;
    return s;
}

// Puts `label` in a new overlay over `view` and takes the overlay down after `ms`. The text
// counts as visible until then, with or without a view to show it on.
ProgressHUD *present(const QString &text, QWidget *view, Label *label, int ms) {
    State &s = state();
    // Both lists are appended before the view is checked, so a toast with no view still counts as
    // shown and as visible until its timer fires.
    s.history.append(text);
    s.visible.append(text);
    QPointer<ProgressHUD> hud;
    if (view) {
        hud = ProgressHUD::showHUDAddedTo(view, true);
        hud->setOpacity(kOverlayOpacity);
        hud->setPassesTouches(true);
        hud->setCustomView(label);
        hud->setMode(ProgressHUD::Mode::CustomView);
        s.overlays.append(hud);
    } else {
        // With no view no overlay takes the label, so it is deleted here.
        delete label;
    }
    // The timer is parented to the overlay when there is one; without an overlay it has no parent
    // and deletes itself in the timeout handler.
    QObject *context = hud ? static_cast<QObject *>(hud.data()) : nullptr;
    auto *timer = new Timer(context);
    timer->setSingleShot(true);
    QObject::connect(timer, &Timer::timeout, [hud, text, timer]() {
        State &st = state();
        // `removeOne` drops a single entry: two toasts with the same text leave one entry until
        // the second timer fires.
        st.visible.removeOne(text);
        if (hud) {
            st.overlays.removeAll(hud);
            hud->hide(true);
        } else {
            timer->deleteLater();
        }
    });
    timer->start(ms);
    return hud;
}

Label *toastLabel(const QString &text, qreal pointSize) {
    auto *label = new Label();
    label->setObjectName(QStringLiteral("toast"));
    label->setFont(Font::systemFont(pointSize));
    label->setTextColor(Qt::white);
    label->setBackgroundColor(Qt::transparent);
    label->setTextAlignment(Qt::AlignHCenter);
    label->setText(text);
    return label;
}
} // namespace

int Toast::durationMs() {
    return platform::Device::preferredLanguage() == QLatin1String("zh-Hans") ? 2000 : 3000;
}

Toast::Metrics Toast::metrics(const QString &text, bool tablet) {
    Metrics m;
    // Phone: 83 wide, 11 pt; tablet: 200 wide, 13 pt.
    m.limit = tablet ? 200 : 83;
    m.pointSize = tablet ? 13 : 11;
    const QFontMetricsF fm(Font::systemFont(m.pointSize));
    // Example: a 200-point text under the 83 limit gives width 83, and `lineRule` gives
    // int(200/83) = 2 lines plus 1 because 200 % 83 = 34, so 3 lines.
    const auto [width, lines] = lineRule(fm.horizontalAdvance(text), m.limit);
    m.width = width;
    m.lines = lines;
    // One line as a label lays its lines out (the font's line spacing).
    m.height = std::ceil(fm.lineSpacing() * m.lines);
    return m;
}

QPair<qreal, int> Toast::lineRule(qreal textWidth, qreal limit) {
    const qreal width = qMin(textWidth, limit);
    // Only the integer parts are tested for the extra line. Example: 166.4 under 83 gives
    // int(2.005) = 2 lines, and 166 % 83 = 0 adds none, so the fraction is not counted.
    const qint64 whole = qint64(textWidth), wholeLabel = qint64(width);
    // This also keeps the modulo below from dividing by zero when the label is under one point
    // wide.
    if (wholeLabel <= 0)
        return {width, 1}; // an empty (or hair-thin) text still takes its one line
    // A text narrower than the limit has width equal to the text width, so it gets 1 line and no
    // remainder.
    int lines = int(textWidth / width);
    if (whole % wholeLabel != 0)
        ++lines;
    return {width, lines};
}

void Toast::show(const QString &text, QWidget *host) {
    QWidget *h = host ? host : Window::overlayHost();
    const Metrics m = metrics(text);
    Label *label = toastLabel(text, m.pointSize);
    // The computed lines are filled character by character, as the rule measures them.
    label->setNumberOfLines(m.lines);
    label->setLineBreakMode(LineBreakMode::CharWrap);
    label->setFrame(QRectF(0, 0, m.width, m.height));
    present(text, h, label, durationMs());
}

ProgressHUD *Toast::showWrapped(const QString &text, QWidget *view, qreal maxWidth, qreal pointSize,
                                double seconds) {
    Label *label = toastLabel(text, pointSize);
    label->setNumberOfLines(0);
    label->setLineBreakMode(LineBreakMode::WordWrap);
    // The measured width is clamped to `maxWidth` again before it is used.
    const QSizeF size = Label::sizeWithFont(text, label->font(), QSizeF(maxWidth, 0));
    label->setFrame(QRectF(0, 0, qMin(size.width(), maxWidth), size.height()));
    // Seconds are truncated to whole milliseconds: 1.5 gives 1500, and 0.0004 gives 0.
    return present(text, view, label, int(seconds * 1000));
}

QStringList Toast::visibleTexts() {
    return state().visible;
}
QStringList Toast::history() {
    return state().history;
}

// Overlays still alive are deleted later and every list is emptied. A timer that fires afterwards
// finds nothing to remove.
void Toast::reset() {
    State &s = state();
    for (const auto &o : s.overlays)
        if (o)
            o->deleteLater();
    s.overlays.clear();
    s.visible.clear();
    s.history.clear();
}

} // namespace platform::ui
