#pragma once

#include "Logic/Reading/ZVRNotesListModel.h"
#include "Platform/ui/TableView.h"
#include "Platform/ui/View.h"

#include <QPointer>

namespace platform::ui {
class Label;
}

// The notes list of the bottom bar's drawer: every note of the open book and edition for the
// signed-in account, with its chapter, time, passage and text. A tap on a row posts
// "turnToNote" and the reading screen turns to the note's page. Its rules live in
// `ZVRNotesListModel`.
class ZVRNotesView : public platform::ui::View,
                     public platform::ui::TableViewDataSource,
                     public platform::ui::TableViewDelegate {
    Q_OBJECT
public:
    // `book`: the book's server id; `language`: the edition (1 Chinese, 2 English).
    ZVRNotesView(const QRectF &frame, qint64 book, int language, QWidget *parent = nullptr);

    // Reads the notes again and redraws the list.
    void refreshViewWithBook(qint64 book, int language);
    const ZVRNotesListModel &model() const { return m_model; }
    platform::ui::TableView *tableView() const { return m_table; }

    // The time shown for a note's modification time.
    static QString translateTimeStr(const QString &time);
    // Height of a note's text in the row (14-point system font, wrapped by words in `width`).
    static qreal getNoteContentLabelHight(const QString &text, qreal width);

    int numberOfRowsInSection(platform::ui::TableView *tv, int section) override;
    platform::ui::TableViewCell *cellForRowAtIndexPath(platform::ui::TableView *tv,
                                                       const platform::ui::IndexPath &ip) override;
    qreal heightForRowAtIndexPath(platform::ui::TableView *tv,
                                  const platform::ui::IndexPath &ip) override;
    void didSelectRowAtIndexPath(platform::ui::TableView *tv,
                                 const platform::ui::IndexPath &ip) override;

protected:
    void layoutSubviews() override;

private:
    ZVRNotesListModel m_model;
    QPointer<platform::ui::TableView> m_table;
    QPointer<platform::ui::Label> m_empty;
};
