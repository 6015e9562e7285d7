/*
 * Builds the notes drawer's list as a table fed by ZVRNotesListModel, with a grey "暂无笔记" label
 * shown in its place when the model has no rows. Each row's views are thrown away and rebuilt in
 * cellForRowAtIndexPath: a dotted rule, the chapter, the time, a one-line passage and a rich-text
 * label holding the note's label and text. The row height and that label's frame both come from
 * getNoteContentLabelHight at the same width, so a change to one layout number must be made in
 * both places. Colours follow night mode as it stands when each cell is built.
 */
#include "Views/Reading/ZVRNotesView.h"

#include "Logic/Reading/ZVRNoteRules.h"
#include "Platform/ui/Font.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/ViewHelpers.h"
#include "Views/Reading/ZVRReadingColors.h"
#include "Views/Reading/ZVRRichTextLabel.h"

using namespace platform::ui;

namespace {

const QString kCellId = QStringLiteral("ZVRNoteCell");

// The row's text colours: dark on the day drawer; at night the page's own text colour (and the
// reader's accent for the note's text) on the dark drawer.
struct NotesRowColours {
    QColor chapter;
    QColor passage;
    QColor label;
    QColor text;
};

// Day colours are fixed values; night ones are read from the reading palette on every call, so a
// mode switch shows in the next cells built.
NotesRowColours notesRowColours(bool night) {
    if (night) {
        const ZVRReadingColors c = ZVRReadingColors::forNight(true);
        return {c.text, c.text, c.text, c.accent};
    }
    return {QColor(55, 58, 51), QColor(32, 32, 32), QColor(0x22, 0x22, 0x22),
            QColor(0x77, 0x44, 0x33)};
}

// Both runs use the same 14-point font, so the colours never change the measured height; that is
// why heights can be measured with the default day colours.
QList<ZVRRichTextLabel::Run> noteRuns(const QString &label, const QString &text,
                                      const NotesRowColours &colours = notesRowColours(false)) {
    return {{label, Font::systemFont(14), colours.label},
            {text, Font::systemFont(14), colours.text}};
}

} // namespace

ZVRNotesView::ZVRNotesView(const QRectF &frame, qint64 book, int language, QWidget *parent)
    : View(frame, parent) {
    setObjectName(QStringLiteral("notesView"));
    m_table = new TableView(this);
    m_table->setObjectName(QStringLiteral("notesTable"));
    m_table->setSeparatorStyle(SeparatorStyle::None);
    m_table->setBackgroundColor(Qt::transparent);
    m_table->setDataSource(this);
    m_table->setDelegate(this);
    // Placed once from the construction frame; layoutSubviews neither moves nor resizes it.
    m_empty = new Label(QRectF(0, 60, frame.width(), 30), this);
    m_empty->setObjectName(QStringLiteral("noNotesLabel"));
    m_empty->setTextAlignment(Qt::AlignHCenter);
    m_empty->setTextColor(QColor(153, 153, 153));
    m_empty->setText(QStringLiteral("暂无笔记"));
    // The table gets its frame before the first reload, so row heights are measured at its real
    // width.
    layoutSubviews();
    refreshViewWithBook(book, language);
}

void ZVRNotesView::layoutSubviews() {
    const QRectF b = bounds();
    // Shifted 10 points right but kept at full width, so the table's last 10 points lie past the
    // view's right edge.
    m_table->setFrame(QRectF(10, 0, b.width(), b.height()));
}

void ZVRNotesView::refreshViewWithBook(qint64 book, int language) {
    m_model.refreshWithBook(book, language);
    // No note: the panel says so.
    m_empty->setHidden(!m_model.rows().isEmpty());
    m_table->setHidden(m_model.rows().isEmpty());
    m_table->reloadData();
}

QString ZVRNotesView::translateTimeStr(const QString &time) {
    return ZVRNoteRules::listTime(time);
}

qreal ZVRNotesView::getNoteContentLabelHight(const QString &text, qreal width) {
    // Rounded up so a fractional height never clips the last line: 37.2 becomes 38.
    return std::ceil(
        ZVRRichTextLabel::heightForWidth(noteRuns(ZVRNotesListModel::NoteLabel, text), width));
}

int ZVRNotesView::numberOfRowsInSection(TableView *, int) {
    return int(m_model.rows().size());
}

qreal ZVRNotesView::heightForRowAtIndexPath(TableView *tv, const IndexPath &ip) {
    // The width matches the text label's tw - 10 in cellForRowAtIndexPath. The 52 covers what sits
    // above the text, which starts at y 48: a measured text of 38 gives a row of 90. value()
    // yields an empty row for an index out of range.
    const qreal w = tv->frame().width() - 10;
    return getNoteContentLabelHight(m_model.rows().value(ip.row).text, w) + 52;
}

TableViewCell *ZVRNotesView::cellForRowAtIndexPath(TableView *tv, const IndexPath &ip) {
    TableViewCell *cell = tv->dequeueReusableCellWithIdentifier(kCellId);
    if (!cell) {
        cell = new TableViewCell(kCellId);
        cell->setSelectionStyle(CellSelectionStyle::None);
        cell->setBackgroundColor(Qt::transparent);
    }
    // The old row's views go.
    for (QWidget *w : subviews(cell->contentView()))
        delete w;
    // An index past the rows gets the cleared cell back blank.
    if (ip.row < 0 || ip.row >= m_model.rows().size())
        return cell;
    const auto &row = m_model.rows().at(ip.row);
    const qreal tw = tv->frame().width();
    QWidget *content = cell->contentView();
    // Read per cell, so cells built before a mode switch keep their old colours until they are
    // rebuilt.
    const NotesRowColours colours = notesRowColours(ZVRReadingColors::nightMode());

    auto *rule = new ImageView(Image::named(QStringLiteral("dot-line.png")), content);
    rule->setFrame(QRectF(0, 1, tw, 2));

    auto *chapter = new Label(QRectF(5, 3, 100, 20), content);
    chapter->setObjectName(QStringLiteral("chapterLabel"));
    chapter->setFont(Font::systemFont(12));
    chapter->setTextColor(colours.chapter);
    chapter->setText(row.chapter);

    // Wide enough for a whole "yyyy-MM-dd HH:mm:ss"; it still ends 20 points from the right.
    auto *time = new Label(QRectF(tw - 140, 4, 120, 20), content);
    time->setObjectName(QStringLiteral("timeLabel"));
    time->setFont(Font::systemFont(10));
    time->setTextColor(QColor(152, 152, 152));
    time->setText(row.time);

    // One line, 20 points high; a longer passage is cut at its end.
    auto *passage = new Label(QRectF(5, 25, tw - 10, 20), content);
    passage->setObjectName(QStringLiteral("passageLabel"));
    passage->setFont(Font::systemFont(13));
    passage->setTextColor(colours.passage);
    passage->setLineBreakMode(LineBreakMode::TruncateTail);
    passage->setText(row.passage);

    const qreal t = getNoteContentLabelHight(row.text, tw - 10);
    // The label reaches 5 points below the measured text height.
    auto *text = new ZVRRichTextLabel(QRectF(5, 48, tw - 10, t + 5), content);
    text->setObjectName(QStringLiteral("noteLabel"));
    text->setRuns(noteRuns(row.label, row.text, colours));
    // Children added to a content view that is already shown stay hidden until shown explicitly,
    // as Qt does for new children of a visible widget.
    for (QWidget *w : subviews(content))
        w->show();
    return cell;
}

void ZVRNotesView::didSelectRowAtIndexPath(TableView *, const IndexPath &ip) {
    m_model.select(ip.row, this);
}
