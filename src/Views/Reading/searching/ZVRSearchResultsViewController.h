#pragma once

#include "Platform/ui/TableView.h"
#include "Platform/ui/ViewController.h"

#include <QPointer>

#include "Logic/Reading/ZVRSearchResultsModel.h"
#include "Views/Reading/ZVRReadingColors.h"

// The results list of the in-book search: one row per hit ("page %d", the text around the hit
// with the hit in red). Its rules live in ZVRSearchResultsModel, which it shows; choosing a row
// hands the row to the model. Portrait only, like the reader.
class ZVRSearchResultsViewController : public platform::ui::ViewController,
                                       public platform::ui::TableViewDataSource,
                                       public platform::ui::TableViewDelegate {
    Q_OBJECT
public:
    explicit ZVRSearchResultsViewController(ZVRSearchResultsModel *model,
                                            QObject *parent = nullptr);

    ZVRSearchResultsModel *model() const { return m_model; }
    platform::ui::TableView *resultsTableView();
    // The rows' colours: the list's own by day, the page's by night.
    void setColors(const ZVRReadingColors &colors);

    int numberOfRowsInSection(platform::ui::TableView *tv, int section) override;
    platform::ui::TableViewCell *cellForRowAtIndexPath(platform::ui::TableView *tv,
                                                       const platform::ui::IndexPath &ip) override;
    void didSelectRowAtIndexPath(platform::ui::TableView *tv,
                                 const platform::ui::IndexPath &ip) override;

    // Cell subviews by tag.
    static constexpr int kPageLabelTag = 200;
    static constexpr int kTextLabelTag = 201;
    static constexpr int kCutLineTag = 202;
    static constexpr int kDotLineTag = 203;
    // The row's text: from x 104 to the dotted line's end at 306.
    static constexpr qreal kTextWidth = 202;

protected:
    void loadView() override;

private:
    QPointer<ZVRSearchResultsModel> m_model;
    QPointer<platform::ui::TableView> m_table;
    ZVRReadingColors m_colors = ZVRReadingColors::forNight(false);
};
