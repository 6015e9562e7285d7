#pragma once

#include "Logic/Store/ZVRSubSpecialModel.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/TableView.h"
#include "Platform/ui/ViewController.h"

#include <QPointer>

// One topic of the store (ZVRSubSpecialModel): its picture and description above its books, ten
// at a time, the next ten when the user drags past the end. A row opens the book's detail page;
// the back button and a swipe to the right go back.
class ZVRSubSpecialViewController : public platform::ui::ViewController,
                                    public platform::ui::TableViewDataSource,
                                    public platform::ui::TableViewDelegate {
    Q_OBJECT
public:
    explicit ZVRSubSpecialViewController(QObject *parent = nullptr);
    ~ZVRSubSpecialViewController() override;

    // Set by the opener before pushing.
    void setSid(qint64 sid) { m_model->setSid(sid); }
    void setUrl(const QString &url) { m_model->setUrl(url); }
    void setDescribe(const QString &describe) { m_model->setDescribe(describe); }
    void setName(const QString &name) { m_model->setName(name); }

    ZVRSubSpecialModel *model() const { return m_model; }
    platform::ui::TableView *tableview() const { return m_tableview; }
    platform::ui::Label *titleLabel() const { return m_titleLabel; }
    platform::ui::Label *describeLabel() const { return m_describeLabel; }

    void backToMainView();

    int numberOfRowsInSection(platform::ui::TableView *tv, int section) override;
    platform::ui::TableViewCell *cellForRowAtIndexPath(platform::ui::TableView *tv,
                                                       const platform::ui::IndexPath &ip) override;
    qreal heightForRowAtIndexPath(platform::ui::TableView *tv,
                                  const platform::ui::IndexPath &ip) override;
    void didSelectRowAtIndexPath(platform::ui::TableView *tv,
                                 const platform::ui::IndexPath &ip) override;
    void scrollViewDidScroll(platform::ui::ScrollView *sv) override;
    void scrollViewDidEndDragging(platform::ui::ScrollView *sv, bool willDecelerate) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void buildHeader();
    void updateFooter();

    ZVRSubSpecialModel *m_model = nullptr;
    QPointer<platform::ui::TableView> m_tableview;
    QPointer<platform::ui::Label> m_titleLabel;
    QPointer<platform::ui::Label> m_describeLabel;
};
