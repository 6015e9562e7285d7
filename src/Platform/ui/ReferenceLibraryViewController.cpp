/*
 * Builds the dictionary screen for one term. The constructor keeps the term and a dictionary, the
 * system one when none is given. loadView then lays out a title bar with the trimmed term and a
 * done button over a read-only text area filled from that dictionary's lookup, and viewDidAppear
 * gives the text area the keyboard. The text is a reflowed entry, else an unavailable-dictionary
 * notice, else a not-found message, checked in that order; m_found records only whether the lookup
 * returned an entry.
 */
#include "Platform/ui/ReferenceLibraryViewController.h"

#include "Platform/Dictionary.h"
#include "Platform/Screen.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Label.h"

#include <QPlainTextEdit>
#include <QShortcut>
#include <QWidget>

namespace platform::ui {

namespace {
constexpr qreal kBarHeight = 44;
}

ReferenceLibraryViewController::ReferenceLibraryViewController(const QString &term,
                                                               Dictionary *dictionary,
                                                               QObject *parent)
    : ViewController(parent), m_term(term),
      m_dictionary(dictionary ? dictionary : &Dictionary::system()) {
    setTitle(term);
}

// Static, so it always asks the system dictionary, never a dictionary passed to an instance; it
// can be called before any screen exists.
bool ReferenceLibraryViewController::dictionaryHasDefinitionForTerm(const QString &term) {
    return Dictionary::system().hasDefinition(term);
}

// Empty until loadView has created the text area.
QString ReferenceLibraryViewController::definitionText() const {
    return m_text ? m_text->toPlainText() : QString();
}

void ReferenceLibraryViewController::loadView() {
    const qreal width = Screen::width();
    const qreal height = Screen::height();
    auto *root = new QWidget;
    root->setObjectName(QStringLiteral("dictionaryView"));
    root->resize(int(width), int(height));
    root->setAutoFillBackground(true);
    QPalette palette = root->palette();
    palette.setColor(QPalette::Window, Qt::white);
    root->setPalette(palette);

    // The title keeps 60 points clear on each side, which leaves the right-hand strip free for the
    // done button placed just below.
    m_title = new Label(QRectF(60, 0, width - 120, kBarHeight), root);
    m_title->setObjectName(QStringLiteral("dictionaryTitle"));
    m_title->setText(m_term.trimmed());
    m_title->setTextAlignment(Qt::AlignCenter);

    m_done = new Button(QRectF(width - 60, 0, 60, kBarHeight), root, Button::Type::System);
    m_done->setObjectName(QStringLiteral("dictionaryDone"));
    m_done->setTitle(QStringLiteral("完成"));
    connect(m_done, &Button::touchUpInside, this, [this] { dismissViewController(true); });

    m_text = new QPlainTextEdit(root);
    m_text->setObjectName(QStringLiteral("dictionaryText"));
    m_text->setReadOnly(true);
    m_text->setGeometry(0, int(kBarHeight), int(width), int(height - kBarHeight));
    // Unavailability is only reported when the lookup returns nothing, so a found entry is shown
    // even from an unavailable dictionary.
    const std::optional<QString> entry = m_dictionary->lookUp(m_term);
    m_found = entry.has_value();
    if (m_found) {
        m_text->setPlainText(reflowedEntry(*entry));
    } else if (!m_dictionary->isAvailable()) {
        m_text->setPlainText(QStringLiteral("词典不可用。"));
    } else {
        m_text->setPlainText(QStringLiteral("未找到“%1”的释义。").arg(m_term.trimmed()));
    }
    // Escape closes the entry as "完成" does; the entry takes the keyboard when it shows.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), root);
    // With this context Escape fires while the focus is anywhere under the root, the read-only
    // text area included.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] { dismissViewController(true); });
    setView(root);
}

void ReferenceLibraryViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    // m_text is null until loadView has run.
    if (m_text)
        m_text->setFocus(Qt::OtherFocusReason);
}

} // namespace platform::ui
