#pragma once

#include "Platform/WeakDelegate.h"
#include "Platform/ui/TableView.h"
#include "Platform/ui/ViewController.h"
#include "Views/Reading/ZVRBottomViewDelegate.h"

#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class ZVRBook;
class ZVRBookmarkView;
class ZVRSlider;
class ZVRSwitchView;
namespace platform::ui {
class Button;
class ImageView;
class Label;
class View;
} // namespace platform::ui

// The reader's bottom bar: a strip of five buttons (contents, brightness, page, font, bookmark)
// that opens one panel at a time - the drawer with the contents, bookmarks and notes; brightness
// and night mode; the page slider with "back"; the font sizes - and toggles the bookmark of the
// page on screen. It talks to the reading screen through named notifications
// ("pushWebViewToRight", "jumpToContent", "FONTSIZECHANGED", "gotoBookMark") and its delegate.
//
// The page slider keeps the last two chosen positions: "back" returns to the previous one and a
// second "back" returns again. A run of key steps on the slider is one choice, as a drag is:
// "back" returns to where the run began. pageChosen() tells the reading screen which page to
// show.
class ZVRBottomViewController : public platform::ui::ViewController,
                                public platform::ui::TableViewDataSource,
                                public platform::ui::TableViewDelegate {
    Q_OBJECT
public:
    explicit ZVRBottomViewController(QObject *parent = nullptr);
    ~ZVRBottomViewController() override;

    // ---- Set by the reading screen before the view loads ----
    QPointer<QObject> readingVC;
    platform::WeakDelegate<ZVRBottomViewDelegate> delegate;
    std::shared_ptr<ZVRBook> readingBook;
    int currentLanguage = 1;
    int edition = 1;
    int currentChapterId = 0;
    qint64 bookId = 0;
    QString accountId = QStringLiteral("0");
    bool canClicked = false;

    // ---- Own state ----
    bool isShowBookMark = false;
    QStringList chineseContents;
    QStringList englishContents;
    float screenHeight = 0;
    bool pushedAside() const { return m_pushedAside; }
    // The strip button whose panel is open (1 brightness, 2 page, 3 font), -1 for none (the
    // drawer is pushedAside()).
    int openPanelTag() const { return m_openPanel; }

    // ---- Views ----
    QPointer<platform::ui::View> bottomView;
    QPointer<platform::ui::ImageView> bottomBGView;
    QPointer<platform::ui::View> menuBGView;
    QPointer<platform::ui::View> contentView;
    QPointer<platform::ui::ImageView> contentBGView;
    QPointer<platform::ui::View> contentMenuView;
    QPointer<platform::ui::View> ctView;
    QPointer<platform::ui::TableView> tableView;
    QPointer<platform::ui::View> percentView;
    QPointer<ZVRSlider> slider;
    QPointer<platform::ui::Label> pageLabel;
    QPointer<platform::ui::Button> backReadButton;
    QPointer<platform::ui::View> nightModeView;
    QPointer<platform::ui::ImageView> nightModeBGView;
    QPointer<ZVRSlider> nightModeSlider;
    QPointer<platform::ui::View> fontView;
    QPointer<platform::ui::ImageView> fontMenuBar;
    QPointer<platform::ui::Button> contentsBtn;
    QPointer<platform::ui::Button> bookMarkBtn;
    QPointer<platform::ui::Button> noteBtn;
    QPointer<platform::ui::ImageView> bookMarkImageView;
    QPointer<ZVRBookmarkView> bmView;
    QPointer<platform::ui::View> notesView;
    QPointer<ZVRSwitchView> nightModeSwitch;

    // ---- Actions ----
    void sendHidden();
    // The reader put the page back in place (a jump from the drawer, a redraw): the drawer is
    // closed and the bar's buttons and taps work as with no panel open.
    void closeDrawer();
    void menuSelected(int tag);
    void contentMenuSelected(int tag);
    void fontSizeChanged(int tag);
    void changeFontSizeMenu(int size);
    void setBookMarkState(bool state);
    // Recolours what the bar draws itself after a night-mode change and reloads its lists.
    void applyNightMode(bool night);
    // The drawer's tabs in the colours of the mode.
    void colourDrawerTabs();
    // A touch on the bar's view outside its controls (view coordinates).
    void touchAt(const QPointF &point);

    // ---- Page slider ----
    // Sets the range (1 .. page count) and the opening position (page index from 0); both
    // remembered positions start there.
    void setPages(int openingIndex, int pageCount);
    // Shows the page on screen on the slider (range 1 .. page count) and its label, leaving the
    // two remembered positions as they are.
    void showPage(int index, int pageCount);
    // The label of the slider's page `index` (from 0); unset: "第<index + 1>页/共<count>页".
    std::function<QString(int)> pageLabelAt;
    void backRead();
    int prevValue() const { return m_prevValue; }
    int saveValue() const { return m_saveValue; }

    // The strip picture shown now (tests and night-mode checks).
    QString stripImageName() const;

signals:
    // A page was chosen on the slider or by "back": the page index from 0. `final` is false
    // while the thumb moves (show the number only) and true when the page should be loaded.
    void pageChosen(int index, bool final);
    // A touch on the bar's view asks the reading screen to hide both bars.
    void barsShouldHide();

protected:
    void viewDidLoad() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildStrip();
    void buildDrawer();
    void buildPanels();
    void orderForKeyboard();
    void fillContents();
    void moveTo(QWidget *w, qreal y);
    void closePanels();
    void openPanel(QWidget *panel, int tag);
    void setStrip(const QString &image);
    void postMenu(const QString &which);
    void updatePageLabel(int index);
    void sliderChanged(float value);
    void sliderReleased();

public:
    int numberOfRowsInSection(platform::ui::TableView *tv, int section) override;
    platform::ui::TableViewCell *cellForRowAtIndexPath(platform::ui::TableView *tv,
                                                       const platform::ui::IndexPath &ip) override;
    void didSelectRowAtIndexPath(platform::ui::TableView *tv,
                                 const platform::ui::IndexPath &ip) override;

private:
    bool m_pushedAside = false;
    int m_openPanel = -1;
    int m_pageCount = 0;
    int m_prevValue = 1;
    int m_saveValue = 1;
    // The slider's last choice was a key step: the next key step goes on with the same move.
    bool m_keyRun = false;
    QString m_strip;
    qreal m_stripHeight = 49;
};
