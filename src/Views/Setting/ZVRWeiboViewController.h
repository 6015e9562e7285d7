#pragma once

#include "Platform/ui/TextView.h"
#include "Platform/ui/ViewController.h"
#include "Views/Common/ZVRNavigationBar.h"

#include <QPointer>

#include <functional>
#include <memory>

namespace platform::ui {
class Button;
class Label;
class ScrollView;
} // namespace platform::ui

class ZVRBook;
class ZVRReadingViewController;
class ZVRWeiboSession;

// The sharing screen: a passage of the open book with a comment, posted to Sina Weibo or
// Tencent Weibo. The reading screen presents it for a passage (`presentForPassage`); its rules
// are ZVRWeiboSession's.
class ZVRWeiboViewController : public platform::ui::ViewController,
                               public platform::ui::TextViewDelegate,
                               public ZVRNavigationBarDelegate {
    Q_OBJECT
public:
    explicit ZVRWeiboViewController(QObject *parent = nullptr);
    ~ZVRWeiboViewController() override;

    // What the reading screen does on "gotoShareView": a passage of 51 characters or more is cut
    // to its first 49 and "…"; the screen gets the passage and the counter "已输入0字" and is
    // presented over the whole window (there is no status bar to leave free) without animation.
    static ZVRWeiboViewController *presentForPassage(ZVRReadingViewController *reading,
                                                     const QString &passage);
    static QString excerpt(const QString &passage);

    // The reading screen gives the book's title and is redrawn when this screen closes.
    void setReadingVC(ZVRReadingViewController *reading);
    ZVRReadingViewController *readingVC() const;
    // The same without a reading screen: the book, and what to do on closing.
    void setBook(const std::shared_ptr<ZVRBook> &book);
    void setOnClose(std::function<void()> onClose) { m_onClose = std::move(onClose); }
    // The passage, shown between straight double quotes.
    void setSelectedStr(const QString &passage);

    ZVRWeiboSession *session() const { return m_session; }
    platform::ui::TextView *contentText() const { return m_contentText; }
    platform::ui::Label *selectedStrLabel() const { return m_selectedStrLabel; }
    platform::ui::Label *totalWorldLabel();
    platform::ui::Button *sinaWeiboButton() const { return m_sinaButton; }
    platform::ui::Button *tencentWeiboButton() const { return m_tencentButton; }
    platform::ui::ScrollView *scrollView() const { return m_scrollView; }

    void sinaWeiboButtonClicked();
    void tencentWeiboButtonClicked();
    // "返回": leaves, after asking when a typed comment would be lost (ZVRWeiboSession::close).
    void backButtonPressed();

    // TextViewDelegate
    void textViewDidBeginEditing(platform::ui::TextView *tv) override;
    void textViewDidChange(platform::ui::TextView *tv) override;
    bool shouldChangeTextInRange(platform::ui::TextView *tv, int position, int length,
                                 const QString &replacement) override;
    // ZVRNavigationBarDelegate
    void back() override { backButtonPressed(); }

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

private:
    void redraw();
    void resetScrollContent();
    // The comment lets the keyboard go; the screen keeps the keys.
    void putKeyboardAway();
    // Closes the screen: the reading screen redraws, the screen is dismissed.
    void leave();

    ZVRWeiboSession *m_session;
    QPointer<platform::ui::ViewController> m_reading; // a ZVRReadingViewController
    std::function<void()> m_onClose;
    platform::ui::ScrollView *m_scrollView = nullptr;
    platform::ui::TextView *m_contentText = nullptr;
    platform::ui::Label *m_selectedStrLabel = nullptr;
    platform::ui::Label *m_totalWorldLabel = nullptr;
    platform::ui::Button *m_sinaButton = nullptr;
    platform::ui::Button *m_tencentButton = nullptr;
    bool m_settingText = false;
    bool m_leaving = false;
    bool m_lineBreak = false; // the change under way is a line break: the counter stays
};
