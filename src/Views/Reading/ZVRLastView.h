#pragma once

#include "Platform/WeakDelegate.h"
#include "Platform/ui/View.h"

#include "Platform/ui/ImageView.h"
#include "Platform/ui/Label.h"

#include <QPointer>

class ZVRLastViewDelegate {
public:
    virtual ~ZVRLastViewDelegate() = default;
    // The reaction button was touched.
    virtual void reactionAfterReading() = 0;
    // The back-to-bookshelf button was touched.
    virtual void backToShelf() = 0;
    // A touch beside the card closed the overlay.
    virtual void lastViewDidDisappear() = 0;
};

// The end-of-book overlay: a translucent sheet over the reading screen with a card that offers
// the readers' reactions and the way back to the bookshelf. A button acts when the touch comes
// down on it (it sinks by two points until the touch ends); a touch that begins and ends beside
// the card closes the overlay and reading goes on. The two buttons are keyboard targets (Tab
// reaches them, Space and Return press them as a touch does); dismiss() is what a touch beside
// the card does (the reading screen's Escape).
class ZVRLastView : public platform::ui::View {
    Q_OBJECT
public:
    // `frame`: the reading screen's bounds.
    explicit ZVRLastView(const QRectF &frame, QWidget *parent = nullptr);

    void setDelegate(ZVRLastViewDelegate *d) { m_delegate = d; }
    ZVRLastViewDelegate *delegate() const { return m_delegate.get(); }

    // The card's frame on a screen of the given size.
    static QRectF cardFrame(const QSizeF &screen);
    static QRectF reactionFrame(bool pressed);
    static QRectF backFrame(bool pressed);

    platform::ui::ImageView *card() const { return m_card; }
    platform::ui::ImageView *reactionButton() const { return m_reaction; }
    platform::ui::ImageView *backButton() const { return m_back; }

    // Touches in the overlay's coordinates (the mouse goes through them; tests may call them).
    void touchBegan(const QPointF &pos);
    void touchEnded(const QPointF &pos);
    void touchCancelled();
    // Closes the overlay as a touch beside the card does.
    void dismiss();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void layoutSubviews() override;

private:
    void restoreButtons();
    bool onImageView(const QPointF &pos) const;

    QPointer<platform::ui::ImageView> m_card;
    QPointer<platform::ui::ImageView> m_reaction;
    QPointer<platform::ui::ImageView> m_back;
    platform::WeakDelegate<ZVRLastViewDelegate> m_delegate;
    bool m_tracking = false;
};
