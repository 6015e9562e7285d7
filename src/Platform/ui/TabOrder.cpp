#include "Platform/ui/TabOrder.h"

#include "Platform/ui/ViewHelpers.h"

#include <QPointer>

#include <vector>

namespace platform::ui {

namespace {

const char *const kFollowsLayout = "zvrTabOrderFollowsLayout";

std::vector<QPointer<QWidget>> &roots() {
    static std::vector<QPointer<QWidget>> list;
    return list;
}

bool isStop(const QWidget *w) {
    return (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && !w->isWindow();
}

// A group of stops that reads as one: a view's own stop and those inside it.
struct Group {
    QRectF anchor; // where the group begins, in the coordinates of the view around it
    QWidgetList stops;
};

void insertInReadingOrder(std::vector<Group> &groups, Group g) {
    auto at = groups.begin();
    while (at != groups.end() && !readsBefore(g.anchor, at->anchor))
        ++at;
    groups.insert(at, std::move(g));
}

// The stops of `w` and of the views inside it that `root` shows, in reading order.
QWidgetList stopsOf(QWidget *w, QWidget *root) {
    QWidgetList out;
    if (isStop(w))
        out << w;
    std::vector<Group> groups;
    for (QWidget *child : subviews(w)) {
        if (!child->isVisibleTo(root))
            continue;
        Group g;
        g.stops = stopsOf(child, root);
        if (g.stops.isEmpty())
            continue;
        // Where its first stop lies, kept inside the child (a scroll view's content scrolled
        // up or aside still begins where the scroll view does).
        const QWidget *first = g.stops.first();
        const QRectF frame(child->geometry());
        QRectF r(first->mapTo(w, QPoint(0, 0)), QSizeF(first->size()));
        r.setSize(r.size().boundedTo(frame.size()));
        r.moveLeft(qBound(frame.left(), r.left(), frame.right() - r.width()));
        r.moveTop(qBound(frame.top(), r.top(), frame.bottom() - r.height()));
        g.anchor = r;
        insertInReadingOrder(groups, std::move(g));
    }
    for (const Group &g : groups)
        out << g.stops;
    return out;
}

} // namespace

bool readsBefore(const QRectF &a, const QRectF &b) {
    const qreal overlap = qMin(a.bottom(), b.bottom()) - qMax(a.top(), b.top());
    const qreal lower = qMin(a.height(), b.height());
    if (lower > 0 && overlap >= lower / 2)
        return a.left() < b.left();
    return a.top() < b.top();
}

void setTabOrderFollowsLayout(QWidget *root) {
    if (!root || root->property(kFollowsLayout).toBool())
        return;
    root->setProperty(kFollowsLayout, true);
    roots().emplace_back(root);
}

QWidgetList tabStopsInReadingOrder(QWidget *root) {
    return root ? stopsOf(root, root) : QWidgetList();
}

void orderTabStops(QWidget *window) {
    auto &list = roots();
    std::erase_if(list, [](const QPointer<QWidget> &w) { return !w; });
    for (const QPointer<QWidget> &root : list) {
        if (root->window() != window || !root->isVisible())
            continue;
        const QWidgetList stops = tabStopsInReadingOrder(root);
        for (qsizetype i = 1; i < stops.size(); ++i)
            QWidget::setTabOrder(stops.at(i - 1), stops.at(i));
    }
}

} // namespace platform::ui
