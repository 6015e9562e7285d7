#pragma once

#include "Logic/Setting/ZVRExperienceModel.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/ScrollView.h"
#include "Platform/ui/ViewController.h"
#include "Views/Common/ZVRNavigationBar.h"

#include <QImage>
#include <QPointer>

class QChartView;
class QPieSeries;
class QLineSeries;
class QAreaSeries;
class QValueAxis;

// The reading-record screen ("我的阅历"): the account's ranking, books read, reading time and
// days of use, a pie chart of Chinese against English reading time and a line graph of
// reading over the hours of the day, drawn with Qt Charts; "刷新" asks again and "分 享" shares a
// picture of the page. Pushed by the settings screen when an account is signed in. Its rules
// and figures live in `ZVRExperienceModel`.
class ZVRExperienceViewController : public platform::ui::ViewController,
                                    public ZVRNavigationBarDelegate {
    Q_OBJECT
public:
    explicit ZVRExperienceViewController(QObject *parent = nullptr);
    ~ZVRExperienceViewController() override;

    ZVRExperienceModel &model() { return *m_model; }

    void refreshView();
    void back() override;
    // The share button: the page's picture goes to the sharing kit.
    void simpleShareAllButtonClickHandler();
    // The page drawn into a picture (without the share button).
    QImage captureScrollView();

    platform::ui::ScrollView *scrollview() const { return m_scrollview; }
    platform::ui::Label *RankLabel() const { return m_RankLabel; }
    platform::ui::Label *readingQuantity() const { return m_readingQuantity; }
    platform::ui::Label *ReadingTime() const { return m_ReadingTime; }
    platform::ui::Label *useDays() const { return m_useDays; }
    platform::ui::Button *refreshButton() const { return m_refreshButton; }
    platform::ui::Button *shareButton() const { return m_shareButton; }
    // The charts while they are shown; null otherwise.
    QPieSeries *pieSeries() const;
    QLineSeries *lineSeries() const;
    QValueAxis *lineYAxis() const;
    QValueAxis *lineXAxis() const;
    QWidget *pieChart() const { return m_pieContainer; }
    QWidget *lineGraph() const;
    // The no-record view while it is shown.
    QWidget *noRecordView() const { return m_bgview; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void redraw();
    void clearPage();
    void createExperience();
    void createPieChart();
    void createSHLineView();
    void createNOExperience();
    bool tallScreen() const;
    std::unique_ptr<ZVRExperienceModel> m_model;
    QPointer<platform::ui::ScrollView> m_scrollview;
    QPointer<platform::ui::Label> m_RankLabel, m_readingQuantity, m_ReadingTime, m_useDays;
    QPointer<platform::ui::Button> m_refreshButton, m_shareButton;
    QPointer<QWidget> m_pieContainer;
    QPointer<QChartView> m_pieChart;
    QPointer<QChartView> m_lineGraph;
    QPointer<QWidget> m_bgview;
};
