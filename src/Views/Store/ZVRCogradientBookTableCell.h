#pragma once

#include "Platform/WeakDelegate.h"
#include "Platform/ui/TableView.h"
#include "Views/Store/ZVRCogradientBookItem.h"

// The row of one purchased book, reused by the identifier "CogradientBookTableCell": it holds one
// ZVRCogradientBookItem, is its delegate and passes both calls on to its own delegate (the
// screen).
class ZVRCogradientBookTableCell : public platform::ui::TableViewCell,
                                   public ZVRCogradientBookItemDelegate {
    Q_OBJECT
public:
    static inline const QString kReuseIdentifier = QStringLiteral("CogradientBookTableCell");

    explicit ZVRCogradientBookTableCell(QWidget *parent = nullptr);

    ZVRCogradientBookItem *item() const { return m_item; }
    void setDelegate(ZVRCogradientBookItemDelegate *delegate) { m_delegate = delegate; }

    void buttonClicked(qint64 bookServerId) override;
    void finishDownload() override;

private:
    ZVRCogradientBookItem *m_item = nullptr;
    platform::WeakDelegate<ZVRCogradientBookItemDelegate> m_delegate;
};
