#pragma once

#include <QRectF>
#include <QString>

class QWidget;

namespace platform::ui {
class Label;
}

// The notice a store page shows in its place while the web service cannot be reached
// ("无法连接网络"), or, with no web service configured at all, the words the start said
// (ZVRCommon::NoWebServiceMessage): the network is not what is missing then.
//
// A page marks its notice; the application delegate asks whether one is on screen, so that the
// offline message is not said a second time over a page that says it itself.
class ZVRNetworkNotice {
public:
    // What the notice says now.
    static QString text();
    // A label for the notice's words: centred, wrapped to as many lines as they need.
    static platform::ui::Label *makeLabel(const QRectF &frame, QWidget *parent);
    // Marks `notice` (the view a page shows in its place) as a network notice.
    static void mark(QWidget *notice);
    // Whether a marked notice under `root` is on screen.
    static bool shownIn(const QWidget *root);
};
