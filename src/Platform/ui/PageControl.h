#pragma once

#include "Platform/ui/LayerGuard.h"

#include "Platform/ui/View.h"

namespace platform::ui {

// A row of page dots. A click right of the current dot moves to the next page, left of it to
// the previous one, and emits valueChanged().
class PageControl : public View {
    Q_OBJECT
public:
    explicit PageControl(QWidget *parent = nullptr);
    explicit PageControl(const QRectF &frame, QWidget *parent = nullptr);

    void setNumberOfPages(int pages);
    int numberOfPages() const { return m_pages; }
    void setCurrentPage(int page);
    int currentPage() const { return m_current; }
    void setHidesForSinglePage(bool hides);
    void setPageIndicatorTintColor(const QColor &c);
    void setCurrentPageIndicatorTintColor(const QColor &c);
    // Width the dots need for `pages` pages.
    static qreal sizeForNumberOfPages(int pages);

signals:
    void valueChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_pages = 0;
    int m_current = 0;
    bool m_hidesForSingle = false;
    QColor m_dot{255, 255, 255, 90};
    QColor m_currentDot{Qt::white};
};

} // namespace platform::ui
