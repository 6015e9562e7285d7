#pragma once

#include "Platform/ui/Button.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/TextView.h"
#include "Platform/ui/View.h"

#include <QPointer>

#include <memory>

class ZVRNote;

class ZVRNoteContentDelegate {
public:
    virtual ~ZVRNoteContentDelegate() = default;
    // The reader saved the text of the content view's note (the text view carries the note's
    // local id as its tag).
    virtual void finishedEditContent(platform::ui::TextView *textView) = 0;
};

// One note inside the note popup: its passage on one line and its text, editable in place; "保存"
// appears while the text is edited.
class ZVRNoteContentView : public platform::ui::View, public platform::ui::TextViewDelegate {
    Q_OBJECT
public:
    ZVRNoteContentView(const QRectF &frame, const std::shared_ptr<ZVRNote> &note,
                       ZVRNoteContentDelegate *delegate, QWidget *parent = nullptr);

    platform::ui::Label *selectLabel() const { return m_selectLabel; }
    platform::ui::TextView *contentTextView() const { return m_contentTextView; }
    platform::ui::Button *finishedBtn() const { return m_finishedBtn; }

    void textViewDidBeginEditing(platform::ui::TextView *tv) override;
    // "保存": the text check, then the delegate hears of the text.
    void finished();

private:
    ZVRNoteContentDelegate *m_delegate;
    QPointer<platform::ui::Label> m_selectLabel;
    QPointer<platform::ui::TextView> m_contentTextView;
    QPointer<platform::ui::Button> m_finishedBtn;
};
