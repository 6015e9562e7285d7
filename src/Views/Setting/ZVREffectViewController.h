/*
 * Declares the page-turn effect screen. It is the data source and the delegate of its own table,
 * and it is also the delegate of its custom navigation bar, whose back request it answers.
 */
#pragma once

#include "Platform/ui/TableView.h"
#include "Platform/ui/ViewController.h"
#include "Views/Common/ZVRNavigationBar.h"

#include <QPointer>

// The page-turn effect screen ("翻页特效"): five rows, the chosen one checked; a touch stores
// the row as "gestureType" (see `ZVREffectModel`).
class ZVREffectViewController : public platform::ui::ViewController,
                                public platform::ui::TableViewDataSource,
                                public platform::ui::TableViewDelegate,
                                public ZVRNavigationBarDelegate {
    Q_OBJECT
public:
    explicit ZVREffectViewController(QObject *parent = nullptr);

    // The table built in viewDidLoad; this is null before the view has loaded.
    platform::ui::TableView *tableView() const { return m_tableView; }
    // Pops this screen off its navigation controller; it does nothing when there is none.
    void back() override;

    int numberOfRowsInSection(platform::ui::TableView *tv, int section) override;
    platform::ui::TableViewCell *cellForRowAtIndexPath(platform::ui::TableView *tv,
                                                       const platform::ui::IndexPath &ip) override;
    qreal heightForRowAtIndexPath(platform::ui::TableView *tv,
                                  const platform::ui::IndexPath &ip) override;
    void didSelectRowAtIndexPath(platform::ui::TableView *tv,
                                 const platform::ui::IndexPath &ip) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    // A guarded pointer, so it reads as null once the table widget has been destroyed.
    QPointer<platform::ui::TableView> m_tableView;
};
