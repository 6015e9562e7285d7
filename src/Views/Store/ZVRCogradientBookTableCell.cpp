/*
 * Builds the reusable row around one book item and makes itself the item's delegate. It passes the
 * item's button press and finished download on to its own delegate, but only while that delegate
 * still exists.
 */
#include "Views/Store/ZVRCogradientBookTableCell.h"

using namespace platform::ui;

ZVRCogradientBookTableCell::ZVRCogradientBookTableCell(QWidget *parent)
    : TableViewCell(kReuseIdentifier, parent) {
    setObjectName(QStringLiteral("ZVRCogradientBookTableCell"));
    setSelectionStyle(CellSelectionStyle::None);
    setBackgroundColor(Qt::transparent);
    m_item = new ZVRCogradientBookItem(contentView());
    m_item->setDelegate(this);
}

void ZVRCogradientBookTableCell::buttonClicked(qint64 bookServerId) {
    if (auto *d = m_delegate.get())
        d->buttonClicked(bookServerId);
}

void ZVRCogradientBookTableCell::finishDownload() {
    if (auto *d = m_delegate.get())
        d->finishDownload();
}
