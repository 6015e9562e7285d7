#pragma once

#include "Platform/ui/TableView.h"
#include "Platform/ui/View.h"
#include "Views/Common/ZVRNavigationBar.h"
#include "Views/Reading/ZVRReadingColors.h"

#include <QPointer>

#include <memory>

class ZVRBook;
class ZVRReactionModel;

// The end-of-book reaction panel "读后感", laid over the reading screen: the book's titles,
// cover, facts and abstract as the store knows them, then its reviews page by page. Read only;
// the title bar's back button takes it away. Its rules live in ZVRReactionModel. By night it is
// drawn in the reading colours.
class ZVRReactionToBook : public platform::ui::View,
                          public platform::ui::TableViewDataSource,
                          public platform::ui::TableViewDelegate,
                          public ZVRNavigationBarDelegate {
    Q_OBJECT
public:
    // The panel for the book with server id `bookId`, framed at `frame` in `parent`, with its
    // book query started; none (after the alert) when the network is down.
    // `localBook`: the book's record on this device (what a book unknown to the service shows).
    static ZVRReactionToBook *initWithBookId(qint64 bookId,
                                             const std::shared_ptr<ZVRBook> &localBook,
                                             const QRectF &frame, QWidget *parent = nullptr);

    ZVRReactionModel *model() const { return m_model; }
    platform::ui::TableView *tableView() const { return m_table; }
    ZVRNavigationBar *navigationBar() const { return m_bar; }

    // The title bar's back button: the panel goes.
    void back() override;
    // The abstract's toggle.
    void hideAbstract();

    int numberOfRowsInSection(platform::ui::TableView *tv, int section) override;
    platform::ui::TableViewCell *cellForRowAtIndexPath(platform::ui::TableView *tv,
                                                       const platform::ui::IndexPath &ip) override;
    qreal heightForRowAtIndexPath(platform::ui::TableView *tv,
                                  const platform::ui::IndexPath &ip) override;
    void scrollViewDidEndDragging(platform::ui::ScrollView *sv, bool willDecelerate) override;

private:
    ZVRReactionToBook(qint64 bookId, const std::shared_ptr<ZVRBook> &localBook, const QRectF &frame,
                      QWidget *parent);
    void reload();
    void bookArrived();
    qreal titleHeight(const QString &text, qreal points) const;
    platform::ui::TableViewCell *titleCell();
    platform::ui::TableViewCell *factsCell();
    platform::ui::TableViewCell *abstractCell();
    platform::ui::TableViewCell *countCell();

    ZVRReactionModel *m_model = nullptr;
    ZVRReadingColors m_colors = ZVRReadingColors::current();
    QPointer<ZVRNavigationBar> m_bar;
    QPointer<platform::ui::TableView> m_table;
    bool m_overlayShown = false;
};
