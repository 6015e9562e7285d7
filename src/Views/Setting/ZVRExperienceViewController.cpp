/*
 * Builds the reading-history screen and redraws it whenever its ZVRExperienceModel reports a
 * change. The controller owns the model; in viewDidLoad it gives the model the root widget and
 * asks it for the book list. The model's changed signal leads to redraw, which first clears the
 * earlier drawing. It then either fills the four figure labels and draws a pie chart of reading
 * shares plus a line chart of minutes by hour, or covers the page with a no-record message. The
 * refresh and share buttons pass their work to the model; sharing captures the page as a JPEG and
 * reports the share sheet's outcome back to the model.
 */
#include "Views/Setting/ZVRExperienceViewController.h"

#include "Platform/Screen.h"
#include "Platform/social/SharingKit.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Font.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/KeyboardFocus.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/TabOrder.h"

#include <QAreaSeries>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QValueAxis>

using namespace platform::ui;

namespace {
// A semi-transparent grey for axis lines and grid lines; the axis labels use a darker form of the
// same colour.
const QColor kAxisColor = QColor::fromRgbF(0.48f, 0.48f, 0.49f, 0.4f);
const QColor kPlotFill = QColor::fromRgbF(0.47f, 0.75f, 0.78f, 0.5f);
const QColor kStroke = QColor::fromRgbF(0.18f, 0.36f, 0.41f);

// The style hint lets Qt fall back to a sans-serif face when the named family is not installed.
QFont chartFont(qreal points, bool bold = false) {
    QFont f(QStringLiteral("Trebuchet MS"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// Makes a chart view with no background, legend, margins or animation, transparent so the page
// shows through it; the view takes ownership of the chart passed to it.
QChartView *makeChartView(QWidget *parent, const QRectF &frame) {
    auto *chart = new QChart();
    chart->setBackgroundVisible(false);
    chart->setPlotAreaBackgroundVisible(false);
    chart->legend()->hide();
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->setAnimationOptions(QChart::NoAnimation);
    auto *view = new QChartView(chart, parent);
    view->setRenderHint(QPainter::Antialiasing);
    view->setStyleSheet(QStringLiteral("background: transparent"));
    view->setFrameShape(QFrame::NoFrame);
    view->setAttribute(Qt::WA_TranslucentBackground);
    setFrame(view, frame);
    // Shown explicitly because the view can be created under a parent that is already visible, and
    // a child added then stays hidden until it is shown.
    view->show();
    return view;
}

Label *figureLabel(QWidget *parent, const QRectF &frame, const QString &name) {
    auto *label = new Label(frame, parent);
    label->setObjectName(name);
    label->setFont(Font::boldSystemFont(20));
    label->setTextColor(rgb(72, 44, 11));
    label->setTextAlignment(Qt::AlignHCenter);
    label->setBackgroundColor(Qt::transparent);
    return label;
}

// Caption labels are not kept: they live as children of parent and are never updated after this.
void captionLabel(QWidget *parent, const QRectF &frame, const QString &text) {
    auto *label = new Label(frame, parent);
    label->setText(text);
    label->setFont(Font::systemFont(12));
    label->setTextColor(grey(0.4));
    label->setTextAlignment(Qt::AlignHCenter);
    label->setBackgroundColor(Qt::transparent);
}
} // namespace

ZVRExperienceViewController::ZVRExperienceViewController(QObject *parent)
    : ViewController(parent), m_model(std::make_unique<ZVRExperienceModel>()) {
    // The model's signals drive the view: changed redraws the page, while cleared only removes
    // what was drawn.
    connect(m_model.get(), &ZVRExperienceModel::changed, this, [this]() { redraw(); });
    connect(m_model.get(), &ZVRExperienceModel::cleared, this, [this]() { clearPage(); });
}

ZVRExperienceViewController::~ZVRExperienceViewController() = default;

// A screen 568 points or taller counts as tall; the answer changes where the scroll view sits, how
// long its content is, and how high the shared picture is.
bool ZVRExperienceViewController::tallScreen() const {
    return platform::Screen::height() >= 568;
}

void ZVRExperienceViewController::viewDidLoad() {
    QWidget *root = view();
    root->setObjectName(QStringLiteral("ZVRExperienceViewController"));
    const qreal w = platform::Screen::width(), h = platform::Screen::height();
    setFrame(root, QRectF(0, 0, w, h));
    m_model->setHost(root);
    // Tab goes through the screen as a person reads it: the title bar, then the page.
    platform::ui::setTabOrderFollowsLayout(root);

    auto *background = new ImageView(Image::named(QStringLiteral("bookshelfBg.png")), root);
    background->setFrame(QRectF(0, 0, 320, h));

    // The page: under the title bar on a tall screen, so its first 44 points hide there.
    m_scrollview =
        new ScrollView(tallScreen() ? QRectF(0, -44, 320, h + 44) : QRectF(0, 0, 320, h), root);
    m_scrollview->setObjectName(QStringLiteral("scrollview"));
    m_scrollview->setBackgroundColor(Qt::transparent);
    m_scrollview->setShowsHorizontalScrollIndicator(false);
    // captureScrollView works out the picture's height from this content height, so the two must
    // change together.
    m_scrollview->setContentSize(QSizeF(320, tallScreen() ? 760 : 795));
    QWidget *page = m_scrollview->contentView();

    // The four figures on a card.
    auto *card = new View(QRectF(10, 92, 300, 84), page);
    // An alpha of 150 out of 255 lets the background show through the card.
    card->setBackgroundColor(QColor(255, 255, 255, 150));
    card->setCornerRadius(8);
    captionLabel(card, QRectF(0, 4, 150, 16), QStringLiteral("超过的读者"));
    // The four figure labels stay empty until createExperience fills them from the model.
    m_RankLabel = figureLabel(card, QRectF(0, 18, 150, 22), QStringLiteral("RankLabel"));
    captionLabel(card, QRectF(150, 4, 150, 16), QStringLiteral("已读书籍（本）"));
    m_readingQuantity =
        figureLabel(card, QRectF(150, 18, 150, 22), QStringLiteral("readingQuantity"));
    captionLabel(card, QRectF(0, 44, 150, 16), QStringLiteral("阅读时间（分钟）"));
    m_ReadingTime = figureLabel(card, QRectF(0, 58, 150, 22), QStringLiteral("ReadingTime"));
    captionLabel(card, QRectF(150, 44, 150, 16), QStringLiteral("使用天数（天）"));
    m_useDays = figureLabel(card, QRectF(150, 58, 150, 22), QStringLiteral("useDays"));
    // The caption at y = 404 sits just above the line graph, which createSHLineView places at 430.
    captionLabel(page, QRectF(0, 404, 320, 20), QStringLiteral("一天中的阅读时段（分钟）"));

    // Placed at y = 715, below the line graph (430 to 690); captureScrollView cuts the picture off
    // above this button.
    m_shareButton = new Button(QRectF(94, 715, 132, 32), page);
    m_shareButton->setObjectName(QStringLiteral("shareButton"));
    m_shareButton->setBackgroundImage(Image::named(QStringLiteral("pricebtn.png")));
    m_shareButton->setTitle(QStringLiteral("分 享"));
    m_shareButton->setTitleFont(Font::boldSystemFont(14));
    m_shareButton->setTitleColor(Qt::white);
    connect(m_shareButton, &Button::touchUpInside, this,
            [this]() { simpleShareAllButtonClickHandler(); });

    // Created after the scroll view, so it is stacked above the page; on a tall screen it covers
    // the page's first 44 points.
    auto *bar = new ZVRNavigationBar(QRectF(0, 0, w, 44), root);
    bar->titleLabel()->setText(QStringLiteral("我的阅历"));
    bar->setDelegate(this);
    m_refreshButton = new Button(QRectF(265, 9, 46, 28), bar);
    m_refreshButton->setObjectName(QStringLiteral("refreshButton"));
    m_refreshButton->setBackgroundImage(Image::named(QStringLiteral("logout.png")));
    m_refreshButton->setTitle(QStringLiteral("刷新"));
    m_refreshButton->setTitleFont(Font::boldSystemFont(12));
    m_refreshButton->setTitleColor(Qt::black);
    connect(m_refreshButton, &Button::touchUpInside, this, [this]() { refreshView(); });

    // Only starts the query; the page is drawn later, when the model's changed signal calls
    // redraw.
    m_model->queryBookList();
}

void ZVRExperienceViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(true);
}

void ZVRExperienceViewController::refreshView() {
    // Only asks the model; any new data comes back through the changed signal.
    m_model->refreshView();
}

void ZVRExperienceViewController::back() {
    if (auto *nav = navigationController())
        nav->popViewController(true);
}

void ZVRExperienceViewController::clearPage() {
    // Each part is deleted only if it still exists, and the guarded pointers read null afterwards,
    // so a second call, or a call before anything is drawn, does nothing more.
    if (m_bgview) {
        delete m_bgview.data();
        // The page that was under the no-record cover becomes reachable by keyboard again.
        KeyboardFocus::setCovered(m_scrollview, false);
    }
    // Deleting the container also removes the pie chart view, which was created as its child.
    if (m_pieContainer)
        delete m_pieContainer.data();
    if (m_lineGraph)
        delete m_lineGraph.data();
}

void ZVRExperienceViewController::redraw() {
    // Clearing first keeps a redraw from stacking a second set of charts over the first; a page
    // state other than Record or NoRecord leaves the page empty.
    clearPage();
    if (m_model->page() == ZVRExperienceModel::Page::Record) {
        createExperience();
        createPieChart();
        createSHLineView();
    } else if (m_model->page() == ZVRExperienceModel::Page::NoRecord) {
        createNOExperience();
    }
}

void ZVRExperienceViewController::createExperience() {
    m_RankLabel->setText(m_model->rankText());
    m_readingQuantity->setText(m_model->readingQuantityText());
    m_ReadingTime->setText(m_model->readingTimeText());
    m_useDays->setText(m_model->useDaysText());
}

void ZVRExperienceViewController::createPieChart() {
    QWidget *page = m_scrollview->contentView();
    m_pieContainer = new QWidget(page);
    m_pieContainer->setObjectName(QStringLiteral("pieChart"));
    // Placed at y = 180, between the figure card (which ends at 176) and the line graph's caption
    // at 404.
    setFrame(m_pieContainer, QRectF(0, 180, 320, 220));
    m_pieContainer->show();
    const qreal width = 320;
    // The chart is two thirds as high as it is wide: 320 / 3 * 2 = 213.33, truncated to 213.
    const qreal height = std::trunc(width / 3 * 2);
    m_pieChart = makeChartView(m_pieContainer, QRectF(0, 0, width, height));
    auto *series = new QPieSeries();
    series->setObjectName(QStringLiteral("pieSeries"));
    // Diameter: half the width, of a plot as high as the chart.
    series->setPieSize(std::trunc(width) / 2 / height);
    // The total is used below to find a slice that fills the whole pie.
    const auto slices = m_model->pieSlices();
    double total = 0;
    for (const auto &s : slices)
        total += s.value;
    for (const auto &s : slices) {
        auto *slice = series->append(s.title, s.value);
        slice->setColor(s.color);
        // The white edge parts two slices: a slice of nothing, or one that is the whole pie,
        // has no seam to show.
        QColor border = Qt::white;
        // For values 0, 30 and 0 the total is 30: both zero slices get a transparent border, and
        // the 30 slice gets a border in its own colour.
        if (s.value <= 0)
            border = Qt::transparent;
        else if (s.value >= total)
            border = s.color;
        slice->setBorderColor(border);
        slice->setLabelColor(s.color);
        slice->setLabelFont(Font::boldSystemFont(12));
        slice->setLabelArmLengthFactor(0.08);
        slice->setLabelPosition(QPieSlice::LabelOutside);
        // A slice of nothing has no place on the pie to point at.
        slice->setLabelVisible(s.value > 0);
    }
    // Labels: the title and the share of the whole.
    for (QPieSlice *slice : series->slices())
        slice->setLabel(QStringLiteral("%1 %2%")
                            .arg(slice->label())
                            .arg(std::round(slice->percentage() * 100)));
    // The chart takes ownership of the series, so the series goes away together with the chart
    // view.
    m_pieChart->chart()->addSeries(series);
}

void ZVRExperienceViewController::createSHLineView() {
    QWidget *page = m_scrollview->contentView();
    // Placed at y = 430 on the page, under its caption at 404 and above the share button at 715.
    m_lineGraph = makeChartView(page, QRectF(0, 430, 320, 260));
    m_lineGraph->setObjectName(QStringLiteral("lineGraph"));
    QChart *chart = m_lineGraph->chart();
    chart->setMargins(QMargins(4, 8, 12, 4));

    // The filled area under the line, then the line with its points and their values (a
    // value of 0 is not written under every quiet hour). X is the hour: position p of the
    // graph is hour 2 (p - 1).
    const auto points = m_model->linePoints();
    // upper (the values) and base (all zeros) bound the filled area; line draws the same values
    // again, with markers and labels.
    auto *upper = new QLineSeries();
    auto *base = new QLineSeries();
    auto *line = new QLineSeries();
    line->setObjectName(QStringLiteral("lineSeries"));
    for (const auto &p : points) {
        // The x value is the point's label read as a number, so a label that is not numeric
        // becomes 0.
        const qreal hour = p.xLabel.toDouble();
        upper->append(hour, p.value);
        base->append(hour, 0);
        line->append(hour, p.value);
    }
    auto *area = new QAreaSeries(upper, base);
    area->setObjectName(QStringLiteral("lineArea"));
    area->setColor(kPlotFill);
    area->setPen(Qt::NoPen);
    chart->addSeries(area);

    line->setPen(QPen(kStroke, 2));
    line->setColor(kStroke);
    line->setPointsVisible(true);
    line->setMarkerSize(6);
    line->setPointLabelsVisible(true);
    line->setPointLabelsFormat(QStringLiteral("@yPoint"));
    line->setPointLabelsFont(chartFont(9, true));
    line->setPointLabelsColor(kStroke);
    line->setPointLabelsClipping(false);
    // Labels are hidden only for points whose value is exactly 0; the markers of those points
    // still show.
    for (int i = 0; i < points.size(); ++i)
        if (points[i].value == 0)
            line->setPointConfiguration(i, QXYSeries::PointConfiguration::LabelVisibility, false);
    chart->addSeries(line);

    auto *x = new QValueAxis();
    x->setObjectName(QStringLiteral("xAxis"));
    // A fixed span of 0 to 24 hours with kLinePointCount ticks; with 13 ticks, for example, there
    // would be one every 2 hours.
    x->setRange(0, 24);
    x->setTickCount(ZVRExperienceModel::kLinePointCount);
    x->setLabelFormat(QStringLiteral("%d"));
    x->setTruncateLabels(false);
    auto *y = new QValueAxis();
    y->setObjectName(QStringLiteral("yAxis"));
    // The top of the range and the tick spacing both come from the same model maximum.
    y->setRange(0, m_model->lineMaximum());
    // Whole-number lines from 0, so a label never names a line between two whole values.
    y->setTickType(QValueAxis::TicksDynamic);
    y->setTickAnchor(0);
    y->setTickInterval(ZVRExperienceModel::lineTickInterval(m_model->lineMaximum()));
    y->setLabelFormat(QStringLiteral("%d"));
    for (QValueAxis *axis : {x, y}) {
        axis->setLabelsFont(chartFont(8));
        axis->setLabelsColor(kAxisColor.darker(250));
        axis->setLinePenColor(kAxisColor);
        axis->setGridLineColor(kAxisColor);
    }
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    // Each series is attached to both axes, so the fill and the line are plotted on one shared
    // scale.
    for (QAbstractSeries *series :
         {static_cast<QAbstractSeries *>(area), static_cast<QAbstractSeries *>(line)}) {
        series->attachAxis(x);
        series->attachAxis(y);
    }
}

void ZVRExperienceViewController::createNOExperience() {
    QWidget *root = view();
    // The cover starts at y = 44, below the title bar, and lies on the root widget rather than on
    // the scrolling page, so it does not scroll.
    auto *bg = new View(QRectF(0, 44, root->width(), 800), root);
    bg->setObjectName(QStringLiteral("bgview"));
    bg->setBackgroundPattern(Image::named(QStringLiteral("bookshelfBg.png")));
    // When ishave is true, the label sits 30 points further right (x = 50 instead of 20).
    const bool none = m_model->ishave();
    auto *label = new Label(none ? QRectF(50, 100, 280, 100) : QRectF(20, 100, 280, 100), bg);
    label->setObjectName(QStringLiteral("noRecordLabel"));
    label->setFont(Font::systemFont(16));
    label->setNumberOfLines(0);
    label->setLineBreakMode(LineBreakMode::WordWrap);
    label->setBackgroundColor(Qt::transparent);
    label->setText(m_model->noRecordText());
    // Kept so that clearPage can remove the cover on the next redraw.
    m_bgview = bg;
    // Shown explicitly because the root may already be visible.
    bg->show();
    // The page lies under it, its share button too: nothing there takes the keyboard.
    KeyboardFocus::setCovered(m_scrollview, true);
    // The title bar stays above it.
    for (QWidget *child : root->findChildren<ZVRNavigationBar *>(Qt::FindDirectChildrenOnly))
        child->raise();
}

QImage ZVRExperienceViewController::captureScrollView() {
    // Returns a null image when the scroll view no longer exists.
    if (!m_scrollview)
        return {};
    QWidget *page = m_scrollview->contentView();
    const QSizeF content = m_scrollview->contentSize();
    // The share button stays below the picture.
    const qreal height = content.height() - 45 - (tallScreen() ? 0 : 38);
    QImage image(QSize(int(content.width()), int(height)), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    Image::named(QStringLiteral("bookshelfBg.png"))
        .drawTiled(&painter, QRectF(QPointF(), image.size()));
    // Only the page's children are drawn, over the tiled background painted first, so the picture
    // has a background even though the page itself is transparent.
    page->render(&painter, QPoint(), QRegion(0, 0, image.width(), image.height()),
                 QWidget::DrawChildren);
    return image;
}

void ZVRExperienceViewController::simpleShareAllButtonClickHandler() {
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // A null capture fails to save, which leaves jpeg empty.
    captureScrollView().save(&buffer, "JPEG", 100);
    const auto content = ZVRExperienceModel::shareContent();
    platform::ShareContent share;
    share.content = content.text;
    share.defaultContent = content.defaultText;
    share.imageJpeg = jpeg;
    share.title = content.title;
    share.url = content.url.toString();
    share.description = content.description;
    share.mediaType = content.mediaType;
    // Success and failure are told; a cancelled sheet and the start of the post are not.
    platform::SharingKit::shared().showShareActionSheet(
        share, platform::ShareOptions{true}, this,
        [this](platform::ShareType, platform::ShareState state,
               const platform::SocialError &error) {
            if (state == platform::ShareState::Success)
                m_model->shareFinished(true);
            else if (state == platform::ShareState::Fail &&
                     error.kind == platform::SocialError::Kind::NotConfigured)
                m_model->shareNotConfigured();
            else if (state == platform::ShareState::Fail)
                m_model->shareFinished(false);
        });
}

QPieSeries *ZVRExperienceViewController::pieSeries() const {
    // Only one series is ever added to the pie chart, so the first one is taken; the result is
    // null when no pie is drawn.
    if (!m_pieChart || m_pieChart->chart()->series().isEmpty())
        return nullptr;
    return qobject_cast<QPieSeries *>(m_pieChart->chart()->series().first());
}

QLineSeries *ZVRExperienceViewController::lineSeries() const {
    if (!m_lineGraph)
        return nullptr;
    // The area series is not a line series and the two boundary series were never added to the
    // chart, so the only match is the series named lineSeries.
    for (QAbstractSeries *s : m_lineGraph->chart()->series())
        if (auto *line = qobject_cast<QLineSeries *>(s))
            return line;
    return nullptr;
}

QValueAxis *ZVRExperienceViewController::lineYAxis() const {
    if (!m_lineGraph)
        return nullptr;
    // The first vertical axis, cast to a value axis; null when no graph is drawn.
    const auto axes = m_lineGraph->chart()->axes(Qt::Vertical);
    return axes.isEmpty() ? nullptr : qobject_cast<QValueAxis *>(axes.first());
}

QValueAxis *ZVRExperienceViewController::lineXAxis() const {
    if (!m_lineGraph)
        return nullptr;
    const auto axes = m_lineGraph->chart()->axes(Qt::Horizontal);
    return axes.isEmpty() ? nullptr : qobject_cast<QValueAxis *>(axes.first());
}

QWidget *ZVRExperienceViewController::lineGraph() const {
    // Null once clearPage has deleted the graph.
    return m_lineGraph.data();
}
