#pragma once

#include "Platform/ui/LayerGuard.h"

#include "Platform/ui/View.h"

namespace platform::ui {

class Label;
class ActivityIndicatorView;

// The progress overlay of a host view: a dark rounded box with a spinner and an optional text,
// over a layer that takes the host's touches. Several may be shown on one view; hiding "the"
// overlay of a view takes down every overlay shown on it.
class ProgressHUD : public View {
    Q_OBJECT
public:
    // CustomView shows the view given to setCustomView in place of the spinner and texts.
    enum class Mode { Indeterminate, Text, CustomView };

    static ProgressHUD *showHUDAddedTo(QWidget *view, bool animated = true);
    // Hides the front-most overlay of the view; false when it has none.
    static bool hideHUDForView(QWidget *view, bool animated = true);
    // Hides every overlay of the view; returns how many.
    static int hideAllHUDsForView(QWidget *view, bool animated = true);
    static QList<ProgressHUD *> allHUDsForView(QWidget *view);

    void setLabelText(const QString &text);
    QString labelText() const;
    void setDetailsLabelText(const QString &text);
    void setMode(Mode mode);
    // Takes `view` (reparented into the overlay) and centres it in the box.
    void setCustomView(QWidget *view);
    QWidget *customView() const { return m_custom; }
    // The darkness of the box, 0 to 1 (200/255 unless set).
    void setOpacity(qreal opacity);
    qreal opacity() const { return m_opacity; }
    // When set, touches go through to the view under the overlay (a toast never blocks).
    void setPassesTouches(bool passes);
    Mode mode() const { return m_mode; }
    void hide(bool animated = true);
    void hide(bool animated, double afterSeconds);
    bool isHiding() const { return m_hiding; }

protected:
    explicit ProgressHUD(QWidget *host);
    void layoutSubviews() override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    Mode m_mode = Mode::Indeterminate;
    bool m_hiding = false;
    Label *m_label = nullptr;
    Label *m_details = nullptr;
    ActivityIndicatorView *m_spinner = nullptr;
    QWidget *m_custom = nullptr;
    qreal m_opacity = 200.0 / 255.0;
};

} // namespace platform::ui
