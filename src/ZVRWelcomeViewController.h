#pragma once

#include "Platform/ui/Button.h"
#include "Platform/ui/ScrollView.h"
#include "Platform/ui/ViewController.h"

#include <QPointer>

// The first-run guide: five full-screen pictures to page through. It leaves by the invisible
// button on the last page or by a push past the last page. It has the keyboard while it shows:
// the arrow keys, Page Up and Page Down, Space, Return and Enter page it and leave it
// (ZVRWelcomeModel::keyStep); Tab reaches the button, outlined, and the guide pages to it. The
// hub presents it once per installation (see `ZVRWelcomeModel`).
class ZVRWelcomeViewController : public platform::ui::ViewController,
                                 public platform::ui::ScrollViewDelegate {
    Q_OBJECT
public:
    explicit ZVRWelcomeViewController(QObject *parent = nullptr);

    void remove();
    void scrollViewDidEndDecelerating(platform::ui::ScrollView *sv) override;
    void scrollViewWillBeginDragging(platform::ui::ScrollView *sv) override;
    // A drag begun on the last page that pushes past it ends the guide, however slow; one that
    // already rests past the last page (nothing left to decelerate) too.
    void scrollViewDidEndDragging(platform::ui::ScrollView *sv, bool willDecelerate) override;
    void scrollViewDidEndScrollingAnimation(platform::ui::ScrollView *sv) override;
    // A key pressed on the guide (true: it was the guide's).
    bool keyPressed(int key);

    platform::ui::ScrollView *scrollView() const { return m_scrollView; }
    platform::ui::Button *startButton() const { return m_startButton; }

signals:
    void removed();

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<platform::ui::ScrollView> m_scrollView;
    QPointer<platform::ui::Button> m_startButton;
    bool m_removing = false;
    qreal m_dragStartX = 0;
    int m_keyPage = -1; // the page the keys are turning to, until it shows
};
