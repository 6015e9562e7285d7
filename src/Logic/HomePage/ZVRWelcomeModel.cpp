/*
 * Computes the first-run guide's layout and navigation from the scroll view's size and offsets,
 * and keeps the guide's shown mark in the standard user defaults. Heights above 481 points choose
 * the tall pictures and button frame. An offset past the last page's start, from paging or from a
 * drag begun there, means leaving. Keys map to a KeyStep on a page clamped into range.
 */
#include "Logic/HomePage/ZVRWelcomeModel.h"

#include "Platform/UserDefaults.h"

#include <QtGlobal>

namespace {
const QString kYes = QStringLiteral("Yes");
bool tall(qreal height) {
    return height > 481;
}
} // namespace

bool ZVRWelcomeModel::shouldShowGuide() {
    return platform::UserDefaults::standard().stringForKey(GuideShownKey) != kYes;
}

void ZVRWelcomeModel::noteGuideShown() {
    auto &d = platform::UserDefaults::standard();
    d.setObject(FirstLoadKey, kYes);
    d.setObject(GuideShownKey, kYes);
    // The values are written out at once, so a later start sees "welcomeShown".
    d.synchronize();
}

QString ZVRWelcomeModel::pictureName(int page, qreal scrollHeight) {
    return tall(scrollHeight) ? QStringLiteral("welcome%1-568.png").arg(page + 1)
                              : QStringLiteral("welcome%1.png").arg(page + 1);
}

QRectF ZVRWelcomeModel::pictureFrame(int page, const QSizeF &scrollSize) {
    // x steps by kPageWidth, not by the scroll width: page 2 starts at 640 whatever the width.
    return QRectF(page * kPageWidth, 0, scrollSize.width(), scrollSize.height());
}

QSizeF ZVRWelcomeModel::contentSize(const QSizeF &scrollSize) {
    // With width 320 the content is 1602 wide, so the last page's start, 1280, can be passed by up
    // to 2 points.
    return QSizeF(scrollSize.width() * kPageCount + 2, scrollSize.height());
}

QRectF ZVRWelcomeModel::startButtonFrame(qreal scrollHeight) {
    if (tall(scrollHeight))
        return QRectF(kPageCount * kPageWidth - 243, 440, 182, 6);
    return QRectF(kPageCount * kPageWidth - 240, 380, 180, 45);
}

bool ZVRWelcomeModel::leavesAfterPaging(qreal offsetX, qreal scrollWidth) {
    return offsetX > scrollWidth * (kPageCount - 1);
}

bool ZVRWelcomeModel::leavesAfterDrag(qreal startOffsetX, qreal endOffsetX, qreal scrollWidth) {
    const qreal lastPage = scrollWidth * (kPageCount - 1);
    // Half a point of tolerance lets a rest position such as 1279.7 (width 320) count as on the
    // last page.
    return startOffsetX >= lastPage - 0.5 && endOffsetX > lastPage;
}

int ZVRWelcomeModel::pageAt(qreal offsetX, qreal scrollWidth) {
    // A zero or negative width would make the division meaningless, so it gives page 0.
    if (scrollWidth <= 0)
        return 0;
    // Rounds to the nearest page and clamps: offset 500 at width 320 is 1.56, giving page 2; 1700
    // is 5.31, rounded to 5 and clamped to 4.
    return qBound(0, qRound(offsetX / scrollWidth), kPageCount - 1);
}

ZVRWelcomeModel::KeyStep ZVRWelcomeModel::keyStep(int key, int page) {
    const int shown = qBound(0, page, kPageCount - 1);
    switch (key) {
    case Qt::Key_Right:
    case Qt::Key_PageDown:
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (shown == kPageCount - 1)
            return {KeyStep::Leave, shown};
        return {KeyStep::Page, shown + 1};
    case Qt::Key_Left:
    case Qt::Key_PageUp:
        if (shown == 0)
            return {KeyStep::Stay, shown};
        return {KeyStep::Page, shown - 1};
    default:
        return {KeyStep::Stay, shown};
    }
}
