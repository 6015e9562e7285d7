/*
 * The social-account binding screen builds a navigation bar and a table over the paper background,
 * and leaves every decision to its model. The model's row count and Row values fill the cells. A
 * tap goes to didSelectRow, and an action-sheet pick goes to chooseAction. The model answers
 * through two signals: changed reloads the table and askForChoice shows the sheet. The model is
 * made and loaded in the constructor, before any view exists, so its host widget is given only in
 * viewDidLoad.
 */
#include "Views/Setting/ZVRSettingWeiBoViewController.h"

#include "Logic/Setting/ZVRSettingWeiBoModel.h"
#include "Platform/Screen.h"
#include "Platform/ui/Font.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/NavigationController.h"

using namespace platform::ui;

namespace {
// Tags of a cell's own views.
constexpr int kIconTag = 11;
// The tags let a reused cell find its icon and label again without keeping pointers to them, so
// the two values must differ.
constexpr int kLabelTag = 12;
} // namespace

// The model starts with no host and is parented to this controller, which therefore owns it.
ZVRSettingWeiBoViewController::ZVRSettingWeiBoViewController(QObject *parent)
    : ViewController(parent), m_model(new ZVRSettingWeiBoModel(nullptr, this)) {
    connect(m_model, &ZVRSettingWeiBoModel::changed, this, [this] {
        // The model can report a change before the view has loaded, while m_table is still null,
        // so the reload is skipped then.
        if (m_table)
            m_table->reloadData();
    });
    connect(m_model, &ZVRSettingWeiBoModel::askForChoice, this,
            &ZVRSettingWeiBoViewController::addActionSheet);
    m_model->load();
}

ZVRSettingWeiBoViewController::~ZVRSettingWeiBoViewController() = default;

void ZVRSettingWeiBoViewController::loadView() {
    auto *v = new View();
    v->setObjectName(QStringLiteral("ZVRSettingWeiBoViewController"));
    v->setBackgroundPattern(Image::named(QStringLiteral("bookshelfBg.png")));
    // The screen is 320 wide and as tall as the device screen.
    setFrame(v, QRectF(0, 0, 320, platform::Screen::height()));
    setView(v);
}

void ZVRSettingWeiBoViewController::viewDidLoad() {
    QWidget *v = view();
    m_model->setHost(v); // the sign-in pages cover this screen
    auto *bar = new ZVRNavigationBar(QRectF(0, 0, v->width(), 44), v);
    bar->titleLabel()->setText(QStringLiteral("社交账户绑定"));
    bar->setDelegate(this);

    // The table starts under the 44-high bar and fills the rest of the view.
    m_table = new TableView(QRectF(0, 44, v->width(), v->height() - 44), v);
    m_table->setObjectName(QStringLiteral("table"));
    // The screen's paper shows through, as on the other settings screens.
    m_table->setBackgroundColor(Qt::transparent);
    m_table->setSeparatorStyle(SeparatorStyle::SingleLine);
    m_table->setDataSource(this);
    m_table->setDelegate(this);
    m_table->reloadData();
}

void ZVRSettingWeiBoViewController::viewWillAppear(bool animated) {
    Q_UNUSED(animated);
    // The screen draws its own bar, so the navigation controller's bar is hidden at once, without
    // animation.
    if (NavigationController *nav = navigationController())
        nav->setNavigationBarHidden(true, false);
    // Reloads on each appearance, so a row whose account changed while another screen covered this
    // one shows its current state.
    m_table->reloadData();
}

void ZVRSettingWeiBoViewController::backButtonPressed() {
    if (NavigationController *nav = navigationController())
        nav->popViewController(true);
}

int ZVRSettingWeiBoViewController::numberOfRowsInSection(TableView *, int) {
    // Every section gets the model's full row count; the section index is ignored.
    return m_model->numberOfRows();
}

qreal ZVRSettingWeiBoViewController::heightForRowAtIndexPath(TableView *, const IndexPath &) {
    return 44;
}

TableViewCell *ZVRSettingWeiBoViewController::cellForRowAtIndexPath(TableView *tv,
                                                                    const IndexPath &ip) {
    // Views are built only for a new cell; a reused cell keeps them, and only the tagged icon and
    // label are refreshed below.
    TableViewCell *cell = tv->dequeueReusableCellWithIdentifier(QStringLiteral("cell"));
    if (!cell) {
        cell = new TableViewCell(QStringLiteral("cell"));
        cell->setBackgroundColor(Qt::transparent);
        cell->setSelectionStyle(CellSelectionStyle::Gray);
        auto *arrow = new ImageView(Image::named(QStringLiteral("settingRightArrow.png")),
                                    cell->contentView());
        // The arrow is never updated, so it needs no tag.
        arrow->setFrame(QRectF(240, 15, 9, 13));
        auto *icon = new ImageView(cell->contentView());
        icon->setFrame(QRectF(15, 9, 26, 26));
        icon->setTag(kIconTag);
        auto *label = new Label(QRectF(50, 11, 227, 20), cell->contentView());
        label->setObjectName(QStringLiteral("accountLabel"));
        label->setFont(Font::fontWithName(QStringLiteral("Helvetica"), 16));
        label->setBackgroundColor(Qt::transparent);
        label->setTag(kLabelTag);
    }
    const ZVRSettingWeiBoModel::Row row = m_model->row(ip.row);
    // qobject_cast yields null if the tagged view is missing or of another type, and the update is
    // then skipped.
    if (auto *icon = qobject_cast<ImageView *>(cell->viewWithTag(kIconTag)))
        icon->setImageNamed(row.icon);
    if (auto *label = qobject_cast<Label *>(cell->viewWithTag(kLabelTag))) {
        label->setText(row.text);
        label->setTextColor(row.color);
    }
    return cell;
}

void ZVRSettingWeiBoViewController::didSelectRowAtIndexPath(TableView *tv, const IndexPath &ip) {
    // Deselects with animation so the row does not stay highlighted while the model handles the
    // tap.
    tv->deselectRowAtIndexPath(ip, true);
    m_model->didSelectRow(ip.row);
}

void ZVRSettingWeiBoViewController::addActionSheet() {
    const QStringList &b = ZVRSettingWeiBoModel::SheetButtons;
    // The sheet has no title and reads three SheetButtons entries: entry 2 goes in the first
    // button slot and entries 0 and 1 go in the list. m_sheet is a QPointer and turns null once
    // the sheet is destroyed.
    m_sheet = new ActionSheet(QString(), this, b.at(2), QString(), {b.at(0), b.at(1)});
    m_sheet->showInView(view());
}

void ZVRSettingWeiBoViewController::actionSheetClickedButtonAtIndex(ActionSheet *, int index) {
    // The index is passed on unchanged, so the model must read it in the sheet's own numbering.
    m_model->chooseAction(index);
}
