/*
 * Shows one note inside the popup: a one-line label with the note's passage, an editable text view
 * with its text, and a thin grey rule along the bottom. The text view reports to this view as its
 * delegate. The first edit adds a "保存" button in the top-right corner. Pressing it runs
 * finished(), which checks the text, removes the button and hands the text view to the owner's
 * delegate, which finds the note again by the text view's tag.
 */
#include "Views/Reading/ZVRNoteContentView.h"

#include "Logic/Reading/ZVRNotePopupModel.h"
#include "Models/ZVRNote.h"
#include "Platform/ui/Font.h"
#include "Platform/ui/Image.h"
#include "Platform/ui/ViewHelpers.h"

using namespace platform::ui;

ZVRNoteContentView::ZVRNoteContentView(const QRectF &frame, const std::shared_ptr<ZVRNote> &note,
                                       ZVRNoteContentDelegate *delegate, QWidget *parent)
    : View(frame, parent), m_delegate(delegate) {
    setObjectName(QStringLiteral("noteContentView"));
    const qreal w = frame.width();
    const qreal h = frame.height();

    // The label stops 30 points short of the right edge, where the "保存" button appears (it starts
    // at w - 32).
    m_selectLabel = new Label(QRectF(0, 5, w - 30, 20), this);
    m_selectLabel->setObjectName(QStringLiteral("selectLabel"));
    m_selectLabel->setFont(Font::boldSystemFont(14));
    m_selectLabel->setTextColor(QColor(111, 216, 255));
    m_selectLabel->setLineBreakMode(LineBreakMode::TruncateMiddle);
    m_selectLabel->setNumberOfLines(1);
    m_selectLabel->setBackgroundColor(Qt::transparent);
    // A null note leaves both texts empty and gives the text view tag 0.
    m_selectLabel->setText(note ? note->selectString : QString());

    m_contentTextView = new TextView(QRectF(0, 30, w, h - 35), this);
    m_contentTextView->setObjectName(QStringLiteral("contentTextView"));
    m_contentTextView->setFont(Font::boldSystemFont(13));
    m_contentTextView->setTextColor(Qt::white);
    m_contentTextView->setStyleSheet(
        QStringLiteral("background: transparent; border: none; color: white;"));
    m_contentTextView->setText(note ? note->noteContent : QString());
    // The tag is the note's id, so the delegate can tell which note a saved text belongs to.
    platform::ui::setTag(m_contentTextView.data(), note ? note->noteID : 0);
    m_contentTextView->setDelegate(this);
    // Reached by a click or by Tab; the focus never lands in it by itself (KeyboardFocus).
    m_contentTextView->setFocusPolicy(Qt::StrongFocus);

    // Half a point high, placed at y = h, the view's bottom edge.
    auto *rule = new View(QRectF(0, h, w, 0.5), this);
    rule->setBackgroundColor(QColor(92, 92, 92));
}

void ZVRNoteContentView::textViewDidBeginEditing(TextView *) {
    // Only one button is made: edits that begin while it exists add nothing.
    if (m_finishedBtn)
        return;
    const qreal w = frame().width();
    m_finishedBtn = new Button(QRectF(w - 32, 0, 25, 20), this);
    m_finishedBtn->setObjectName(QStringLiteral("finishedBtn"));
    m_finishedBtn->setTitle(QStringLiteral("保存"));
    m_finishedBtn->setTitleFont(Font::systemFont(10));
    m_finishedBtn->setTitleColor(Qt::black);
    m_finishedBtn->setBackgroundImage(Image::named(QStringLiteral("logout.png")));
    connect(m_finishedBtn, &Button::touchUpInside, this, [this] { finished(); });
    m_finishedBtn->show();
}

void ZVRNoteContentView::finished() {
    // A text the popup model rejects keeps the button and tells no one.
    if (!m_contentTextView || !ZVRNotePopupModel::checkText(m_contentTextView->text()))
        return;
    // The button goes before the delegate hears of the text.
    if (m_finishedBtn)
        platform::ui::removeFromSuperview(m_finishedBtn.data());
    if (m_delegate)
        m_delegate->finishedEditContent(m_contentTextView);
}
