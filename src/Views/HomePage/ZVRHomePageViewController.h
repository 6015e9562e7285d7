#pragma once

#include "Logic/HomePage/ZVRHomePageModel.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/ViewController.h"

#include <QPointer>

// The start menu: store, search, bookshelf, settings and "continue reading", each a button by
// tag that posts the notification that makes the hub show its target; the back button or a
// right swipe leaves. The hub sets the account and the last book before it is shown. Its rules
// live in `ZVRHomePageModel`.
class ZVRHomePageViewController : public platform::ui::ViewController {
    Q_OBJECT
public:
    explicit ZVRHomePageViewController(QObject *parent = nullptr);
    ~ZVRHomePageViewController() override;

    // Set by the hub before the view loads.
    void setAccountid(const QString &accountid) { m_accountid = accountid; }
    void setBookid(qint64 bookid) { m_bookid = bookid; }
    QString accountid() const { return m_accountid; }
    qint64 bookid() const { return m_bookid; }

    void buttonSelected(platform::ui::Button *button);
    void backButtonAction();

    platform::ui::Button *buttonWithTag(int tag) const;
    platform::ui::Button *backButton() const { return m_backButton; }
    platform::ui::Label *gonReadLabel() const { return m_gonReadLabel; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    QString m_accountid = QStringLiteral("0");
    qint64 m_bookid = 0;
    QList<QPointer<platform::ui::Button>> m_buttons; // by tag
    QPointer<platform::ui::Button> m_backButton;
    QPointer<platform::ui::Label> m_gonReadLabel;
};
