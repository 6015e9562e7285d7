#pragma once

#include "Models/Requests/ZVRCatalogRequest.h"
#include "Services/ZVRServiceDelegate.h"

#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>

#include <memory>
#include <optional>

class ZVRCatalog;
class ZVRCatalogService;

// The store's category tab without its widgets: the network check, the tree query and the two
// groups of category buttons it shows (all geometry in points of the 320-wide page), and which
// category a button opens. The view controller ZVRCatalogViewController draws it.
//
// The first group holds the children of top-level category 0, three to a row; the second the
// children of top-level category 1, short titles (at most four UTF-16 code units) in a narrow
// left column and long ones in a wide right column. A tree with fewer than two top-level
// categories shows the groups it has. Main thread only.
class ZVRCatalogModel : public QObject, public ZVRServiceDelegate<ZVRCatalogRequest> {
    Q_OBJECT
public:
    using CatalogList = QList<std::shared_ptr<ZVRCatalog>>;

    static constexpr int kShortTitleLength = 4;
    static inline const QString kSmallImage = QStringLiteral("smallcatalog.png");
    static inline const QString kBigImage = QStringLiteral("bigcatalog.png");

    struct CatalogButton {
        QRectF frame;
        QString title;
        int tag = 0; // the category's id
        QString image;
    };
    struct Group {
        QString title;
        QRectF titleFrame;
        QList<CatalogButton> buttons;
    };

    // A title is short when it has at most four UTF-16 code units.
    static bool isShortTitle(const QString &title) { return title.size() <= kShortTitleLength; }
    // The groups of a tree: group 0 from top-level category 0, group 1 from top-level category
    // 1; a missing top-level category gives no group.
    static std::optional<Group> firstGroup(const CatalogList &tree);
    static std::optional<Group> secondGroup(const CatalogList &tree);
    // The height of the page that holds both groups (the scroll view's content height).
    static qreal contentHeight(const CatalogList &tree);
    // The child whose id is `catalogId` among the children of every top-level category (a
    // match in a later top-level category replaces an earlier one); null when none.
    static std::shared_ptr<ZVRCatalog> findCatalog(const CatalogList &tree, int catalogId);

    explicit ZVRCatalogModel(QObject *parent = nullptr);
    ~ZVRCatalogModel() override;

    // Starts observing "updateStore" and runs the network check.
    void start();
    // The network check: reachable hides the notice and asks for the tree; not reachable shows
    // the notice and asks nothing.
    void updateUIWithNetWorkState();
    void queryCatalog();
    // The screen is shown again: a tree that never came (a failed or offline first load) is
    // asked again through the network check. True when it checked.
    bool reloadIfMissing();

    bool isOffline() const { return m_offline; }
    bool isLoading() const { return m_service != nullptr; }
    const CatalogList &catalogs() const { return m_catalogs; }
    std::optional<Group> firstGroup() const { return firstGroup(m_catalogs); }
    std::optional<Group> secondGroup() const { return secondGroup(m_catalogs); }
    qreal contentHeight() const { return contentHeight(m_catalogs); }
    std::shared_ptr<ZVRCatalog> getCatalogById(int catalogId) const {
        return findCatalog(m_catalogs, catalogId);
    }
    // What a button with `tag` opens (null when no category has that id).
    std::shared_ptr<ZVRCatalog> ClickCataItem(int tag) const { return getCatalogById(tag); }

    void requestDidSuccess(const std::shared_ptr<ZVRCatalogRequest> &reply) override;
    void requestDidFailed(const std::shared_ptr<ZVRCatalogRequest> &reply) override;

signals:
    void offlineChanged(bool offline);
    // The tree query started (the overlay shows) or ended.
    void loadingChanged(bool loading);
    // A tree arrived: the groups are built again.
    void catalogsChanged();

private:
    void endQuery();

    ZVRCatalogService *m_service = nullptr;
    CatalogList m_catalogs;
    bool m_offline = false;
    bool m_started = false;
    bool m_loaded = false;
};
