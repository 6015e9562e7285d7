#pragma once

#include "Logic/Store/ZVRBookListModel.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/TableView.h"
#include "Platform/ui/ViewController.h"

#include <QPointer>

// One whole list of store books, sixteen at a time (ZVRBookListModel): the home page's two
// sections (n 1 and 2), the special-price books (3), the free books (4) and a search word's
// books (5). A drag past the end loads the next page; a row opens the book's detail page; no
// network shows the notice "无法连接网络" with "返回" instead of the table.
class ZVRDetailListViewController : public platform::ui::ViewController,
                                    public platform::ui::TableViewDataSource,
                                    public platform::ui::TableViewDelegate {
    Q_OBJECT
public:
    explicit ZVRDetailListViewController(QObject *parent = nullptr);
    ~ZVRDetailListViewController() override;

    // Set by the opener before pushing.
    void setN(int n) { m_model->setN(n); }
    void setSid(qint64 sid) { m_model->setSid(sid); }
    void setName0(const QString &name) { m_model->setName0(name); }
    void setName1(const QString &name) { m_model->setName1(name); }
    void setSearchwords(const QString &words) { m_model->setSearchwords(words); }

    ZVRBookListModel *model() const { return m_model; }
    platform::ui::TableView *tableview() const { return m_tableview; }
    QWidget *blackView() const { return m_blackView; }
    platform::ui::Label *titleLabel() const { return m_titleLabel; }

    void backToMainView();

    int numberOfRowsInSection(platform::ui::TableView *tv, int section) override;
    platform::ui::TableViewCell *cellForRowAtIndexPath(platform::ui::TableView *tv,
                                                       const platform::ui::IndexPath &ip) override;
    qreal heightForRowAtIndexPath(platform::ui::TableView *tv,
                                  const platform::ui::IndexPath &ip) override;
    void didSelectRowAtIndexPath(platform::ui::TableView *tv,
                                 const platform::ui::IndexPath &ip) override;
    void scrollViewDidEndDragging(platform::ui::ScrollView *sv, bool willDecelerate) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void buildNotice();
    void showOffline(bool offline);
    void updateFooter();

    ZVRBookListModel *m_model = nullptr;
    QPointer<platform::ui::TableView> m_tableview;
    QPointer<QWidget> m_blackView;
    QPointer<platform::ui::Button> m_backButton;
    QPointer<platform::ui::Label> m_titleLabel;
};
