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
    enum class Mode { Indeterminate, Text };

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
};

} // namespace platform::ui
