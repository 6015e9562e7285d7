/*
 * Shows the page-turn effect choices as a table that does not scroll, laid over a white rounded
 * card. It has one 40-point row per entry of ZVREffectModel::effectArray, and a check image on the
 * row equal to ZVREffectModel::selectedRow. The chosen row is kept by the model's static
 * functions, not by this controller. A touch calls selectRow and reloads the table, and
 * viewWillAppear reloads it as well, so the check follows a choice made anywhere else. The custom
 * navigation bar reports its back action through its delegate, and back answers it by popping this
 * controller.
 */
#include "Views/Setting/ZVREffectViewController.h"

#include "Logic/Setting/ZVREffectModel.h"
#include "Platform/Screen.h"
#include "Platform/ui/Font.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/NavigationController.h"

using namespace platform::ui;

namespace {
// Marks the check image inside a cell's content view, so that a reused cell finds the check it
// already has instead of getting a second one.
constexpr int kCheckTag = 100;
}

ZVREffectViewController::ZVREffectViewController(QObject *parent) : ViewController(parent) {}

void ZVREffectViewController::viewDidLoad() {
    QWidget *root = view();
    root->setObjectName(QStringLiteral("ZVREffectViewController"));
    const qreal w = platform::Screen::width(), h = platform::Screen::height();
    setFrame(root, QRectF(0, 0, w, h));
    auto *background = new ImageView(Image::named(QStringLiteral("bookshelfBg.png")), root);
    background->setFrame(QRectF(0, 0, 320, h));
    auto *bar = new ZVRNavigationBar(QRectF(0, 0, w, 44), root);
    bar->titleLabel()->setText(QStringLiteral("翻页特效"));
    bar->setDelegate(this);

    // A grouped table that does not scroll: the rows sit on a white rounded card.
    auto *card = new View(QRectF(20, 64, 280, 5 * 40), root);
    card->setBackgroundColor(Qt::white);
    card->setCornerRadius(8);
    card->setBorder(1, grey(0.8));
    // Starts at the card's origin so that the rows sit on the card; the table's own transparent
    // background lets the card's white and border show through.
    m_tableView = new TableView(QRectF(20, 64, 280, h - 64), root);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setBackgroundColor(Qt::transparent);
    m_tableView->setScrollEnabled(false);
    m_tableView->setSeparatorStyle(SeparatorStyle::SingleLine);
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
}

void ZVREffectViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(true);
    if (m_tableView)
        m_tableView->reloadData();
}

void ZVREffectViewController::back() {
    if (auto *nav = navigationController())
        nav->popViewController(true);
}

int ZVREffectViewController::numberOfRowsInSection(TableView *, int) {
    return int(ZVREffectModel::effectArray().size());
}

TableViewCell *ZVREffectViewController::cellForRowAtIndexPath(TableView *tv, const IndexPath &ip) {
    // First takes the cell already shown at this index, then one from the reuse queue, and creates
    // a new cell only when both come back null.
    TableViewCell *cell = tv->cellForRowAtIndexPath(ip);
    if (!cell)
        cell = tv->dequeueReusableCellWithIdentifier(QStringLiteral("default"));
    if (!cell)
        cell = new TableViewCell(QStringLiteral("default"));
    cell->setSelectionStyle(CellSelectionStyle::None);
    cell->setBackgroundColor(Qt::transparent);
    // The last row draws no separator, so no line crosses the card's bottom edge: with five
    // entries, rows 0 to 3 show a separator and row 4 does not.
    cell->setSeparatorVisible(ip.row < ZVREffectModel::effectArray().size() - 1);
    cell->textLabel()->setFont(Font::systemFont(14));
    cell->textLabel()->setBackgroundColor(Qt::transparent);
    cell->textLabel()->setText(ZVREffectModel::effectArray().value(ip.row));
    auto *check = qobject_cast<ImageView *>(viewWithTag(cell->contentView(), kCheckTag));
    if (!check) {
        check = new ImageView(Image::named(QStringLiteral("already-buy.png")), cell->contentView());
        check->setObjectName(QStringLiteral("check"));
        check->setTag(kCheckTag);
        check->setFrame(QRectF(250, 12, 15, 15));
    }
    // Visibility is set again on every call, so a reused cell never keeps a check left over from
    // another row.
    setHidden(check, ip.row != ZVREffectModel::selectedRow());
    return cell;
}

qreal ZVREffectViewController::heightForRowAtIndexPath(TableView *, const IndexPath &) {
    return 40;
}

void ZVREffectViewController::didSelectRowAtIndexPath(TableView *tv, const IndexPath &ip) {
    // The model stores the choice; reloading the whole table moves the check from the old row to
    // the new one.
    ZVREffectModel::selectRow(ip.row);
    tv->reloadData();
}
