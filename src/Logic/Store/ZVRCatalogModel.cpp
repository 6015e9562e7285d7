/*
 * Keeps the category tab's state: the network check decides between the offline notice and a tree
 * query, one query at a time runs through a ZVRCatalogService, and the stored tree feeds the
 * static layout functions that place both button groups. The layout functions are pure, so the
 * view can rebuild the groups from catalogs() whenever catalogsChanged fires.
 */
#include "Logic/Store/ZVRCatalogModel.h"

#include "Models/ZVRCatalog.h"
#include "Platform/NotificationCenter.h"
#include "Services/ZVRCatalogService.h"
#include "Utils/ZVRCheckNetwork.h"
#include "Utils/ZVRCommon.h"

#include <algorithm>

namespace {
constexpr qreal kButtonHeight = 35;

QRectF groupTitleFrame(qreal y) {
    return QRectF(21, y, 100, 20);
}

// The y of the first group's last button (0 when it has none).
qreal lastFirstGroupY(const ZVRCatalogModel::CatalogList &tree) {
    // Example: 7 children fill rows 0 to 2, so the last row's y is 35 + 35 × 2 = 105; (count - 1)
    // / 3 is integer division.
    if (tree.isEmpty() || tree.at(0)->subCatalogs.isEmpty())
        return 0;
    const auto count = tree.at(0)->subCatalogs.size();
    return 35 + kButtonHeight * qreal((count - 1) / 3);
}

// T: where the second group's buttons start.
qreal secondGroupTop(const ZVRCatalogModel::CatalogList &tree) {
    // With 7 children in the first group: floor(105 + 75) = 180; with an empty first group, 75.
    return std::floor(lastFirstGroupY(tree) + 75);
}
} // namespace

std::optional<ZVRCatalogModel::Group> ZVRCatalogModel::firstGroup(const CatalogList &tree) {
    if (tree.isEmpty())
        return std::nullopt;
    Group g;
    g.title = tree.at(0)->title;
    g.titleFrame = groupTitleFrame(10);
    const auto &children = tree.at(0)->subCatalogs;
    for (int i = 0; i < children.size(); ++i) {
        const auto &c = children.at(i);
        // Three buttons 104 wide per row from x 2; e.g. child 4 sits in column 1, row 1, at (106,
        // 70).
        g.buttons.append(
            {QRectF(2 + 104 * (i % 3), 35 + kButtonHeight * (i / 3), 104, kButtonHeight), c->title,
             c->catalogId, kSmallImage});
    }
    return g;
}

std::optional<ZVRCatalogModel::Group> ZVRCatalogModel::secondGroup(const CatalogList &tree) {
    if (tree.size() < 2)
        return std::nullopt;
    Group g;
    g.title = tree.at(1)->title;
    // The title sits 25 above the buttons' top, e.g. at 155 when they start at 180.
    g.titleFrame = groupTitleFrame(lastFirstGroupY(tree) + 50);
    const qreal top = secondGroupTop(tree);
    int shortCount = 0, longCount = 0;
    // Each column counts its own rows, so titles short, long, short give short rows at top and top
    // + 35 and a long row at top.
    for (const auto &c : tree.at(1)->subCatalogs) {
        if (isShortTitle(c->title))
            g.buttons.append({QRectF(2, top + kButtonHeight * shortCount++, 106, kButtonHeight),
                              c->title, c->catalogId, kSmallImage});
        else
            g.buttons.append({QRectF(108, top + kButtonHeight * longCount++, 206, kButtonHeight),
                              c->title, c->catalogId, kBigImage});
    }
    return g;
}

qreal ZVRCatalogModel::contentHeight(const CatalogList &tree) {
    const qreal top = secondGroupTop(tree);
    if (tree.size() < 2)
        return tree.isEmpty() ? 0 : top + 100;
    const auto &children = tree.at(1)->subCatalogs;
    const auto shortCount =
        std::count_if(children.begin(), children.end(),
                      [](const std::shared_ptr<ZVRCatalog> &c) { return isShortTitle(c->title); });
    // Example: 5 children, 4 short and 1 long: half the children is 2 and the taller column is 4,
    // so height is top + 35 × 4 + 100.
    const auto longest = std::max<qsizetype>(shortCount, children.size() - shortCount);
    // Half the children's rows, as the page has always been measured, but never less than the
    // taller column, whose last buttons would otherwise be out of reach.
    return top + kButtonHeight * qreal(std::max<qsizetype>(children.size() / 2, longest)) + 100;
}

std::shared_ptr<ZVRCatalog> ZVRCatalogModel::findCatalog(const CatalogList &tree, int catalogId) {
    std::shared_ptr<ZVRCatalog> found;
    for (const auto &top : tree) {
        for (const auto &child : top->subCatalogs) {
            if (child->catalogId == catalogId) {
                found = child;
                // The break leaves only the inner loop; the outer loop goes on to later top-level
                // categories.
                break;
            }
        }
    }
    return found;
}

ZVRCatalogModel::ZVRCatalogModel(QObject *parent) : QObject(parent) {}

ZVRCatalogModel::~ZVRCatalogModel() {
    // The observer goes first, because its callback captures this and would call into a model
    // being destroyed.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    endQuery();
}

void ZVRCatalogModel::start() {
    // The flag keeps repeated start() calls from registering the observer twice; each call still
    // runs the check.
    if (!m_started) {
        m_started = true;
        platform::NotificationCenter::defaultCenter().addObserver(
            this, QStringLiteral("updateStore"),
            [this](const platform::Notification &) { updateUIWithNetWorkState(); });
    }
    updateUIWithNetWorkState();
}

void ZVRCatalogModel::updateUIWithNetWorkState() {
    // A status of 0 counts as offline.
    const bool offline = ZVRCheckNetwork::curNetworkStatus() == 0;
    if (offline != m_offline) {
        m_offline = offline;
        emit offlineChanged(offline);
    }
    if (offline) {
        // A query still running is dropped; the notice stands instead.
        if (m_service) {
            endQuery();
            emit loadingChanged(false);
        }
        return;
    }
    queryCatalog();
}

bool ZVRCatalogModel::reloadIfMissing() {
    // m_loaded is never cleared, so once any tree has arrived this never asks again; a query in
    // flight also blocks it.
    if (!m_started || m_loaded || m_service)
        return false;
    updateUIWithNetWorkState();
    return true;
}

void ZVRCatalogModel::queryCatalog() {
    endQuery(); // a query still running is replaced; its answer goes nowhere
    m_service = new ZVRCatalogService(this);
    m_service->setDelegate(this);
    m_service->getCatalogList();
    emit loadingChanged(true);
}

void ZVRCatalogModel::endQuery() {
    if (!m_service)
        return;
    // The delegate is cleared first so a late answer from a service awaiting deletion reaches
    // nobody.
    m_service->setDelegate(nullptr);
    m_service->deleteLater(); // may be inside its own answer
    m_service = nullptr;
}

void ZVRCatalogModel::requestDidSuccess(const std::shared_ptr<ZVRCatalogRequest> &reply) {
    endQuery();
    // A reply with no tree stores an empty list but still counts as loaded.
    m_catalogs = reply->catalogs.value_or(CatalogList());
    m_loaded = true;
    emit loadingChanged(false);
    emit catalogsChanged();
}

void ZVRCatalogModel::requestDidFailed(const std::shared_ptr<ZVRCatalogRequest> &reply) {
    // m_loaded stays false, so reloadIfMissing() asks again when the screen is shown next.
    endQuery();
    emit loadingChanged(false);
    ZVRCommon::alterErrorMessage(*reply);
}
