/*
 * Declares a spinner widget whose owned timer advances m_step, which the paint pass reads to fade
 * each spoke by its distance behind the leading one.
 */
#pragma once

#include "Platform/ui/LayerGuard.h"

#include "Platform/ui/View.h"

class QTimer;

namespace platform::ui {

// A spinner: white, grey or large white; hidden while stopped unless told otherwise.
class ActivityIndicatorView : public View {
    Q_OBJECT
public:
    enum class Style { White, WhiteLarge, Gray };
    explicit ActivityIndicatorView(Style style = Style::White, QWidget *parent = nullptr);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_animating; }
    void setHidesWhenStopped(bool hides);
    bool hidesWhenStopped() const { return m_hidesWhenStopped; }
    void setStyle(Style style);
    void setColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Style m_style;
    QColor m_color;
    bool m_animating = false;
    bool m_hidesWhenStopped = true;
    // The index, 0 to 11, of the leading spoke; only the timer changes it.
    int m_step = 0;
    QTimer *m_timer = nullptr;
};

} // namespace platform::ui
