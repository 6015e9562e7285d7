#pragma once

#include "Platform/ui/TableView.h"
#include "Platform/ui/View.h"

#include <QPointer>
#include <QString>

#include <memory>

class ZVRBookMark;
namespace platform::ui {
class ImageView;
}

// The bookmark list of the bottom bar's drawer: the book's bookmarks of one account and
// edition, in store order. Choosing a row posts "gotoBookMark" with {"bookmark": the mark}.
class ZVRBookmarkView : public platform::ui::View,
                        public platform::ui::TableViewDataSource,
                        public platform::ui::TableViewDelegate {
    Q_OBJECT
public:
    explicit ZVRBookmarkView(const QRectF &frame, QWidget *parent = nullptr);

    QList<std::shared_ptr<ZVRBookMark>> bookmark;
    qint64 bookId = 0;
    QString accountId;
    int edition = 1;
    QPointer<platform::ui::TableView> bookmarkTable;
    QPointer<platform::ui::View> bookmarkImage;
    QPointer<platform::ui::ImageView> bgImageView;

    // Reloads the list from the store.
    void getBookmark();

    int numberOfRowsInSection(platform::ui::TableView *tv, int section) override;
    platform::ui::TableViewCell *cellForRowAtIndexPath(platform::ui::TableView *tv,
                                                       const platform::ui::IndexPath &ip) override;
    qreal heightForRowAtIndexPath(platform::ui::TableView *tv,
                                  const platform::ui::IndexPath &ip) override;
    void didSelectRowAtIndexPath(platform::ui::TableView *tv,
                                 const platform::ui::IndexPath &ip) override;

protected:
    void layoutSubviews() override;
};
