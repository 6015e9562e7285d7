#pragma once

#include "Logic/Store/ZVRBookDetailModel.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/TableView.h"
#include "Platform/ui/ViewController.h"
#include "Views/Common/ZVRNavigationBar.h"

#include <QPointer>

#include <memory>

class ZVRBook;

// The store's page of one book: titles, cover, author, translator, readable versions,
// publisher, the abstract (collapsed at 45 points), the two latest reviews, "撰写书评", and the
// buttons of the full copy (tag 10) and the trial copy (tag 20), whose texts and actions follow
// their download states. The rules are ZVRBookDetailModel's; this screen draws them.
class ZVRBookDetailViewController : public platform::ui::ViewController,
                                    public platform::ui::TableViewDataSource,
                                    public platform::ui::TableViewDelegate,
                                    public ZVRNavigationBarDelegate,
                                    public ZVRBookDetailView {
    Q_OBJECT
public:
    explicit ZVRBookDetailViewController(QObject *parent = nullptr);
    ~ZVRBookDetailViewController() override;

    // Set by the opener before the page loads.
    void setBook(const std::shared_ptr<ZVRBook> &book);
    std::shared_ptr<ZVRBook> book() const { return m_book; }
    void setFromType(int fromType) { m_fromType = fromType; }

    ZVRBookDetailModel *model() const { return m_model; }
    platform::ui::TableView *tableView() const { return m_tableView; }
    // The copy buttons as drawn now (null while not shown).
    platform::ui::Button *priceButton() const { return m_priceButton; }
    platform::ui::Button *downloadButton() const { return m_downloadButton; }
    platform::ui::Label *priceLable() const { return m_priceLable; }
    platform::ui::Label *downloadLable() const { return m_downloadLable; }
    // A refused purchase's state in words and, once the program no longer asks by itself, where
    // help is (null while not shown).
    platform::ui::Label *refusedStateLabel() const { return m_refusedStateLabel; }
    platform::ui::Label *helpLabel() const { return m_helpLabel; }
    platform::ui::Button *showBookReviewButton() const { return m_showBookReviewButton; }

    void back() override;
    // The footer's "撰写书评".
    void showReviewScreen();

    // ZVRBookDetailView
    bool isTopOfNavigationStack() const override;
    QImage coverImage(bool *isPlaceholder) const override;

    int numberOfRowsInSection(platform::ui::TableView *tv, int section) override;
    platform::ui::TableViewCell *cellForRowAtIndexPath(platform::ui::TableView *tv,
                                                       const platform::ui::IndexPath &ip) override;
    qreal heightForRowAtIndexPath(platform::ui::TableView *tv,
                                  const platform::ui::IndexPath &ip) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    platform::ui::TableViewCell *titleCell();
    platform::ui::TableViewCell *coverCell();
    platform::ui::TableViewCell *abstractCell();
    platform::ui::TableViewCell *reviewHeaderCell();
    platform::ui::TableViewCell *reviewCell(int index);
    void copyButton(QWidget *parent, int tag, const ZVRCopyButton &state);
    qreal titleHeights(qreal *chinese, qreal *english) const;
    qreal commentHeight(int index) const;
    // The height the help of a refused purchase adds to the cover row (0 without it).
    qreal helpHeight() const;
    void buildFooter();

    std::shared_ptr<ZVRBook> m_book;
    int m_fromType = 0;
    ZVRBookDetailModel *m_model = nullptr;
    QPointer<ZVRNavigationBar> m_bar;
    QPointer<platform::ui::TableView> m_tableView;
    QPointer<platform::ui::Button> m_priceButton;
    QPointer<platform::ui::Button> m_downloadButton;
    QPointer<platform::ui::Label> m_priceLable;
    QPointer<platform::ui::Label> m_downloadLable;
    QPointer<platform::ui::Label> m_refusedStateLabel;
    QPointer<platform::ui::Label> m_helpLabel;
    QPointer<platform::ui::Button> m_showBookReviewButton;
};
