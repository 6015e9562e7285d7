#pragma once

#include "Platform/ui/LayerGuard.h"

#include "Platform/ui/ViewController.h"

class QPlainTextEdit;

namespace platform {
class Dictionary;
}

namespace platform::ui {

class Button;
class Label;

// The dictionary screen: shows the entry of one English word from the system dictionary
// (WordNet), or says that the word was not found. Presented modally; "完成" dismisses it.
class ReferenceLibraryViewController : public ViewController {
    Q_OBJECT
public:
    // `dictionary` defaults to the system dictionary.
    explicit ReferenceLibraryViewController(const QString &term, Dictionary *dictionary = nullptr,
                                            QObject *parent = nullptr);

    QString term() const { return m_term; }
    // Whether the dictionary has an entry for `term` (the screen says so when it has not).
    static bool dictionaryHasDefinitionForTerm(const QString &term);

    // What the screen shows (after the view is loaded).
    QString definitionText() const;
    bool foundDefinition() const { return m_found; }
    Button *doneButton() const { return m_done; }

protected:
    void loadView() override;
    void viewDidAppear(bool animated) override;

private:
    QString m_term;
    Dictionary *m_dictionary;
    bool m_found = false;
    QPlainTextEdit *m_text = nullptr;
    Button *m_done = nullptr;
    Label *m_title = nullptr;
};

} // namespace platform::ui
