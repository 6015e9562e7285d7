/*
 * Builds and drives the full-screen note editor: title bar, back and done buttons, the passage
 * being noted, a text box and a save-and-share button. Decisions rest with ZVRNoteEditorModel. On
 * back, done, save-and-share and quit, the controller passes it the text box's current text. When
 * the model emits closeRequested, the controller dismisses itself. editingNote() hands the model
 * the note and fills the passage label and text box from it. Colours follow ZVRReadingColors'
 * current choice.
 */
#include "Views/Reading/ZVRNoteViewController.h"

#include "Platform/Screen.h"
#include "Platform/ui/Font.h"
#include "Platform/ui/GestureRecognizer.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/View.h"
#include "Platform/ui/ViewHelpers.h"
#include "Views/Reading/ZVRReadingColors.h"

using namespace platform::ui;

namespace {

// Back and done share this look: background image by name, bold 12-point title in the given
// colour.
Button *makeButton(QWidget *parent, const QRectF &frame, const QString &title, const QString &image,
                   const QColor &color, const QString &name) {
    auto *button = new Button(frame, parent);
    button->setObjectName(name);
    button->setBackgroundImage(Image::named(image));
    button->setTitle(title);
    button->setTitleColor(color);
    button->setTitleFont(Font::boldSystemFont(12));
    return button;
}

} // namespace

ZVRNoteViewController::ZVRNoteViewController(QObject *parent)
    : ViewController(parent), m_model(std::make_unique<ZVRNoteEditorModel>()) {
    // The model asks to close; the controller dismisses with the animation flag it is given.
    connect(m_model.get(), &ZVRNoteEditorModel::closeRequested, this,
            [this](bool animated) { dismissViewController(animated); });
    // So the passage label and text box exist when editingNote() first runs; otherwise showNote()
    // would find them null and skip them.
    view(); // the screen is built when the editor is created
}

ZVRNoteViewController::~ZVRNoteViewController() = default;

void ZVRNoteViewController::viewDidLoad() {
    QWidget *root = view();
    root->setObjectName(QStringLiteral("ZVRNoteViewController"));
    const qreal w = platform::Screen::width();
    // Covers the whole screen.
    setFrame(root, QRectF(0, 0, w, platform::Screen::height()));
    // By night the editor is as dark as the page it was opened from.
    const ZVRReadingColors colors = ZVRReadingColors::current();
    if (auto *v = qobject_cast<View *>(root))
        v->setBackgroundColor(colors.pick(QColor(255, 251, 230), colors.background));

    // A touch on the background gives up the keyboard.
    new TapGestureRecognizer(root, [this](GestureRecognizer *) {
        if (m_textView)
            m_textView->resignFirstResponder();
    });

    auto *bar = new ImageView(colors.picture(QStringLiteral("titleBar.png")), root);
    bar->setFrame(QRectF(0, 0, w, 44));
    auto *title = new Label(QRectF(110, 12, 100, 21), root);
    title->setText(QStringLiteral("笔记"));
    title->setFont(Font::boldSystemFont(20));
    title->setTextColor(colors.pick(QColor(23, 23, 23), colors.text));
    title->setTextAlignment(Qt::AlignHCenter);
    title->setBackgroundColor(Qt::transparent);

    m_backButton = makeButton(root, QRectF(5, 9, 46, 28), QStringLiteral("返回"),
                              QStringLiteral("settingBack.png"), QColor(30, 30, 30),
                              QStringLiteral("backButton"));
    connect(m_backButton, &Button::touchUpInside, this, [this] { backAction(); });
    m_doneButton =
        makeButton(root, QRectF(260, 9, 46, 28), QStringLiteral("完成"),
                   QStringLiteral("logout.png"), QColor(48, 39, 25), QStringLiteral("doneButton"));
    connect(m_doneButton, &Button::touchUpInside, this, [this] { saveNote(); });

    m_passageLabel = new Label(QRectF(10, 50, w - 20, 60), root);
    m_passageLabel->setObjectName(QStringLiteral("passageLabel"));
    m_passageLabel->setNumberOfLines(3);
    m_passageLabel->setLineBreakMode(LineBreakMode::TruncateTail);
    m_passageLabel->setFont(Font::systemFont(14));
    m_passageLabel->setTextColor(colors.pick(QColor(177, 155, 113), colors.accent));
    m_passageLabel->setBackgroundColor(Qt::transparent);

    // The frame picture and the text box share one rect; the frame is added first and the text box
    // is transparent, so the frame shows behind the text.
    auto *frame = new ImageView(
        colors.picture(Image::named(QStringLiteral("input-frame.png")).stretchable(10, 10)), root);
    frame->setFrame(QRectF(10, 113, w - 20, 150));
    m_textView = new TextView(QRectF(10, 113, w - 20, 150), root);
    m_textView->setObjectName(QStringLiteral("noteTextView"));
    m_textView->setFont(Font::systemFont(15));
    m_textView->setStyleSheet(QStringLiteral("background: transparent; border: none;"));

    // Placed 5 points below the text box's bottom edge at 263.
    m_shareButton = new Button(QRectF(10, 268, w - 20, 45), root);
    m_shareButton->setObjectName(QStringLiteral("shareButton"));
    // Stretched between its rounded ends, never scaled as a whole.
    m_shareButton->setBackgroundImage(
        Image::named(QStringLiteral("shareButton.png")).stretchable(10, 15));
    m_shareButton->setTitle(QStringLiteral("保存并分享"));
    m_shareButton->setTitleColor(QColor(48, 39, 25));
    connect(m_shareButton, &Button::touchUpInside, this, [this] { saveAndShare(); });
    // The three buttons take the reading colours, then the root's palette is set for the rest.
    for (Button *b : {m_backButton.data(), m_doneButton.data(), m_shareButton.data()})
        applyReadingColors(b, colors);
    applyReadingPalette(root, colors);
    // Shows whatever note the model already holds; editingNote() fills the fields again later.
    showNote();
}

void ZVRNoteViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(true);
}

void ZVRNoteViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    // The note's text field takes the keys: the note can be typed at once.
    if (m_textView)
        m_textView->becomeFirstResponder();
}

void ZVRNoteViewController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    // The keyboard goes before the editor leaves.
    if (m_textView)
        m_textView->resignFirstResponder();
}

void ZVRNoteViewController::editingNote(const std::shared_ptr<ZVRNote> &note, bool isCreateNote) {
    // The model takes the note first, so showNote() reads its passage and starting text.
    m_model->editingNote(note, isCreateNote);
    showNote();
}

void ZVRNoteViewController::showNote() {
    if (m_passageLabel)
        m_passageLabel->setText(m_model->passageText());
    if (m_textView)
        m_textView->setText(m_model->initialText());
}

void ZVRNoteViewController::backAction() {
    // The model gets the text as it stands; without a text box it gets an empty string.
    m_model->backAction(m_textView ? m_textView->text() : QString());
}

void ZVRNoteViewController::saveNote() {
    m_model->saveNote(m_textView ? m_textView->text() : QString());
}

void ZVRNoteViewController::saveAndShare() {
    m_model->saveAndShare(m_textView ? m_textView->text() : QString());
}

void ZVRNoteViewController::keepAtQuit() {
    // The model gets the text as it stands for storing at quit.
    m_model->keepAtQuit(m_textView ? m_textView->text() : QString());
}
