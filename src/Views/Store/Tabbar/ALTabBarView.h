#pragma once

#include "Platform/WeakDelegate.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/View.h"

#include <QPointer>

class ALTabBarDelegate {
public:
    virtual ~ALTabBarDelegate() = default;
    // At touch-down on a button (its tag is the tab index).
    virtual void tabWillSelect(qint64 index) = 0;
    // At touch-up inside a button.
    virtual void tabWasSelected(qint64 index) = 0;
    // At touch-up on a button the network keeps closed (see setTabBarEnable).
    virtual void tabUnavailable(qint64 index) { Q_UNUSED(index); }
};

// The store's own tab bar: four picture buttons whose tags are the tab indexes they select (and
// whatever further buttons its controller adds); the selected one carries the background
// "tabbarSelect.png". A button the network keeps closed shows its picture faded, and a touch on
// it is not lost: the delegate hears `tabUnavailable`.
class ALTabBarView : public platform::ui::View {
    Q_OBJECT
public:
    static constexpr qreal kHeight = 49;

    explicit ALTabBarView(const QRectF &frame, QWidget *parent = nullptr);

    void setDelegate(ALTabBarDelegate *d) { m_delegate = d; }
    ALTabBarDelegate *delegate() const { return m_delegate.get(); }

    platform::ui::Button *firstButton() const { return m_first; }
    platform::ui::Button *secondButton() const { return m_second; }
    platform::ui::Button *thirdButton() const { return m_third; }
    platform::ui::Button *SpecialButton() const { return m_special; }
    platform::ui::Button *searchButton() const { return m_search; }
    platform::ui::Button *selectedButton() const { return m_selected; }
    int goSelectedAction() const { return m_goSelectedAction; }
    void setGoSelectedAction(int value) { m_goSelectedAction = value; }

    // A further button after the five tab buttons, with its own picture; the buttons share the
    // bar's width equally. It stays usable without a network.
    platform::ui::Button *addButton(const QString &name, const QString &image, int tag);
    platform::ui::Button *buttonWithTag(int tag) const;

    void shouldTouchButton(platform::ui::Button *button);
    void touchButton(platform::ui::Button *button);
    void selectButtonIndex(int index);
    void setTabBarEnable(int enable);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<platform::ui::Button *> buttons() const;
    void layoutButtons();
    void setPicture(platform::ui::Button *button, const QString &image);
    platform::WeakDelegate<ALTabBarDelegate> m_delegate;
    platform::ui::Button *m_first = nullptr;
    platform::ui::Button *m_second = nullptr;
    platform::ui::Button *m_third = nullptr;
    platform::ui::Button *m_special = nullptr;
    platform::ui::Button *m_search = nullptr;
    QList<platform::ui::Button *> m_extra;
    QPointer<platform::ui::Button> m_selected;
    QPointer<platform::ui::Button> m_pressedClosed;
    int m_goSelectedAction = 0;
};
