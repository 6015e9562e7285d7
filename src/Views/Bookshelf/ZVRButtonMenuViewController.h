/*
 * Declares the bottom menu controller and the interface it reports to. The controller keeps its
 * titles, a weakly held delegate and guarded pointers to the views it builds. It also stores
 * layout numbers that viewDidLoad, layoutForSize and the show and hide animations share. Fixed
 * metrics come from inline getters.
 */
#pragma once

#include "Platform/WeakDelegate.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/ScrollView.h"
#include "Platform/ui/View.h"
#include "Platform/ui/ViewController.h"

#include <QPointer>
#include <QStringList>

class ZVRButtonMenuViewController;

class ZVRButtonMenuViewControllerDelegate {
public:
    virtual ~ZVRButtonMenuViewControllerDelegate() = default;
    // A button was touched; `index` is the button's tag (1 for the first, 2 for the others).
    virtual void buttonMenuViewController(ZVRButtonMenuViewController *menu, unsigned index) = 0;
    virtual void buttonMenuViewControllerDidCancel(ZVRButtonMenuViewController *menu) = 0;
};

// A menu of buttons that slides up from the bottom over a dimmed screen and reports the touched
// button's tag. The owner keeps the menu and may show it again after hide().
class ZVRButtonMenuViewController : public platform::ui::ViewController {
    Q_OBJECT
public:
    explicit ZVRButtonMenuViewController(const QStringList &buttonTitles,
                                         QObject *parent = nullptr);

    QStringList buttonTitles() const { return m_buttonTitles; }
    void setButtonTitles(const QStringList &titles);
    void setDelegate(ZVRButtonMenuViewControllerDelegate *d) { m_delegate = d; }
    ZVRButtonMenuViewControllerDelegate *delegate() const { return m_delegate.get(); }

    void showInView(QWidget *view);
    void hide();
    bool visible() const { return m_visible; }

    int cancelButtonIndex() const { return m_cancelButtonIndex; }
    void setCancelButtonIndex(int index);
    qreal minimumButtonHeight() const { return 24; }
    qreal maximumButtonWidth() const { return 340; }
    bool shrinksParentView() const { return false; }
    // renderButtons uses buttonHeight and verticalSpacingBetweenButtons: 45-point buttons, 60
    // points apart, starting 30 points down.
    qreal buttonHeight() const { return 45; }
    qreal verticalSpacingBetweenButtons() const { return 30; }
    qreal buttonWidth() const;

    platform::ui::View *modalView() const { return m_modalView; }
    platform::ui::View *buttonView() const { return m_buttonView; }
    platform::ui::ScrollView *buttonWrapper() const { return m_buttonWrapper; }
    QList<platform::ui::Button *> buttons() const;
    // The view last passed to showInView. It is only stored, and it reads as null once that view
    // is destroyed.
    QWidget *shrunkView() const { return m_shrunkView; }

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    void renderButtons();
    void buttonTapped(platform::ui::Button *button);
    void layoutForSize(const QSizeF &size);
    QStringList m_buttonTitles;
    platform::WeakDelegate<ZVRButtonMenuViewControllerDelegate> m_delegate;
    // These are QPointers because the views are children of the root widget and may be destroyed
    // with it; the null checks in renderButtons and layoutForSize depend on this.
    QPointer<platform::ui::View> m_modalView;
    QPointer<platform::ui::View> m_buttonView;
    QPointer<platform::ui::ScrollView> m_buttonWrapper;
    QList<QPointer<platform::ui::Button>> m_buttons;
    QPointer<QWidget> m_shrunkView;
    // Only the completion handlers of the show and hide animations set this.
    bool m_visible = false;
    int m_cancelButtonIndex = -1;
    // Set once in viewDidLoad and reused by layoutForSize, so the panel's height does not change
    // when the view is resized later.
    qreal m_panelHeight = 0;
    qreal m_bottomMargin = 0;
};
