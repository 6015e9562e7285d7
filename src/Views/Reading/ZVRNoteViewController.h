#pragma once

#include "Logic/Reading/ZVRNoteEditorModel.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/TextView.h"
#include "Platform/ui/ViewController.h"

#include <QPointer>

#include <memory>

class ZVRNote;

// The note editor ("笔记"), presented by the reading screen: the passage between quotes and a
// text field, with "返回", "完成" and "保存并分享". In create mode it stores a new note made from
// a selection, in edit mode the stored note's new text. Its rules live in `ZVRNoteEditorModel`.
class ZVRNoteViewController : public platform::ui::ViewController {
    Q_OBJECT
public:
    explicit ZVRNoteViewController(QObject *parent = nullptr);
    ~ZVRNoteViewController() override;

    // Keeps the note and the mode, and shows them.
    void editingNote(const std::shared_ptr<ZVRNote> &note, bool isCreateNote);

    // The buttons' actions.
    void backAction();
    void saveNote();
    void saveAndShare();
    // The program quits: the text typed is stored as "完成" stores it (ZVRNoteEditorModel::
    // keepAtQuit).
    void keepAtQuit();

    ZVRNoteEditorModel &model() { return *m_model; }
    platform::ui::Label *passageLabel() const { return m_passageLabel; }
    platform::ui::TextView *textView() const { return m_textView; }
    platform::ui::Button *backButton() const { return m_backButton; }
    platform::ui::Button *doneButton() const { return m_doneButton; }
    platform::ui::Button *shareButton() const { return m_shareButton; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void showNote();
    std::unique_ptr<ZVRNoteEditorModel> m_model;
    QPointer<platform::ui::Label> m_passageLabel;
    QPointer<platform::ui::TextView> m_textView;
    QPointer<platform::ui::Button> m_backButton;
    QPointer<platform::ui::Button> m_doneButton;
    QPointer<platform::ui::Button> m_shareButton;
};
