#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

// The first-run guide's rules: when it shows, its five pictures, the invisible button on the
// last page, leaving by paging past the last page and the keys that page it.
//
// The guide shows once per installation. "firstLoad" = "Yes" has always been written at the
// first start, also by versions that showed no guide, so the guide keeps its own mark,
// "welcomeShown": an installation that started before still sees the guide once.
class ZVRWelcomeModel {
public:
    static constexpr int kPageCount = 5;
    static constexpr qreal kPageWidth = 320;
    static inline const QString FirstLoadKey = QStringLiteral("firstLoad");
    static inline const QString GuideShownKey = QStringLiteral("welcomeShown");

    // True until the guide has been shown on this installation.
    static bool shouldShowGuide();
    // Marks the guide shown ("firstLoad" and "welcomeShown" = "Yes", written out).
    static void noteGuideShown();

    // "welcome<n>-568.png" on screens taller than 481 points, else "welcome<n>.png" (n = page + 1).
    static QString pictureName(int page, qreal scrollHeight);
    static QRectF pictureFrame(int page, const QSizeF &scrollSize);
    // Five pages and 2 points more, so a push past the last page can end the guide.
    static QSizeF contentSize(const QSizeF &scrollSize);
    // The invisible button on the last page that ends the guide.
    static QRectF startButtonFrame(qreal scrollHeight);
    // Whether paging that came to rest at `offsetX` went past the last page.
    static bool leavesAfterPaging(qreal offsetX, qreal scrollWidth);
    // Whether a drag that began at `startOffsetX` and let go at `endOffsetX` pushed past the
    // last page: begun at rest on it and let go beyond it. Any push does, slow or brisk; paging
    // would otherwise bring a slow one back to the last page.
    static bool leavesAfterDrag(qreal startOffsetX, qreal endOffsetX, qreal scrollWidth);

    // The page shown at a horizontal offset (0 .. the last page).
    static int pageAt(qreal offsetX, qreal scrollWidth);

    // What a key does on `page`: Right and Page Down turn to the next page, Left and Page Up to
    // the one before; Space, Return and Enter go on to the next page too. Past the last page
    // means leaving: Right or Page Down there is the push past it, Space, Return or Enter the
    // button on it. Any other key does nothing.
    struct KeyStep {
        enum Kind { Stay, Page, Leave };
        Kind kind = Stay;
        int page = 0;
        bool operator==(const KeyStep &o) const { return kind == o.kind && page == o.page; }
    };
    static KeyStep keyStep(int key, int page);
};
