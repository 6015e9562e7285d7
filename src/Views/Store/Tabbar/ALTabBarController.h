#pragma once

#include "Platform/ui/Button.h"
#include "Platform/ui/GestureRecognizer.h"
#include "Platform/ui/TabBarController.h"
#include "Views/Store/Tabbar/ALTabBarView.h"

#include <QPointer>

// The store's tab controller: the platform's tab bar stays hidden and the custom bar of four
// picture buttons and the bookshelf's button ("书架", index 4) stands in for it. Swiping across the
// store leaves it: left to the bookshelf, right to the settings.
class ALTabBarController : public platform::ui::TabBarController, public ALTabBarDelegate {
    Q_OBJECT
public:
    explicit ALTabBarController(QObject *parent = nullptr);

    ALTabBarView *customTabBarView() const { return m_customTabBarView; }
    qint64 willSelectIndex() const { return m_willSelectIndex; }

    void setTabBarEnable(int enable);
    void setTabBarHidden(bool hidden);
    bool isTabBarHidden() const { return m_tabBarHidden; }
    void setSelectedIndex(int index);
    void handleSwipeFrom(platform::ui::SwipeGestureRecognizer *recognizer);

    void tabWillSelect(qint64 index) override;
    void tabWasSelected(qint64 index) override;
    void tabUnavailable(qint64 index) override;

    // A button of the tabs' title bars ("个人中心", "书架"): the picture "logout.png" behind a
    // bold black 12-point title.
    static platform::ui::Button *titleBarButton(const QRectF &frame, const QString &title,
                                                const QString &name, QWidget *parent);

signals:
    // A touch on a tab the network keeps closed (the hub answers it).
    void unavailableTabTouched(int index);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    QPointer<ALTabBarView> m_customTabBarView;
    qint64 m_willSelectIndex = 0;
    bool m_tabBarHidden = false;
};
