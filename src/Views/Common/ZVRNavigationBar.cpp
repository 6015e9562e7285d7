/*
 * Builds a fixed-layout title bar in the constructor: a 44-point background picture, a title inset
 * 60 points from each side, and a back button on the left. Touching the back button calls back()
 * on a weakly held delegate.
 */
#include "Views/Common/ZVRNavigationBar.h"

#include "Platform/ui/Font.h"

using namespace platform::ui;

ZVRNavigationBar::ZVRNavigationBar(const QRectF &frame, QWidget *parent) : View(parent) {
    setObjectName(QStringLiteral("ZVRNavigationBar"));
    setFrame(frame);
    const QColor textGrey = rgb(26, 26, 26); // grey 0.102

    m_background = new ImageView(Image::named(QStringLiteral("titleBar.png")), this);
    m_background->setFrame(QRectF(0, 0, frame.width(), 44));

    // Width − 120 leaves 60 points on each side. On a 320-wide bar the title is 200 wide and stays
    // clear of the 46-wide back button at x 5.
    m_titleLabel = new Label(QRectF(60, 12, frame.width() - 120, 22), this);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setBackgroundColor(Qt::transparent);
    m_titleLabel->setTextAlignment(Qt::AlignHCenter);
    m_titleLabel->setFont(Font::boldSystemFont(18));
    m_titleLabel->setTextColor(textGrey);
    m_titleLabel->setShadowColor(Qt::white);
    m_titleLabel->setShadowOffset(QPointF(0, 1));

    m_backButton = new Button(QRectF(5, 9, 46, 28), this);
    m_backButton->setObjectName(QStringLiteral("backButton"));
    m_backButton->setBackgroundImage(Image::named(QStringLiteral("settingBack.png")));
    m_backButton->setTitleColor(grey(0.2));
    m_backButton->setTitleFont(Font::boldSystemFont(12));
    connect(m_backButton, &Button::touchUpInside, this, [this]() { backButtonPressed(); });

    // The back text is a label inside the button that covers its whole 46×28 area; the button's
    // own title is not used.
    auto *backLabel = m_backLabel = new Label(QRectF(0, 0, 46, 28), m_backButton);
    backLabel->setObjectName(QStringLiteral("backLabel"));
    backLabel->setText(QStringLiteral("  返回"));
    backLabel->setBackgroundColor(Qt::transparent);
    backLabel->setTextAlignment(Qt::AlignHCenter);
    backLabel->setFont(Font::boldSystemFont(12));
    backLabel->setTextColor(textGrey);
    backLabel->setShadowColor(Qt::white);
    backLabel->setShadowOffset(QPointF(0, 1));
}

void ZVRNavigationBar::backButtonPressed() {
    // Nothing happens when no delegate is set or it has gone; the default back() also does
    // nothing.
    if (auto *d = m_delegate.get())
        d->back();
}
