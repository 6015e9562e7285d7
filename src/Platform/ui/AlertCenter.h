#pragma once

#include "Platform/ui/LayerGuard.h"

#include "Platform/WeakDelegate.h"

#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QStringList>

#include <functional>

namespace platform::ui {

class AlertView;
class ActionSheet;

class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void alertViewClickedButtonAtIndex(AlertView *alert, int buttonIndex) {
        Q_UNUSED(alert);
        Q_UNUSED(buttonIndex);
    }
    virtual void alertViewDidDismissWithButtonIndex(AlertView *alert, int buttonIndex) {
        Q_UNUSED(alert);
        Q_UNUSED(buttonIndex);
    }
};

class ActionSheetDelegate {
public:
    virtual ~ActionSheetDelegate() = default;
    virtual void actionSheetClickedButtonAtIndex(ActionSheet *sheet, int buttonIndex) {
        Q_UNUSED(sheet);
        Q_UNUSED(buttonIndex);
    }
    virtual void actionSheetDidDismissWithButtonIndex(ActionSheet *sheet, int buttonIndex) {
        Q_UNUSED(sheet);
        Q_UNUSED(buttonIndex);
    }
};

// What alerts and action sheets share: title, message, buttons by index, tag. Showing never
// blocks: show() returns at once and the answer arrives later through the delegate, the
// `clicked` signal and `onClicked`. An alert without a QObject parent belongs to the alert
// centre while it is shown and is deleted after it is answered.
class AlertBase : public QObject {
    Q_OBJECT
public:
    enum class Kind { Alert, ActionSheet };

    QString title() const { return m_title; }
    void setTitle(const QString &t) { m_title = t; }
    QString message() const { return m_message; }
    void setMessage(const QString &m) { m_message = m; }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    int addButtonWithTitle(const QString &title);
    QString buttonTitleAtIndex(int index) const { return m_buttons.value(index); }
    QStringList buttonTitles() const { return m_buttons; }
    int numberOfButtons() const { return int(m_buttons.size()); }
    int cancelButtonIndex() const { return m_cancelIndex; }
    void setCancelButtonIndex(int index) { m_cancelIndex = index; }
    Kind kind() const { return m_kind; }
    bool isVisible() const { return m_visible; }

    // Answers the alert as if the button had been touched: dismisses it and tells the owner.
    void dismissWithClickedButtonIndex(int index, bool animated = true);

    // The button a key answers while the alert is in front, or -1. Escape is the cancel button
    // (the only button when there is no cancel button); Return and Enter the only button, or an
    // alert's one button beside its cancel button. An action sheet with a choice has no default.
    int buttonIndexForKey(int key) const;

    std::function<void(int)> onClicked;

signals:
    void clicked(int buttonIndex);

protected:
    AlertBase(Kind kind, const QString &title, const QString &message, QObject *parent);
    void present(QWidget *host);
    virtual void notifyClicked(int index) = 0;
    virtual void notifyDismissed(int index) = 0;
    int m_cancelIndex = -1;

private:
    friend class AlertCenter;
    void buildWidget(QWidget *host);
    Kind m_kind;
    QString m_title, m_message;
    QStringList m_buttons;
    int m_tag = 0;
    bool m_visible = false;
    bool m_ownedByCenter = false;
    QPointer<QWidget> m_widget;
    QPointer<QWidget> m_focusBefore; // where the keyboard goes back when the alert is answered
};

// A centred alert. The cancel title, when given, is button 0; the other titles follow.
class AlertView : public AlertBase {
    Q_OBJECT
public:
    AlertView(const QString &title, const QString &message, AlertViewDelegate *delegate,
              const QString &cancelButtonTitle, const QStringList &otherButtonTitles = {},
              QObject *parent = nullptr);
    void setDelegate(AlertViewDelegate *d) { m_delegate = d; }
    AlertViewDelegate *delegate() const { return m_delegate.get(); }
    void show();

protected:
    void notifyClicked(int index) override;
    void notifyDismissed(int index) override;

private:
    WeakDelegate<AlertViewDelegate> m_delegate;
};

// A sheet of buttons from the bottom: the destructive title first (index 0 when given), then
// the other titles, then the cancel title.
class ActionSheet : public AlertBase {
    Q_OBJECT
public:
    ActionSheet(const QString &title, ActionSheetDelegate *delegate,
                const QString &cancelButtonTitle, const QString &destructiveButtonTitle,
                const QStringList &otherButtonTitles = {}, QObject *parent = nullptr);
    void setDelegate(ActionSheetDelegate *d) { m_delegate = d; }
    int destructiveButtonIndex() const { return m_destructiveIndex; }
    void showInView(QWidget *view);

protected:
    void notifyClicked(int index) override;
    void notifyDismissed(int index) override;

private:
    WeakDelegate<ActionSheetDelegate> m_delegate;
    int m_destructiveIndex = -1;
};

// Every alert and action sheet on screen, front-most last. Tests read and answer them here.
class AlertCenter {
public:
    struct Record {
        AlertBase::Kind kind;
        QString title, message;
        QStringList buttons;
        int tag;
    };

    static AlertCenter &shared();

    QList<AlertBase *> visibleAlerts() const;
    AlertBase *topAlert() const;
    int count() const { return int(visibleAlerts().size()); }
    // Touches button `index` (or the button titled `title`) of the front-most alert; false when
    // there is no alert or no such button.
    bool answer(int index);
    bool answer(const QString &buttonTitle);
    // Every alert shown since the last reset, in order (answered ones included).
    QList<Record> history() const { return m_history; }
    // Test hook: closes every alert without an answer and forgets the history.
    void reset();
    // The colours of the alerts shown from now on. A default palette keeps their own look (a
    // white box with blue buttons); another draws the box in its Base colour, the title and the
    // message in its WindowText and the buttons' titles in its ButtonText. Kept until changed.
    void setPalette(const QPalette &palette) { m_palette = palette; }
    QPalette palette() const { return m_palette; }

private:
    friend class AlertBase;
    void add(AlertBase *a);
    void remove(AlertBase *a);
    QList<QPointer<AlertBase>> m_alerts;
    QList<Record> m_history;
    QPalette m_palette;
};

} // namespace platform::ui
