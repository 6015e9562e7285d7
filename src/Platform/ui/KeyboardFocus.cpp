#include "Platform/ui/KeyboardFocus.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

namespace platform::ui {

namespace {

const char *const kKeyboardTargetProperty = "zvrKeyboardTarget";
const char *const kCoveredProperty = "zvrScreenCovered";
const char *const kOutOfSightProperty = "zvrOutOfSight";
const char *const kCoveringPanelProperty = "zvrCoveringPanel";

// The outline over the target the keys gave the focus to: blue with a white rim, so it shows
// on light and dark backgrounds alike. It takes no touches.
class KeyboardFocusMark : public QWidget {
public:
    explicit KeyboardFocusMark(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("keyboardFocusMark"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(rect());
        if (r.width() < 8 || r.height() < 8) {
            p.fillRect(r, QColor(0, 122, 255));
            return;
        }
        const QRectF line = r.adjusted(1.5, 1.5, -1.5, -1.5);
        p.setPen(QPen(QColor(255, 255, 255, 230), 3));
        p.drawRoundedRect(line, 4, 4);
        p.setPen(QPen(QColor(0, 122, 255), 2));
        p.drawRoundedRect(line, 4, 4);
    }
};

// What Space, Return and Enter do on a target that is no button (a child of the target).
class KeyboardPressAction : public QObject {
public:
    KeyboardPressAction(QObject *parent, std::function<void()> press)
        : QObject(parent), action(std::move(press)) {}
    std::function<void()> action;
};

KeyboardPressAction *pressActionOf(const QWidget *w) {
    for (QObject *o : w->children())
        if (auto *a = dynamic_cast<KeyboardPressAction *>(o))
            return a;
    return nullptr;
}

bool isNavigationKey(const QKeyEvent *k) {
    if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (k->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        return true;
    default:
        return false;
    }
}

QWidget *deepestFocusProxyOf(QWidget *w) {
    QWidget *proxy = w->focusProxy();
    while (proxy && proxy->focusProxy())
        proxy = proxy->focusProxy();
    return proxy;
}

// A box that takes typed text (it brings the on-screen keyboard).
bool takesTypedText(const QWidget *w) {
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w) ||
           qobject_cast<const QTextEdit *>(w);
}

// Whether touches reach `w`: neither it nor a view around it takes none (alpha 0 included).
bool takesTouches(const QWidget *w) {
    for (const QWidget *p = w; p; p = p->isWindow() ? nullptr : p->parentWidget())
        if (p->testAttribute(Qt::WA_TransparentForMouseEvents))
            return false;
    return true;
}

} // namespace

KeyboardFocus::KeyboardFocus() : QObject(qApp) {
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *old, QWidget *now) { focusChanged(old, now); });
}

KeyboardFocus &KeyboardFocus::instance() {
    static QPointer<KeyboardFocus> focus;
    if (!focus)
        focus = new KeyboardFocus();
    return *focus;
}

void KeyboardFocus::install() {
    if (qApp)
        instance();
}

void KeyboardFocus::makeTarget(QWidget *w) {
    if (!w)
        return;
    install();
    w->setProperty(kKeyboardTargetProperty, true);
    w->setFocusPolicy(Qt::TabFocus);
}

void KeyboardFocus::makeTarget(QWidget *w, std::function<void()> press) {
    if (!w)
        return;
    makeTarget(w);
    delete pressActionOf(w);
    new KeyboardPressAction(w, std::move(press));
}

void KeyboardFocus::removeTarget(QWidget *w) {
    if (!w)
        return;
    w->setProperty(kKeyboardTargetProperty, false);
    w->setFocusPolicy(Qt::NoFocus);
}

bool KeyboardFocus::isTarget(const QWidget *w) {
    return w && w->property(kKeyboardTargetProperty).toBool();
}

bool KeyboardFocus::reachable(QWidget *w) {
    // What is out of sight is marked where it goes out of sight (a view slid out of its
    // superview, a table header scrolled away, a covered screen); besides, what Qt does not
    // know: whether it takes touches.
    return w && w->isVisible() && w->isEnabled() && !w->isWindow() && !w->rect().isEmpty() &&
           takesTouches(w) && !isCovered(w);
}

namespace {
// Marks `view` with `property`; the widget inside it that had the keyboard hands it on as from a
// hidden widget (to the next widget that takes it, else nowhere).
void markView(QWidget *view, const char *property, bool on) {
    if (!view || view->property(property).toBool() == on)
        return;
    view->setProperty(property, on);
    QWidget *fw = on ? KeyboardFocus::focusWidgetOf(view) : nullptr;
    if (fw && (fw == view || view->isAncestorOf(fw)) &&
        !KeyboardFocus::focusNextPrevChild(view->window(), true))
        fw->clearFocus();
}
} // namespace

void KeyboardFocus::setOutOfSight(QWidget *view, bool outOfSight) {
    markView(view, kOutOfSightProperty, outOfSight);
}

bool KeyboardFocus::isMarkedOutOfSight(const QWidget *view) {
    return view && view->property(kOutOfSightProperty).toBool();
}

void KeyboardFocus::setCovered(QWidget *screen, bool covered) {
    markView(screen, kCoveredProperty, covered);
}

bool KeyboardFocus::isCovered(const QWidget *w) {
    for (const QWidget *p = w; p; p = p->isWindow() ? nullptr : p->parentWidget())
        if (p->property(kCoveredProperty).toBool() || p->property(kOutOfSightProperty).toBool())
            return true;
    return false;
}

namespace {
// Follows a panel laid over part of a screen: the views it hides wholly are covered while it
// shows.
class PanelCover : public QObject {
public:
    explicit PanelCover(QWidget *panel) : QObject(panel), m_panel(panel) {
        panel->installEventFilter(this);
        update();
    }
    ~PanelCover() override { uncover(); }
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == m_panel) {
            switch (event->type()) {
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::ParentChange:
                update();
                break;
            default:
                break;
            }
        }
        return false;
    }

private:
    void uncover() {
        for (const QPointer<QWidget> &w : std::as_const(m_covered))
            if (w)
                KeyboardFocus::setCovered(w, false);
        m_covered.clear();
    }
    void update() {
        QWidget *panel = m_panel;
        QWidget *super = panel ? panel->parentWidget() : nullptr;
        QList<QPointer<QWidget>> now;
        if (super && panel->isVisibleTo(super) && !panel->isHidden()) {
            const QRect over = panel->geometry();
            for (QObject *o : super->children()) {
                if (o == panel)
                    break; // what lies above the panel stays in sight
                auto *w = qobject_cast<QWidget *>(o);
                if (w && !w->isWindow() && over.contains(w->geometry()))
                    now.append(w);
            }
        }
        for (const QPointer<QWidget> &w : std::as_const(m_covered))
            if (w && !now.contains(w))
                KeyboardFocus::setCovered(w, false);
        // The keyboard in a view going under the panel comes to the panel itself.
        QWidget *fw = panel ? KeyboardFocus::focusWidgetOf(panel) : nullptr;
        if (fw && panel->focusPolicy() != Qt::NoFocus)
            for (const QPointer<QWidget> &w : std::as_const(now))
                if (w && (w == fw || w->isAncestorOf(fw))) {
                    panel->setFocus(Qt::OtherFocusReason);
                    break;
                }
        for (const QPointer<QWidget> &w : std::as_const(now))
            KeyboardFocus::setCovered(w, true);
        m_covered = now;
    }

    QPointer<QWidget> m_panel;
    QList<QPointer<QWidget>> m_covered;
};
} // namespace

void KeyboardFocus::coverUnder(QWidget *panel) {
    if (!panel || panel->property(kCoveringPanelProperty).toBool())
        return;
    panel->setProperty(kCoveringPanelProperty, true);
    install();
    new PanelCover(panel);
}

bool KeyboardFocus::isPressKey(const QKeyEvent *event) {
    if (!event || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Select:
        return true;
    default:
        return false;
    }
}

bool KeyboardFocus::keyboardMode() {
    return qApp && instance().m_keyboardMode;
}

QWidget *KeyboardFocus::mark() {
    if (!qApp)
        return nullptr;
    QWidget *m = instance().m_mark;
    return m && m->isVisible() ? m : nullptr;
}

void KeyboardFocus::noteNavigationKey() {
    if (m_navigationKey)
        return;
    m_navigationKey = true;
    // The key's focus changes happen while it is delivered; what comes later is not its doing.
    QTimer::singleShot(0, this, [this] { m_navigationKey = false; });
}

QWidget *KeyboardFocus::nextCandidate(QWidget *window, QWidget *from, bool next,
                                      bool targets) const {
    QWidget *f = from ? from : window->focusWidget();
    if (!f)
        f = window;
    int guard = 0;
    for (QWidget *test = next ? f->nextInFocusChain() : f->previousInFocusChain();
         test && test != f && guard < 100000;
         test = next ? test->nextInFocusChain() : test->previousInFocusChain(), ++guard) {
        if (test->window() != window)
            continue;
        QWidget *proxy = deepestFocusProxyOf(test);
        QWidget *taker = proxy ? proxy : test;
        if (!taker->isEnabled() || !(taker->focusPolicy() & Qt::TabFocus))
            continue;
        // A widget whose keyboard goes to a widget inside it is entered from outside only.
        if (proxy && (next ? proxy->isAncestorOf(test) : test->isAncestorOf(proxy)))
            continue;
        if (!test->isVisibleTo(window) || !test->isEnabled() || f == proxy || isCovered(test))
            continue;
        if (isTarget(taker) && !(targets && reachable(taker)))
            continue;
        // Nor does the focus land in a text box by itself (the window activated, a widget gone).
        if (!targets && takesTypedText(taker))
            continue;
        return test;
    }
    return nullptr;
}

bool KeyboardFocus::focusNextPrevChild(QWidget *window, bool next) {
    if (!window)
        return false;
    KeyboardFocus &kf = instance();
    QWidget *to = kf.nextCandidate(window, nullptr, next, kf.m_navigationKey);
    if (!to)
        return false;
    const Qt::FocusReason reason = next ? Qt::TabFocusReason : Qt::BacktabFocusReason;
    to->setFocus(reason);
    if (kf.m_navigationKey)
        kf.arrivedByKeys(to, reason);
    return true;
}

QWidget *KeyboardFocus::widgetReached(const QObject *watched) {
    if (!watched)
        return nullptr;
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget *w : widgets)
        if (static_cast<const QObject *>(w) == watched)
            return w;
    return nullptr;
}

QWidget *KeyboardFocus::focusWidgetOf(QWidget *window) {
    if (QWidget *fw = QApplication::focusWidget())
        return fw;
    // A window the window system has not activated (a virtual display without a window
    // manager) still sends its keys to the widget it keeps the focus for.
    return window ? window->window()->focusWidget() : nullptr;
}

bool KeyboardFocus::hasKeyboard(const QWidget *w) {
    return w && focusWidgetOf(const_cast<QWidget *>(w)) == w;
}

void KeyboardFocus::arrivedByKeys(QWidget *to, Qt::FocusReason reason) {
    QWidget *taker = to->focusProxy() ? focusWidgetOf(to) : to;
    if (!taker || !isTarget(taker))
        return;
    m_keyboardMode = true;
    m_lastKeyTarget = taker;
    if (!QApplication::activeWindow()) {
        // Without activation Qt tells the widget nothing; it hears of the focus all the same.
        QFocusEvent in(QEvent::FocusIn, reason);
        QCoreApplication::sendEvent(taker, &in);
    }
    updateMark();
}

bool KeyboardFocus::moveFocus(QWidget *window, bool next) {
    if (!window)
        return false;
    instance().noteNavigationKey();
    return focusNextPrevChild(window->window(), next);
}

bool KeyboardFocus::giveByKeys(QWidget *target) {
    if (!qApp || !isTarget(target) || !reachable(target))
        return false;
    KeyboardFocus &kf = instance();
    // The key's doing, also when its answer comes after the key was delivered.
    const bool during = kf.m_navigationKey;
    kf.m_navigationKey = true;
    target->setFocus(Qt::OtherFocusReason);
    kf.arrivedByKeys(target, Qt::OtherFocusReason);
    kf.m_navigationKey = during;
    return hasKeyboard(target);
}

void KeyboardFocus::setMarkedArea(QWidget *target, QWidget *area) {
    if (!target)
        return;
    KeyboardFocus &kf = instance();
    // Parts of targets that are gone are forgotten.
    for (auto it = kf.m_areas.begin(); it != kf.m_areas.end();)
        it = it.value() ? std::next(it) : kf.m_areas.erase(it);
    if (area && area != target)
        kf.m_areas.insert(target, area);
    else
        kf.m_areas.remove(target);
    kf.updateMark();
}

void KeyboardFocus::scheduleMarkUpdate() {
    // After the input has done its work (the focus may have moved without a word from Qt).
    if (m_markUpdateDue || (!m_mark && !m_keyboardMode))
        return;
    m_markUpdateDue = true;
    QTimer::singleShot(0, this, [this] {
        m_markUpdateDue = false;
        updateMark();
    });
}

void KeyboardFocus::focusChanged(QWidget *old, QWidget *now) {
    Q_UNUSED(old);
    if (now && isTarget(now)) {
        const bool fromKeys = m_navigationKey;
        // The keyboard coming back where the keys left it (an alert answered, the window
        // activated again).
        const bool back =
            now == m_lastKeyTarget && m_focusInWidget == now &&
            (m_focusInReason == Qt::ActiveWindowFocusReason ||
             m_focusInReason == Qt::PopupFocusReason || m_focusInReason == Qt::OtherFocusReason);
        if (fromKeys) {
            m_keyboardMode = true;
            m_lastKeyTarget = now;
        } else if (!back) {
            // Landed on a target by itself: the focus goes where it went before targets took
            // the keyboard.
            QWidget *to = nextCandidate(now->window(), now, true, false);
            if (to && to != now) {
                to->setFocus(Qt::OtherFocusReason);
            } else {
                now->clearFocus();
            }
            return;
        }
    }
    updateMark();
}

void KeyboardFocus::updateMark() {
    QWidget *fw = focusWidgetOf(m_lastKeyTarget ? m_lastKeyTarget.data() : nullptr);
    QWidget *target = fw && isTarget(fw) ? fw : nullptr;
    QWidget *area = nullptr;
    if (target && m_keyboardMode && target == m_lastKeyTarget) {
        const QPointer<QWidget> named = m_areas.value(target);
        area = named && target->isAncestorOf(named) ? named.data() : target;
    }
    if (!area) {
        if (m_mark)
            m_mark->hide();
        return;
    }
    if (!m_mark || m_mark->parentWidget() != area) {
        delete m_mark.data();
        if (m_markedArea)
            m_markedArea->removeEventFilter(this);
        m_mark = new KeyboardFocusMark(area);
        m_markedArea = area;
        area->installEventFilter(this);
    }
    m_mark->setGeometry(area->rect());
    m_mark->raise();
    m_mark->show();
}

bool KeyboardFocus::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *k = static_cast<QKeyEvent *>(event);
        if (isNavigationKey(k))
            noteNavigationKey();
        else
            m_navigationKey = false;
        // A control that can no longer be seen (moved away with its panel) is not pressed.
        QWidget *w = widgetReached(watched);
        if (w && w == focusWidgetOf(w) && isTarget(w) && isPressKey(k)) {
            if (!reachable(w))
                return true;
            if (auto *press = pressActionOf(w)) {
                if (!k->isAutoRepeat() && press->action)
                    press->action();
                return true;
            }
        }
        scheduleMarkUpdate();
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        m_navigationKey = false;
        if (m_keyboardMode) {
            m_keyboardMode = false;
            m_lastKeyTarget = nullptr;
            updateMark();
        }
        break;
    case QEvent::MouseButtonRelease:
        scheduleMarkUpdate();
        break;
    case QEvent::FocusIn: {
        // Focus events reach the scene-graph items inside web views as well, objects of the
        // toolkit's private classes; the widget that takes the focus is already the
        // application's focus widget when its event comes, so the object is only compared.
        QWidget *focus = QApplication::focusWidget();
        if (focus && watched == static_cast<QObject *>(focus)) {
            m_focusInWidget = focus;
            m_focusInReason = static_cast<QFocusEvent *>(event)->reason();
        }
        break;
    }
    case QEvent::Resize:
    case QEvent::ChildAdded:
        if (watched == m_markedArea && m_mark && m_mark->isVisible())
            scheduleMarkUpdate();
        break;
    default:
        break;
    }
    return false;
}

} // namespace platform::ui
