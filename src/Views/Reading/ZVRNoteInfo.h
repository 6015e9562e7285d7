#pragma once

#include "Logic/Common/ZVRDiscardQuestion.h"
#include "Logic/Reading/ZVRNotePopupModel.h"
#include "Platform/WeakDelegate.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/ScrollView.h"
#include "Platform/ui/View.h"
#include "Views/Reading/ZVRNoteContentView.h"
#include "Views/Reading/ZVRNoteInfoDelegate.h"

#include <QPointer>

#include <memory>

class ZVRNote;

// The note popup over the page: the page splits at the tapped line, the halves slide apart and
// the notes of that place show in the gap, each editable. A tap on either half closes it once it
// has opened. Its rules (the moves, the notes shown, the state) live in `ZVRNotePopupModel`.
// It holds the keyboard while it shows: Tab and Shift+Tab go round its notes' text boxes and
// their "保存" buttons, Escape closes it as a tap on a half does, and no key reaches the page.
class ZVRNoteInfo : public platform::ui::View, public ZVRNoteContentDelegate {
    Q_OBJECT
public:
    // `animationView`: the view to split (the reading screen's view); `offset`: the height at
    // which it splits; `gapWidth`: the height of the note area; `position`: the tapped x, where
    // the notch points. The popup goes into the animation view's superview.
    ZVRNoteInfo(QWidget *animationView, double offset, double gapWidth, double position);
    ~ZVRNoteInfo() override;

    void setDelegate(ZVRNoteInfoDelegate *delegate) { m_delegate = delegate; }

    // Builds and opens the popup for `note`.
    void playWithNote(const std::shared_ptr<ZVRNote> &note);
    // Closes it (ignored until it has opened).
    void restore();
    // A tap on a half or Escape: closes it, after asking when a changed note text would be lost.
    void close();
    // A note's text was changed in it and not saved.
    bool holdsUnsavedText() const;
    void finishedEditContent(platform::ui::TextView *textView) override;
    // The program quits: every note whose text was changed in the popup is stored as "保存"
    // would store it (the delegate hears of it), with nothing shown and nothing closed.
    void keepAtQuit();

    const ZVRNotePopupModel &model() const { return m_model; }
    platform::ui::ImageView *upperHalf() const { return m_upper; }
    platform::ui::ImageView *lowerHalf() const { return m_lower; }
    QList<ZVRNoteContentView *> contentViews() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void keyboardWillShow(const QRectF &keyboard);
    // The stops of Tab in order: each note's text box, then its "保存" when it shows.
    QList<QWidget *> keyStops() const;
    QPointer<QWidget> m_animationView;
    ZVRNotePopupModel m_model;
    platform::WeakDelegate<ZVRNoteInfoDelegate> m_delegate;
    QPointer<platform::ui::View> m_gapBackground;
    QPointer<platform::ui::ImageView> m_upper;
    QPointer<platform::ui::ImageView> m_lower;
    QPointer<platform::ui::ScrollView> m_scroll;
    QPointer<QWidget> m_keyboardBefore;
    ZVRDiscardQuestion m_discard;
};
