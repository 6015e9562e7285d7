#pragma once

#include "Logic/Common/ZVRScreenHost.h"
#include "Models/Requests/ZVRExperience.h"
#include "Services/ZVRServiceDelegate.h"

#include <QColor>
#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

class ZVRExperienceService;
class ZVRExperienceResp;

// The reading-record screen ("我的阅历") without its widgets: the record query, the figures
// of the four labels, the pie chart's two slices, the twelve two-hour bins and the line
// graph's points, the no-record texts, and what a failed query does. Every non-zero answer of
// the query (a lapsed login, a server error, no answer) takes the failure road, so the
// progress overlay always goes. `ZVRExperienceViewController` draws it.
class ZVRExperienceModel : public QObject, public ZVRServiceDelegate<ZVRExperienceResp> {
    Q_OBJECT
public:
    // What the page shows below the title bar.
    enum class Page { Loading, Record, NoRecord };
    struct PieSlice {
        QString title;
        double value = 0;
        QColor color;
    };
    struct LinePoint {
        int x = 0;          // 1 to 13
        QString xLabel;     // the hour: "0", "2", ... "24"
        double value = 0;   // the bin's reading
        QString pointLabel; // "1" to "13"
    };
    static constexpr int kLinePointCount = 13;
    static constexpr int kBinCount = 12;

    explicit ZVRExperienceModel(QObject *parent = nullptr);

    // The view the progress overlay covers (the screen's view).
    void setHost(QObject *host) { m_screen.setHost(host); }
    ~ZVRExperienceModel() override;

    // Asks the web service for the signed-in account's record (progress overlay meanwhile).
    void queryBookList();
    // The title bar's "刷新": the charts and the no-record view go, a new query starts.
    void refreshView();

    Page page() const { return m_page; }
    bool isready() const { return m_isready; }
    bool ishave() const { return m_ishave; }
    const ZVRExperience &experience() const { return m_experience; }
    const QJsonArray &readingArray() const { return m_readingArray; }
    // The two-hour sums as decimal texts (`SumArray`).
    const QStringList &numArray() const { return m_numArray; }

    // The labels: the ranking as a whole per-cent figure, books read, total reading time and
    // days of use as whole numbers.
    QString rankText() const;
    QString readingQuantityText() const;
    QString readingTimeText() const;
    QString useDaysText() const;

    // "中文书籍" and "英文书籍" with the Chinese and English reading times.
    QList<PieSlice> pieSlices() const;
    // Bin i is the sum of the whole values of entries 2i and 2i+1 of the hour series (a series
    // of one value or none gives no bins).
    static QList<int> sumArray(const QJsonArray &hours);
    // Thirteen points: bins 0 to 11 at "0" to "22" and bin 0 again at "24"; missing bins are 0.
    QList<LinePoint> linePoints() const;
    // The Y axis runs from 0 to the largest bin + 2.
    double lineMaximum() const;
    // The step between the Y axis's labelled lines for an axis from 0 to `maximum`: a whole
    // number (1, 2 or 5 times a power of ten), the smallest that keeps to at most six steps,
    // so every label names the line it stands on.
    static double lineTickInterval(double maximum);

    // The text of the no-record view.
    QString noRecordText() const;

    // The share button: what goes to the sharing kit with the page's picture.
    struct ShareContent {
        QString text;
        QString defaultText;
        QString title;
        QUrl url;
        QString description;
        int mediaType = 2;
    };
    static ShareContent shareContent();
    // The sharing kit's report.
    void shareFinished(bool success);
    // No social network is configured: the share says so instead of failing.
    void shareNotConfigured();
    static inline const QString NotConfiguredMessage =
        QStringLiteral("未配置社交网络，暂时无法分享。");

    void requestDidSuccess(const std::shared_ptr<ZVRExperienceResp> &reply) override;
    void requestDidFailed(const std::shared_ptr<ZVRExperienceResp> &reply) override;

signals:
    // The page changed: labels, charts or the no-record view are drawn again.
    void changed();
    // Before a refresh's query: the charts and the no-record view go.
    void cleared();

private:
    ZVRScreenHost m_screen;
    std::unique_ptr<ZVRExperienceService> m_service;
    ZVRExperience m_experience;
    QJsonArray m_readingArray;
    QStringList m_numArray;
    QList<int> m_bins;
    Page m_page = Page::Loading;
    bool m_isready = false;
    bool m_ishave = false;
};
