/*
 * A fixed-size row for one book's state: cover, names, bought mark, download or reading progress,
 * and an action button. updateViewContext hands the ZVRBookState to the model, or to the static
 * itemContent when there is no model, and copies the resulting content into the subviews. A button
 * press goes to the model's pressItem. When it accepts, the delegate gets the book's server id and
 * the button is disabled. A download-finished notification enables it again, as does a redraw
 * whose content sets it.
 */
#include "Views/Store/ZVRCogradientBookItem.h"

#include "Models/Requests/ZVRBookState.h"
#include "Models/ZVRBook.h"
#include "Platform/NotificationCenter.h"
#include "Platform/ui/Font.h"
#include "Services/ZVRDownloadManager.h"
#include "Views/Common/ZVRProgressBarView.h"
#include "Views/Store/ZVRStoreRowLabel.h"

#include <QUrl>

using namespace platform::ui;

ZVRCogradientBookItem::ZVRCogradientBookItem(QWidget *parent) : View(parent) {
    setObjectName(QStringLiteral("ZVRCogradientBookItem"));
    setFrame(QRectF(0, 0, kWidth, kHeight));
    // Two text colors are shared by the labels: dark brown for titles and reading text, grey for
    // secondary states.
    const QColor dark = rgb(51, 33, 12), grey = rgb(128, 128, 128);

    m_bookThumbnail = new ImageView(this);
    m_bookThumbnail->setObjectName(QStringLiteral("bookThumbnail"));
    m_bookThumbnail->setFrame(QRectF(14, 9, 66, 88));
    // The cover gets a soft black shadow offset one point down.
    m_bookThumbnail->setShadow(Qt::black, QPointF(0, 1), 1.6, 0.7);

    m_bookName = storeRowLabel(QRectF(92, 10, 130, 20), this, QStringLiteral("bookName"),
                               Font::boldSystemFont(15), dark);
    m_englishName = storeRowLabel(QRectF(92, 32, 130, 16), this, QStringLiteral("englishName"),
                                  Font::systemFont(12), grey);
    m_buyState = storeRowLabel(QRectF(92, 56, 46, 16), this, QStringLiteral("buyState"),
                               Font::systemFont(12), grey);
    m_boughtMark = new ImageView(Image::named(QStringLiteral("already-buy.png")), this);
    m_boughtMark->setObjectName(QStringLiteral("boughtMark"));
    m_boughtMark->setFrame(QRectF(140, 57, 14, 14));
    m_notBoughtMark = storeRowLabel(QRectF(140, 56, 14, 16), this, QStringLiteral("notBoughtMark"),
                                    Font::boldSystemFont(12), grey);
    m_notBoughtMark->setText(QStringLiteral("×"));
    m_downloadState = storeRowLabel(QRectF(92, 78, 110, 16), this, QStringLiteral("downloadState"),
                                    Font::systemFont(12), grey);
    // readState and downloadState share one frame; showsProgress decides which of the two is
    // visible.
    m_readState = storeRowLabel(QRectF(92, 78, 110, 16), this, QStringLiteral("readState"),
                                Font::systemFont(12), dark);

    m_readSchedule = new ZVRProgressBarView(QRectF(205, 63, 72, 9), this);
    m_readSchedule->setObjectName(QStringLiteral("readSchedule"));
    m_readScheduleLabel =
        storeRowLabel(QRectF(205, 76, 72, 14), this, QStringLiteral("readScheduleLabel"),
                      Font::systemFont(10), dark);
    m_readScheduleLabel->setTextAlignment(Qt::AlignHCenter);

    m_button = new Button(QRectF(228, 14, 82, 30), this);
    m_button->setObjectName(QStringLiteral("button"));
    m_button->setBackgroundImage(Image::named(QStringLiteral("logout.png")));
    m_buttonLabel = storeRowLabel(QRectF(0, 0, 82, 30), m_button, QStringLiteral("buttonLabel"),
                                  Font::boldSystemFont(13), dark);
    m_buttonLabel->setTextAlignment(Qt::AlignCenter);
    // The label ignores the mouse so that taps reach the button beneath it.
    m_buttonLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_button, &Button::touchUpInside, this, &ZVRCogradientBookItem::buttonClick);

    m_imageBar = new ImageView(Image::named(QStringLiteral("line.png")), this);
    m_imageBar->setObjectName(QStringLiteral("imageBar"));
    // A 1-point separator line runs along the bottom edge.
    m_imageBar->setFrame(QRectF(0, kHeight - 1, kWidth, 1));

    // A finished download enables the button again, until the next redraw.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, ZVRDownloadManager::DownloadFinishedNotification,
        [this](const platform::Notification &) { m_button->setEnabled(true); });
}

ZVRCogradientBookItem::~ZVRCogradientBookItem() {
    // The observer is removed here because its handler captures this view.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void ZVRCogradientBookItem::updateViewContext(const std::shared_ptr<ZVRBookState> &entry) {
    m_book = entry;
    // A null entry is stored but leaves the old texts in place; buttonClick then returns early.
    if (!entry)
        return;
    // The server id is 0 when the state carries no book.
    m_bookServerId = entry->book ? entry->book->bookServerId : 0;
    const ZVRCogradientItemContent c =
        m_model ? m_model->itemContent(*entry) : ZVRCogradientModel::itemContent(*entry, nullptr);
    m_bookName->setText(c.bookName);
    m_englishName->setText(c.englishName);
    m_buyState->setText(c.buyState);
    m_buyState->setTextColor(c.bought ? rgb(40, 150, 60) : rgb(128, 128, 128));
    m_boughtMark->setHidden(!c.bought);
    m_notBoughtMark->setHidden(c.bought);
    m_buttonLabel->setText(c.buttonLabel);
    // Enabled is only changed when the content says so; otherwise the state left by the last press
    // or notification stays.
    if (c.buttonEnabled)
        m_button->setEnabled(*c.buttonEnabled);
    m_readSchedule->setHidden(!c.showsProgress);
    m_readScheduleLabel->setHidden(!c.showsProgress);
    m_readState->setHidden(!c.showsProgress);
    m_downloadState->setHidden(c.showsProgress);
    m_readScheduleLabel->setText(c.progressText);
    m_readState->setText(c.readState);
    m_downloadState->setText(c.downloadState);
    m_readSchedule->setProgress(c.progress);
    // The default cover shows until the cover URL loads.
    m_bookThumbnail->setImageWithURL(QUrl(c.coverUrl),
                                     Image::named(QStringLiteral("defaultCover.png")));
}

void ZVRCogradientBookItem::buttonClick() {
    // A disabled button ignores presses, so a second tap before the download finishes does
    // nothing.
    if (!m_book || !m_model || !m_button->isEnabled())
        return;
    // The model may refuse the press; then neither the delegate nor the button changes.
    if (!m_model->pressItem(m_book))
        return;
    if (auto *d = m_delegate.get())
        d->buttonClicked(m_bookServerId);
    // The button stays disabled until a download finishes or a redraw enables it.
    m_button->setEnabled(false);
}
