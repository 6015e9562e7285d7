/*
 * Supplies the offline notice text and its label, and tags notice widgets with a dynamic property
 * so that code holding a root widget can check whether one is showing.
 */
#include "Views/Common/ZVRNetworkNotice.h"

#include "Platform/ui/Font.h"
#include "Platform/ui/Label.h"
#include "Utils/ZVRCommon.h"

#include <QWidget>

using namespace platform::ui;

namespace {
const char *const kNetworkNoticeProperty = "zvrNetworkNotice";
}

QString ZVRNetworkNotice::text() {
    return ZVRCommon::hasWebService() ? QStringLiteral("无法连接网络")
                                      : ZVRCommon::NoWebServiceMessage;
}

Label *ZVRNetworkNotice::makeLabel(const QRectF &frame, QWidget *parent) {
    auto *label = new Label(frame, parent);
    label->setObjectName(QStringLiteral("networkNoticeLabel"));
    label->setText(text());
    label->setFont(Font::fontWithName(QStringLiteral("Helvetica"), 14));
    label->setTextAlignment(Qt::AlignHCenter);
    label->setNumberOfLines(0);
    label->setLineBreakMode(LineBreakMode::WordWrap);
    return label;
}

void ZVRNetworkNotice::mark(QWidget *notice) {
    if (notice)
        notice->setProperty(kNetworkNoticeProperty, true);
}

bool ZVRNetworkNotice::shownIn(const QWidget *root) {
    if (!root || !root->isVisible())
        return false;
    // findChildren searches all descendants, not only direct children, and a marked widget counts
    // only while it is visible itself.
    const auto widgets = root->findChildren<QWidget *>();
    return std::any_of(widgets.begin(), widgets.end(), [](const QWidget *w) {
        return w->property(kNetworkNoticeProperty).toBool() && w->isVisible();
    });
}
