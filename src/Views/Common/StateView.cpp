/*
 * Draws the pull-state strip of a table: an arrow, a spinner and two centred labels, one for the
 * state and one for the update time. changeState maps the request to a known state, records it at
 * once and animates the label text and the arrow over 0.2 s. viewType 1 uses the load-more wording
 * and 0 the refresh wording.
 */
#include "Views/Common/StateView.h"

#include "Platform/ui/Animation.h"
#include "Platform/ui/Font.h"

#include <QDateTime>

#include <cmath>

using namespace platform::ui;

StateView::StateView(const QRectF &frame, int viewType, QWidget *parent) : View(parent) {
    setObjectName(QStringLiteral("StateView"));
    setFrame(QRectF(frame.x(), frame.y(), frame.width(), kHeight));
    setBackgroundColor(Qt::transparent);
    // Any non-zero type counts as 1.
    m_viewType = viewType != 0 ? 1 : 0;

    m_indicator = new ActivityIndicatorView(ActivityIndicatorView::Style::Gray, this);
    m_indicator->setFrame(QRectF(20, 10, 20, 20));
    m_indicator->setHidesWhenStopped(true);

    m_arrow = new ImageView(Image::named(QStringLiteral("arrow.png")), this);
    m_arrow->setFrame(QRectF(14, 4, 32, 32));
    m_arrow->hide();

    const qreal w = frame.width();
    m_stateLabel = new Label(QRectF(0, 0, w, 20), this);
    m_stateLabel->setObjectName(QStringLiteral("stateLabel"));
    m_timeLabel = new Label(QRectF(0, 20, w, 20), this);
    m_timeLabel->setObjectName(QStringLiteral("timeLabel"));
    for (Label *l : {m_stateLabel, m_timeLabel}) {
        l->setFont(Font::systemFont(12));
        l->setBackgroundColor(Qt::transparent);
        l->setTextAlignment(Qt::AlignHCenter);
    }
    m_stateLabel->setText(m_viewType == 1 ? QStringLiteral("上拉显示更多")
                                          : QStringLiteral("下拉可以刷新"));
}

void StateView::changeState(int state) {
    // The spinner stops on every change and restarts only for Loading.
    m_indicator->stopAnimating();
    switch (state) {
    case ReleaseToRefresh:
    case Loading:
    case ReleaseToLoadMore:
    case AllLoaded:
        break;
    default:
        // Unknown values, such as 7, become Normal, so currentState always holds one of the five
        // enum values.
        state = Normal;
        break;
    }
    Animation::animate(0.2, [this, state]() {
        switch (state) {
        case Normal:
            m_stateLabel->setText(m_viewType == 1 ? QStringLiteral("上拉显示更多")
                                                  : QStringLiteral("下拉可以刷新"));
            // A full turn looks the same as no turn, so the arrow stands upright again after the
            // half turn of the release states.
            m_arrow->setRotation(2 * M_PI);
            break;
        case ReleaseToRefresh:
            m_stateLabel->setText(QStringLiteral("释放刷新数据"));
            m_arrow->setRotation(M_PI);
            break;
        case Loading:
            m_stateLabel->setText(m_viewType == 1 ? QStringLiteral("正在加载..")
                                                  : QStringLiteral("正在刷新.."));
            m_indicator->startAnimating();
            m_arrow->hide();
            break;
        case ReleaseToLoadMore:
            m_stateLabel->setText(QStringLiteral("释放加载数据"));
            m_arrow->setRotation(M_PI);
            break;
        case AllLoaded:
            // A refresh strip (type 0) keeps whatever text it had.
            if (m_viewType == 1)
                m_stateLabel->setText(QStringLiteral("已加载全部数据"));
            m_arrow->hide();
            break;
        }
    });
    // The state is recorded before the 0.2 s animation ends, so callers see the new state at once.
    m_currentState = state;
}

void StateView::updateTimeLabel() {
    m_timeLabel->setText(
        QStringLiteral("更新于 %1")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("MM-dd HH:mm"))));
}
