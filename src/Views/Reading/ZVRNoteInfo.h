#pragma once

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
    void finishedEditContent(platform::ui::TextView *textView) override;
    // The program quits: every note whose text was changed in the popup is stored as "保存"
    // would store it (the delegate hears of it), with nothing shown and nothing closed.
    void keepAtQuit();

    const ZVRNotePopupModel &model() const { return m_model; }
    platform::ui::ImageView *upperHalf() const { return m_upper; }
    platform::ui::ImageView *lowerHalf() const { return m_lower; }
    QList<ZVRNoteContentView *> contentViews() const;

private:
    void keyboardWillShow(const QRectF &keyboard);
    QPointer<QWidget> m_animationView;
    ZVRNotePopupModel m_model;
    platform::WeakDelegate<ZVRNoteInfoDelegate> m_delegate;
    QPointer<platform::ui::View> m_gapBackground;
    QPointer<platform::ui::ImageView> m_upper;
    QPointer<platform::ui::ImageView> m_lower;
    QPointer<platform::ui::ScrollView> m_scroll;
};
