// Precompiled for the layers above core (zvrplatformui makes it; the views, the program, the
// test support, the tests and the benchmarks reuse it): the core set and the Qt Gui and Widgets
// headers nearly every screen includes.
#include "Core.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
