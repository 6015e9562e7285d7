#pragma once

#include "Platform/ui/ActivityIndicatorView.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/View.h"

// The 40-point strip at the end (type 1, load more) or the top (type 0, refresh) of a table that
// tells the user what a pull will do.
class StateView : public platform::ui::View {
    Q_OBJECT
public:
    enum State {
        Normal = 0,
        ReleaseToRefresh = 1,
        Loading = 2,
        ReleaseToLoadMore = 3,
        AllLoaded = 4
    };
    static constexpr qreal kHeight = 40;

    StateView(const QRectF &frame, int viewType, QWidget *parent = nullptr);

    platform::ui::ActivityIndicatorView *indicatorView() const { return m_indicator; }
    platform::ui::ImageView *arrowView() const { return m_arrow; }
    platform::ui::Label *stateLabel() const { return m_stateLabel; }
    platform::ui::Label *timeLabel() const { return m_timeLabel; }
    int viewType() const { return m_viewType; }
    int currentState() const { return m_currentState; }

    void changeState(int state);
    void updateTimeLabel();

private:
    platform::ui::ActivityIndicatorView *m_indicator = nullptr;
    platform::ui::ImageView *m_arrow = nullptr;
    platform::ui::Label *m_stateLabel = nullptr;
    platform::ui::Label *m_timeLabel = nullptr;
    int m_viewType = 0;
    int m_currentState = Normal;
};
