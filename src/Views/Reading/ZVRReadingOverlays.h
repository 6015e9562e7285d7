#pragma once

#include "Views/Reading/ZVRLastView.h"
#include "Views/Reading/ZVRReactionToBook.h"
#include "Views/Reading/searching/ZVRSearchReadingViewController.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class ZVRBookEdition;
namespace platform::ui {
class ViewController;
}

// The screens the reading screen lays over itself at the reader's request: the in-book search
// screen (made once and kept, so a search still running finishes into it) and the end-of-book
// overlay with the reaction panel above it. The reading screen owns one, gives it its host and
// the few things it does in return (show a page, leave, take its recognisers back, number a
// page), and calls presentSearch and presentLastView from its hooks.
class ZVRReadingOverlays : public QObject,
                           public ZVRSearchReadingViewControllerDelegate,
                           public ZVRLastViewDelegate {
    Q_OBJECT
public:
    struct Host {
        // A search result was chosen: show this page of the edition, from the right.
        std::function<void(int chapterIndex, int pageIndex)> loadSpine;
        // The overlay's back button: leave the reading screen as its back action does.
        std::function<void()> backToShelf;
        // The overlay came or went: the reading screen's taps and swipes off or on again.
        std::function<void(bool active)> setRecognizersActive;
        // The overlay or the reactions over it went: the page takes the keyboard back.
        std::function<void()> pageTakesKeyboard;
        // The number the reader shows under page `index` of the edition on screen: the search
        // results name their pages by it.
        std::function<int(int index)> pageNumberAt;
    };

    ZVRReadingOverlays(platform::ui::ViewController *host, Host hooks, QObject *parent = nullptr);
    ~ZVRReadingOverlays() override;

    // The search screen over the reading screen for `edition` (its book's Chinese title above
    // the results); a non-empty `text` is searched at once.
    void presentSearch(const std::shared_ptr<ZVRBookEdition> &edition, int lang,
                       const QString &bookTitle, const QString &text);
    // The end-of-book overlay for the open book.
    void presentLastView(const std::shared_ptr<ZVRBook> &book);

    ZVRSearchReadingViewController *searchReadingViewController() const { return m_search; }
    ZVRLastView *lastView() const { return m_lastView; }
    ZVRReactionToBook *reactionView() const { return m_reaction; }
    // The end-of-book overlay is on the reading screen (with or without the reactions over it).
    bool lastViewShown() const;
    // Escape: the reactions go if they show (as their back button), else the overlay (as a touch
    // beside its card). False when neither shows.
    bool closeTopOverlay();

    // ---- ZVRSearchReadingViewControllerDelegate ----
    void loadSpine(int chapterIndex, int pageIndex,
                   const std::shared_ptr<ZVRSearchResult> &result) override;
    // ---- ZVRLastViewDelegate ----
    void reactionAfterReading() override;
    void backToShelf() override;
    void lastViewDidDisappear() override;

private:
    QPointer<platform::ui::ViewController> m_host;
    Host m_hooks;
    QPointer<ZVRSearchReadingViewController> m_search;
    QPointer<ZVRLastView> m_lastView;
    QPointer<ZVRReactionToBook> m_reaction;
    std::shared_ptr<ZVRBook> m_book;
};
