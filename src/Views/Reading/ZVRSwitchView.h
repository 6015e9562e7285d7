#pragma once

#include "Platform/ui/View.h"

#include <QString>

// A two-label switch: label 1 is shown when on, label 0 when off. A click flips it and emits
// valueChanged with the new state; so do Space, Return and Enter once Tab reached it. setOn()
// emits nothing.
class ZVRSwitchView : public platform::ui::View {
    Q_OBJECT
public:
    explicit ZVRSwitchView(const QRectF &frame, QWidget *parent = nullptr);

    void setTitle(const QString &title, int label);
    QString titleForLabel(int label) const { return label == 1 ? m_on : m_off; }
    void setOn(bool on);
    bool isOn() const { return m_isOn; }

signals:
    void valueChanged(bool on);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void flip();
    QString m_on, m_off;
    bool m_isOn = false;
};
