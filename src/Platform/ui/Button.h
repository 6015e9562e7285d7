#pragma once

#include "Platform/ui/LayerGuard.h"

#include "Platform/ui/Image.h"
#include "Platform/ui/ViewBase.h"

#include <QAbstractButton>
#include <QFont>
#include <QMap>

namespace platform::ui {

// Control states; combinations (Highlighted | Selected) may be given values too.
enum ControlState { StateNormal = 0, StateHighlighted = 1, StateDisabled = 2, StateSelected = 4 };

// A button with per-state titles, title colours, title shadow colours, images and background
// images. touchDown() fires on the press, touchUpInside() on a release inside (also clicked()).
// Custom buttons draw nothing but what they are given; system buttons have a blue title.
// Tab and Shift+Tab reach a button a person can see and touch (a click gives it no focus);
// Space, Return and Enter press it then (see KeyboardFocus).
class Button : public ViewBase<QAbstractButton> {
    Q_OBJECT
public:
    enum class Type { Custom, System };

    explicit Button(QWidget *parent = nullptr, Type type = Type::Custom);
    explicit Button(const QRectF &frame, QWidget *parent = nullptr, Type type = Type::Custom);

    void setTitle(const QString &title, int state = StateNormal);
    QString titleForState(int state) const;
    QString currentTitle() const;
    void setTitleColor(const QColor &color, int state = StateNormal);
    QColor titleColorForState(int state) const;
    void setTitleShadowColor(const QColor &color, int state = StateNormal);
    void setTitleShadowOffset(const QPointF &offset);
    void setImage(const Image &image, int state = StateNormal);
    Image imageForState(int state) const;
    void setBackgroundImage(const Image &image, int state = StateNormal);
    Image backgroundImageForState(int state) const;
    Image currentBackgroundImage() const;
    void setTitleFont(const QFont &font);
    QFont titleFont() const { return m_font; }
    void setBackgroundColor(const QColor &color);
    void setContentHorizontalAlignment(Qt::Alignment alignment);
    // Moves the title inside the button: it is centred in what the insets leave, at its own
    // width (a title wider than the button is shortened in the middle).
    void setTitleEdgeInsets(const QMarginsF &insets);
    void setImageEdgeInsets(const QMarginsF &insets);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    bool isHighlighted() const { return isDown(); }
    // The state the button is drawn in now.
    int state() const;

    // Emits the touch-up-inside as a tap would (tests and keyboard activation use click()).
    void sendTouchUpInside() { click(); }

signals:
    void touchDown(platform::ui::Button *button);
    void touchUpInside(platform::ui::Button *button);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    QSize sizeHint() const override;

private:
    template <typename T> T lookup(const QMap<int, T> &map, int state) const;
    Type m_type;
    QMap<int, QString> m_titles;
    QMap<int, QColor> m_titleColors;
    QMap<int, QColor> m_shadowColors;
    QMap<int, Image> m_images;
    QMap<int, Image> m_backgrounds;
    QPointF m_shadowOffset;
    QFont m_font;
    QColor m_background = Qt::transparent;
    Qt::Alignment m_hAlign = Qt::AlignHCenter;
    QMarginsF m_titleInsets, m_imageInsets;
    bool m_selected = false;
};

} // namespace platform::ui
