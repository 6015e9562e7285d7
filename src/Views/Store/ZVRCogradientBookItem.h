#pragma once

#include "Logic/Store/ZVRCogradientModel.h"
#include "Platform/WeakDelegate.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/View.h"

#include <QPointer>

#include <memory>

class ZVRBookState;
class ZVRProgressBarView;

// What an item tells its owner (the cell, which passes it on to the screen).
class ZVRCogradientBookItemDelegate {
public:
    virtual ~ZVRCogradientBookItemDelegate() = default;
    // The item's button took the book of this server id.
    virtual void buttonClicked(qint64 bookServerId) { Q_UNUSED(bookServerId); }
    // The item's book finished downloading.
    virtual void finishDownload() {}
};

// One purchased book (320 × 106): cover, Chinese and English titles, bought or not with its mark,
// the download state or the reading progress, and the button that takes or opens the book. What
// it shows comes from ZVRCogradientModel::itemContent; its button goes to the model. The button
// is enabled again whenever a download finishes ("downloadFinished"), until the next redraw.
class ZVRCogradientBookItem : public platform::ui::View {
    Q_OBJECT
public:
    static constexpr qreal kWidth = 320;
    static constexpr qreal kHeight = 106;

    explicit ZVRCogradientBookItem(QWidget *parent = nullptr);
    ~ZVRCogradientBookItem() override;

    void setModel(ZVRCogradientModel *model) { m_model = model; }
    void setDelegate(ZVRCogradientBookItemDelegate *delegate) { m_delegate = delegate; }

    // Shows the entry.
    void updateViewContext(const std::shared_ptr<ZVRBookState> &entry);
    // The button's press.
    void buttonClick();

    std::shared_ptr<ZVRBookState> book() const { return m_book; }
    qint64 bookServerId() const { return m_bookServerId; }

    platform::ui::Label *bookName() const { return m_bookName; }
    platform::ui::Label *englishName() const { return m_englishName; }
    platform::ui::Label *buyState() const { return m_buyState; }
    platform::ui::Label *downloadState() const { return m_downloadState; }
    platform::ui::Label *readState() const { return m_readState; }
    platform::ui::Label *readScheduleLabel() const { return m_readScheduleLabel; }
    ZVRProgressBarView *readSchedule() const { return m_readSchedule; }
    platform::ui::ImageView *bookThumbnail() const { return m_bookThumbnail; }
    platform::ui::Button *button() const { return m_button; }
    platform::ui::Label *buttonLabel() const { return m_buttonLabel; }
    platform::ui::ImageView *boughtMark() const { return m_boughtMark; }
    platform::ui::Label *notBoughtMark() const { return m_notBoughtMark; }

private:
    std::shared_ptr<ZVRBookState> m_book;
    qint64 m_bookServerId = 0;
    QPointer<ZVRCogradientModel> m_model;
    platform::WeakDelegate<ZVRCogradientBookItemDelegate> m_delegate;

    platform::ui::Label *m_bookName = nullptr;
    platform::ui::Label *m_englishName = nullptr;
    platform::ui::Label *m_buyState = nullptr;
    platform::ui::Label *m_downloadState = nullptr;
    platform::ui::Label *m_readState = nullptr;
    platform::ui::Label *m_readScheduleLabel = nullptr;
    ZVRProgressBarView *m_readSchedule = nullptr;
    platform::ui::ImageView *m_bookThumbnail = nullptr;
    platform::ui::ImageView *m_imageBar = nullptr;
    platform::ui::Button *m_button = nullptr;
    platform::ui::Label *m_buttonLabel = nullptr;
    platform::ui::ImageView *m_boughtMark = nullptr;
    platform::ui::Label *m_notBoughtMark = nullptr;
};
