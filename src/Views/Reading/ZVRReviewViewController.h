#pragma once

#include "Platform/ui/TableView.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/TextView.h"
#include "Platform/ui/ViewController.h"
#include "Views/Common/ZVRNavigationBar.h"

#include <QPointer>

class ZVRReviewModel;
namespace platform::ui {
class Button;
class ImageView;
class Label;
} // namespace platform::ui

// The review screen: a book's reviews page by page, a text field to write one and the buttons
// that publish it or post it to Sina Weibo or Tencent Weibo. The opener sets `bookId` (the
// book's server id) and `total` (the count it knows) and pushes it. Its rules live in
// ZVRReviewModel.
class ZVRReviewViewController : public platform::ui::ViewController,
                                public platform::ui::TableViewDataSource,
                                public platform::ui::TableViewDelegate,
                                public platform::ui::TextFieldDelegate,
                                public platform::ui::TextViewDelegate,
                                public ZVRNavigationBarDelegate {
    Q_OBJECT
public:
    explicit ZVRReviewViewController(QObject *parent = nullptr);
    ~ZVRReviewViewController() override;

    qint64 bookId = 0;
    QString total;

    ZVRReviewModel *model() const { return m_model; }
    platform::ui::TableView *tableView() const { return m_table; }
    platform::ui::TextField *titleTextField() const { return m_titleField; }
    platform::ui::TextView *mainBodyText() const { return m_body; }
    platform::ui::Button *buttonText1() const { return m_publish; }
    platform::ui::Button *buttonText2() const { return m_sina; }
    platform::ui::Button *buttonText3() const { return m_tencent; }
    platform::ui::Label *countLabel() const { return m_count; }
    // The login screen pushed from the sign-in question, while it is on the stack.
    platform::ui::ViewController *loginView() const { return m_loginView; }

    void buttonPressed1();
    void buttonPressed2();
    void buttonPressed3();
    // "返回": asks first when a review or title is typed (ZVRReviewModel::backAction).
    void backAction();
    void reviewPressDown();
    void back() override { backAction(); }

    int numberOfRowsInSection(platform::ui::TableView *tv, int section) override;
    platform::ui::TableViewCell *cellForRowAtIndexPath(platform::ui::TableView *tv,
                                                       const platform::ui::IndexPath &ip) override;
    qreal heightForRowAtIndexPath(platform::ui::TableView *tv,
                                  const platform::ui::IndexPath &ip) override;
    void scrollViewDidEndDragging(platform::ui::ScrollView *sv, bool willDecelerate) override;

    bool shouldChangeCharactersInRange(platform::ui::TextField *tf, int position, int length,
                                       const QString &replacement) override;
    bool textFieldShouldReturn(platform::ui::TextField *tf) override;
    bool shouldChangeTextInRange(platform::ui::TextView *tv, int position, int length,
                                 const QString &replacement) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void reload();
    void redrawButtons();
    void showLogin();
    void leave();

    ZVRReviewModel *m_model = nullptr;
    QPointer<ZVRNavigationBar> m_bar;
    QPointer<platform::ui::TableView> m_table;
    QPointer<platform::ui::TextField> m_titleField;
    QPointer<platform::ui::TextView> m_body;
    QPointer<platform::ui::Button> m_publish, m_sina, m_tencent;
    QPointer<platform::ui::Label> m_count;
    QPointer<platform::ui::ViewController> m_loginView;
};
