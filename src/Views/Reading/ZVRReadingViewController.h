#pragma once

#include "Logic/Reading/ZVRReadingSessionView.h"
#include "Platform/ui/AlertCenter.h"
#include "Platform/ui/ViewController.h"
#include "Views/Reading/ZVRBottomViewDelegate.h"
#include "Views/Reading/ZVRNoteInfoDelegate.h"
#include "Views/Reading/ZVRReadingPageArea.h"
#include "Views/Reading/ZVRWebRefreshDelegate.h"

#include <QPointer>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;
class ZVRBottomViewController;
class ZVRNoteInfo;
class ZVRReadingKeyboard;
class ZVRReadingOverlays;
class ZVRReadingSession;
namespace platform::ui {
class Button;
class Label;
class ImageView;
class View;
} // namespace platform::ui

// The reading screen: shows a ZVRReadingSession. It builds the widgets (the content page with
// the page view, the top bar with the language switch, the bottom bar, the trial bar, the
// brightness veil, the first-read guide), gives the user's input to the session (taps at the
// sides and in the middle, drags, the arrow keys and the mouse wheel, the bars' controls) and
// redraws from the session's state when the session says so. The rules live in the session.
class ZVRReadingViewController : public platform::ui::ViewController,
                                 public ZVRReadingSessionView,
                                 public ZVRWebRefreshDelegate,
                                 public ZVRBottomViewDelegate,
                                 public platform::ui::AlertViewDelegate,
                                 public ZVRNoteInfoDelegate {
    Q_OBJECT
public:
    explicit ZVRReadingViewController(std::shared_ptr<ZVRReadingSession> session,
                                      QObject *parent = nullptr);
    ~ZVRReadingViewController() override;

    ZVRReadingSession *session() const { return m_session.get(); }

    // A tap at `point` in the screen's view: on the page the page first decides whether it hit
    // a note underline; elsewhere, or on plain text, the tap zones decide (no point: the bars go).
    void triggerMenu(const std::optional<QPointF> &point);

    // ---- Pieces (the bottom bar, tests) ----
    ZVRReadingPageArea *contentViewController() const { return m_content.get(); }
    QWidget *topView() const;
    QWidget *bottomView() const { return m_bottomView; }
    ZVRBottomViewController *bottomViewController() const;
    QWidget *trialView() const;
    QWidget *nightModeView() const;
    QWidget *btnRead() const;
    QRectF settedWebViewFrame() const { return m_settedWebViewFrame; }

    // Where the dictionary screen is opened for a word (the dictionary part installs it).
    static void
    setDictionaryPresenter(std::function<void(ZVRReadingViewController *, const QString &)> f);

    // ---- ZVRReadingSessionView ----
    void pageChanged(PageChange change) override;
    void barsChanged(bool animated) override;
    void bottomBarChanged(bool reloadContents) override;
    void closeBarPanels() override;
    void refreshViews() override;
    void runTurnTransition(int kind, int direction, const std::function<void()> &change) override;
    void showMessage(const QString &text) override;
    void showWaiting(const QString &text) override;
    void hideWaiting() override;
    void ask(const QString &message, const QString &cancel, const QString &ok,
             std::function<void(int)> answer) override;
    void close(bool animated) override;
    void presentDictionary(const QString &word) override;
    void presentSearch(const QString &text) override;
    void presentShare(const QString &excerpt) override;
    void presentLastView() override;
    void presentNoteEditor(const std::shared_ptr<ZVRNote> &note, bool isCreate) override;
    void keepTypedNote() override;
    void presentNotePopup(const std::shared_ptr<ZVRNote> &note, double offset,
                          int position) override;

    // The search screen and the end-of-book overlay over this screen.
    ZVRReadingOverlays *overlays() const { return m_overlays; }

    // ---- A note popup reports ----
    void note(const std::shared_ptr<ZVRNote> &note, const QString &text) override;

    // ---- The page view and the bottom bar report ----
    void refreshFinished() override;
    void tapSpan(int noteId, int offsetToLeft, int offsetToTop) override;
    void revertTapGesture(const QPointF &point) override;
    void swipeOnPage(double dx, double dy) override;
    void updateBookMarkState(bool state) override;
    void alertViewClickedButtonAtIndex(platform::ui::AlertView *alert, int buttonIndex) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class ZVRReadingKeyboard;

    // Gives the keyboard to the page (the arrow keys turn pages, Escape drops a selection).
    void takeKeyboard();
    void buildTopBar();
    void buildBottomBar();
    void buildTrialBar();
    // The bar's words and button follow the full copy on the device; redrawn when the bars show.
    void updateTrialBar();
    void buildFirstReadGuide();
    void applyBackground();
    void applyPageState();
    void setSegmentImage();
    void nightModeSliderValueChanged(float value);
    void nightModeSwitchValueChanged(bool night);
    QWidget *overlayHost();

    std::shared_ptr<ZVRReadingSession> m_session;
    std::unique_ptr<ZVRReadingPageArea> m_content;
    QPointer<platform::ui::View> m_topView;
    QPointer<platform::ui::ImageView> m_segmentBgView;
    QPointer<QWidget> m_bottomView;
    QPointer<ZVRBottomViewController> m_bottomViewController;
    QPointer<platform::ui::View> m_trialView;
    QPointer<platform::ui::Label> m_trialLabel;
    QPointer<platform::ui::Button> m_trialButton;
    QPointer<platform::ui::View> m_nightModeView;
    QPointer<platform::ui::Button> m_btnRead;
    QRectF m_settedWebViewFrame;
    std::function<void(int)> m_answer;
    ZVRReadingOverlays *m_overlays = nullptr;
    // The note popup over the page, while it is open.
    QPointer<ZVRNoteInfo> m_notePopup;
    // What the keys do over the page (it reads the pieces above).
    std::unique_ptr<ZVRReadingKeyboard> m_keyboard;

    bool isOnPage(const QWidget *w) const;

    // Taps and drags from the mouse outside the page (the page reports its own), the wheel.
    bool m_pressed = false;
    bool m_pressOnPage = false;
    QPointF m_pressPos;
    int m_wheel = 0;
    quint64 m_lastEventStamp = 0;
};
