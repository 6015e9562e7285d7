// The category screens' rules without widgets: the tree record and its query, the two groups of
// buttons, the grid arithmetic, and a category's books with paging, the search inside it, the
// results panel and the cancel, against the loopback web service.
#include "Logic/Store/ZVRCatalogModel.h"
#include "Logic/Store/ZVRCatalogSearchModel.h"
#include "Logic/Store/ZVRSubCatalogModel.h"
#include "Models/Requests/ZVRCatalogRequest.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRCatalog.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Services/ZVRCatalogService.h"

#include "CatalogFixtures.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace catalogtest;
using zvrtest::Fault;
using Header = ZVRSubCatalogModel::Header;

// Registers Fault with the meta-type system, so treeFailureThenRetry can keep one in a data column
// with QTest::addColumn<Fault> and read it back with QFETCH.
Q_DECLARE_METATYPE(zvrtest::Fault)

namespace {

// Every book-list query goes to this path: first pages, next pages, searches and the results
// panel's queries. The tests count its requests, read them in order and queue faults on it.
const QString kListPath = QStringLiteral("/SearchService.svc/GetBookList");
// The category tree query's path. offlineThenOnline and treeFailureThenRetry count its requests to
// check how many times the tree was fetched.
const QString kTreePath = QStringLiteral("/SearchService.svc/GetCatalog");

// Builds a record with catalog() and hangs `children` under it. The default empty list gives a
// leaf, which the layout rules treat as a button.
std::shared_ptr<ZVRCatalog> node(int id, const QString &title,
                                 const QList<std::shared_ptr<ZVRCatalog>> &children = {}) {
    auto c = catalog(id, title);
    c->subCatalogs = children;
    return c;
}

// A top-level category with children titled as given, ids from `firstId`.
std::shared_ptr<ZVRCatalog> top(int id, const QStringList &titles, int firstId) {
    // Ids run on from `firstId` in list order. For example, top(2, {"短"}, 200) gives "Top 2" with
    // one child, 200 "短".
    QList<std::shared_ptr<ZVRCatalog>> children;
    for (int i = 0; i < titles.size(); ++i)
        children.append(node(firstId + i, titles.at(i)));
    // The top-level title comes only from the id. The layout tests read frames and the children's
    // titles, not this title.
    return node(id, QStringLiteral("Top %1").arg(id), children);
}

// Keeps the books' Chinese titles in list order, so comparing two results checks both which books
// are held and their order.
QStringList titles(const ZVRSubCatalogModel::BookList &books) {
    QStringList out;
    for (const auto &b : books)
        out << b->bookChineseTitle;
    return out;
}

} // namespace

// QTest runs each private slot between init and cleanup. Each test therefore gets a fresh
// CatalogWorld with a new loopback server and its own recorded requests and faults.
class TestCatalogModels : public QObject {
    Q_OBJECT
    CatalogWorld m_world;
    // Dereferences the world's server. It is valid only between m_world.start and m_world.stop, so
    // only inside a test slot.
    zvrtest::LoopbackServer &server() { return *m_world.server; }

    // A category's screen logic showing its first page.
    std::unique_ptr<ZVRSubCatalogModel> openCategory(int id, const QString &title) {
        // Returns the model while its first page is still on its way. Callers wait on isWaiting
        // before reading books or requests.
        auto model = std::make_unique<ZVRSubCatalogModel>();
        // The category must be set before initDataAndView: the first query carries its id as
        // "catalogId", which firstPageRequest checks equals the id passed here.
        model->setCurCatalog(catalog(id, title));
        model->initDataAndView();
        return model;
    }

private slots:
    // The default start builds the demo tree and category 90 with its twenty books.
    // fewerThanTwoTopLevelCategories restarts without them.
    void init() { QVERIFY(m_world.start()); }
    // Stopping also sets Reachability's fake status back to 2, so a test that went offline, such
    // as offlineThenOnline, does not leave the next test offline.
    void cleanup() { m_world.stop(); }

    // ---- Records ----

    void treeRecord_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("code");
        // Each node is written as id:title(children), with siblings joined by commas and children
        // inside the parentheses. For example, "2:B(21:B1())" is node 2 with one child, 21.
        QTest::addColumn<QString>("shape"); // "id:title(children)" per node; "-" unset
        // Covers three points: nodes keep the reply's order (2 before 1), the id "22" given as a
        // string still reads as 22, and a node with no "subcatalogs" key writes as "()".
        QTest::newRow("tree in reply order")
            << QByteArray(R"({"errorCode":0,"catalogTree":[{"id":2,"name":"B","subcatalogs":)"
                          R"([{"id":21,"name":"B1"},{"id":"22","name":"B2","subcatalogs":[]}]},)"
                          R"({"id":1,"name":"A"}]})")
            << 0 << QStringLiteral("2:B(21:B1(),22:B2()),1:A()");
        // A null shape compares equal to the empty join. So code 0 with no "catalogTree" key must
        // still set r.catalogs, to a list that writes as nothing.
        QTest::newRow("no tree key") << QByteArray(R"({"errorCode":0})") << 0 << QString();
        // A non-zero errorCode is kept and leaves catalogs unset, even though the reply carries a
        // tree.
        QTest::newRow("refused") << QByteArray(R"({"errorCode":3,"catalogTree":[{"id":1}]})") << 3
                                 << QStringLiteral("-");
        // One child id of 1e12 gives errorCode 10 and drops the whole tree, not only that node.
        QTest::newRow("id out of range")
            << QByteArray(R"({"errorCode":0,"catalogTree":[{"id":1,"name":"A","subcatalogs":)"
                          R"([{"id":1e12,"name":"X"}]}]})")
            << 10 << QStringLiteral("-");
        // A name holding tags is kept as literal text, brackets and all.
        QTest::newRow("mark-up names stay text")
            << QByteArray(R"({"errorCode":0,"catalogTree":[{"id":1,"name":"<b>A</b>"}]})") << 0
            << QStringLiteral("1:<b>A</b>()");
    }
    void treeRecord() {
        QFETCH(QByteArray, reply);
        QFETCH(int, code);
        QFETCH(QString, shape);
        ZVRCatalogRequest r;
        // Parses the raw bytes into an object first. initWithJSONDictionary only ever sees a
        // QJsonObject, never the text.
        r.initWithJSONDictionary(QJsonDocument::fromJson(reply).object());
        QCOMPARE(int(r.errorCode), code);
        // A "-" shape means the record must have no catalog list at all; nothing else is checked
        // then.
        if (shape == QLatin1String("-")) {
            QVERIFY(!r.catalogs);
            return;
        }
        QVERIFY(r.catalogs);
        // The lambda captures itself by reference, so it has to be stored in a named std::function
        // before it can call itself for each node's children.
        std::function<QString(const QList<std::shared_ptr<ZVRCatalog>> &)> write =
            [&](const QList<std::shared_ptr<ZVRCatalog>> &list) {
                QStringList parts;
                for (const auto &c : list)
                    parts << QStringLiteral("%1:%2(%3)")
                                 .arg(c->catalogId)
                                 .arg(c->title, write(c->subCatalogs));
                return parts.join(QLatin1Char(','));
            };
        QCOMPARE(write(*r.catalogs), shape);
    }

    // The tree query sends only the device fields, with the session cookie.
    void treeQueryBody() {
        platform::UserDefaults::standard().setObject(QStringLiteral("sessionID"), "S1");
        ZVRCatalogModel model;
        model.queryCatalog();
        QTRY_VERIFY(!model.isLoading());
        const auto sent = server().lastRequest(kTreePath);
        // QJsonObject keys come back sorted. The body must hold exactly these two keys and nothing
        // about the category or paging.
        QCOMPARE(sent.json().keys(), QStringList({"deviceToken", "deviceType"}));
        QCOMPARE(sent.header("Cookie"), QByteArray("JSESSIONID=S1"));
    }

    // ---- The category tab ----

    // The demo tree: seven children in the first group, short and long names in the second.
    void demoTreeGroups() {
        ZVRCatalogModel model;
        // catalogsChanged fires once the tree has come and the groups are built. The count checks
        // that one start builds them once.
        QSignalSpy built(&model, &ZVRCatalogModel::catalogsChanged);
        model.start();
        // start sets the loading state at once, before any answer, so a waiting view can show
        // right away.
        QVERIFY(model.isLoading());
        QTRY_COMPARE(built.count(), 1);
        const auto first = model.firstGroup();
        const auto second = model.secondGroup();
        QVERIFY(first && second);
        QCOMPARE(first->title, QStringLiteral("文学"));
        // The first group's title frame sits at y 10. Its buttons follow in rows of 35 from y 35
        // (see firstGroupLayout).
        QCOMPARE(first->titleFrame, QRectF(21, 10, 100, 20));
        QCOMPARE(first->buttons.size(), 8); // seven demo children and the test category
        QCOMPARE(first->buttons.at(0).title, QStringLiteral("小说"));
        QCOMPARE(first->buttons.at(0).tag, 11);
        QCOMPARE(second->title, QStringLiteral("语言学习"));
        // M = 105 (three rows): the second title at 155, its buttons from 180.
        QCOMPARE(second->titleFrame, QRectF(21, 155, 100, 20));
        // Sorts the second group's buttons by image. The narrow image goes with 106-wide buttons
        // and the wide image with 206-wide ones.
        QStringList small, big;
        for (const auto &b : second->buttons) {
            (b.image == ZVRCatalogModel::kSmallImage ? small : big) << b.title;
            QCOMPARE(b.frame.width(), b.image == ZVRCatalogModel::kSmallImage ? 106.0 : 206.0);
        }
        QCOMPARE(small, QStringList({"英语入门", "商务英语", "考试", "口语"}));
        QCOMPARE(big, QStringList({"双语经典阅读", "英美文学名著选读", "TOEFL"}));
        // The first short name takes the narrow column at x 2 and the first long name the wide
        // column at x 108, both on the group's first row at 180.
        QCOMPARE(second->buttons.at(0).frame, QRectF(2, 180, 106, 35));
        QCOMPARE(second->buttons.at(1).frame, QRectF(108, 180, 206, 35));
        // The taller column (four short names) stays within the page.
        QCOMPARE(model.contentHeight(), 180.0 + 4 * 35 + 100);
        // A button's tag is its category id. Tag 25 finds the second group's child of that id.
        QCOMPARE(model.ClickCataItem(25)->title, QStringLiteral("英美文学名著选读"));
        QVERIFY(!model.ClickCataItem(1)); // a top-level category is no button
    }

    void firstGroupLayout_data() {
        QTest::addColumn<int>("children");
        QTest::addColumn<QList<QRectF>>("frames");
        QTest::addColumn<qreal>("secondTitleY");
        // With no children the second title is at 50. Each row of three adds 35: one row gives 85
        // and three rows (seven children) give 50 + 3 × 35 = 155.
        QTest::newRow("none") << 0 << QList<QRectF>() << qreal(50);
        // A first-group button is 104 wide and 35 tall. Column k starts at x 2 + 104k and row r at
        // y 35 + 35r.
        QTest::newRow("one") << 1 << QList<QRectF>({{2, 35, 104, 35}}) << qreal(85);
        QTest::newRow("seven: three rows") << 7
                                           << QList<QRectF>({{2, 35, 104, 35},
                                                             {106, 35, 104, 35},
                                                             {210, 35, 104, 35},
                                                             {2, 70, 104, 35},
                                                             {106, 70, 104, 35},
                                                             {210, 70, 104, 35},
                                                             {2, 105, 104, 35}})
                                           << qreal(155);
    }
    void firstGroupLayout() {
        QFETCH(int, children);
        QFETCH(QList<QRectF>, frames);
        QFETCH(qreal, secondTitleY);
        QStringList names;
        for (int i = 0; i < children; ++i)
            names << QStringLiteral("类%1").arg(i);
        // The second top-level category exists only so that the second group's title y can be read
        // for each first-group size.
        const ZVRCatalogModel::CatalogList tree{top(1, names, 100), top(2, {"短"}, 200)};
        const auto first = ZVRCatalogModel::firstGroup(tree);
        QVERIFY(first);
        QList<QRectF> got;
        for (const auto &b : first->buttons) {
            got << b.frame;
            QCOMPARE(b.image, ZVRCatalogModel::kSmallImage);
        }
        QCOMPARE(got, frames);
        QCOMPARE(ZVRCatalogModel::secondGroup(tree)->titleFrame.y(), secondTitleY);
        // The second group's buttons always start 25 below its title, for example 155 + 25 = 180
        // in the demo tree.
        QCOMPARE(ZVRCatalogModel::secondGroup(tree)->buttons.first().frame.y(), secondTitleY + 25);
    }

    // Titles are counted in UTF-16 code units: four go to the narrow column, five to the wide.
    void shortAndLongTitles_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("isShort");
        // Four UTF-16 units or fewer count as short. "英语入门" is four and short; adding "课" makes
        // five and long.
        QTest::newRow("four characters") << QStringLiteral("英语入门") << true;
        QTest::newRow("five characters") << QStringLiteral("英语入门课") << false;
        QTest::newRow("four latin letters") << QStringLiteral("IELT") << true;
        QTest::newRow("TOEFL") << QStringLiteral("TOEFL") << false;
        // An empty title is short.
        QTest::newRow("empty") << QString() << true;
        // Characters outside the BMP take two units each. Two of them make four units and are
        // short; three make six and are long.
        QTest::newRow("two surrogate pairs") << QStringLiteral("𠀀𠀁") << true;
        QTest::newRow("three surrogate pairs") << QStringLiteral("𠀀𠀁𠀂") << false;
    }
    void shortAndLongTitles() {
        QFETCH(QString, title);
        QFETCH(bool, isShort);
        QCOMPARE(ZVRCatalogModel::isShortTitle(title), isShort);
        // A first group of one child is one row, so the second title is at 85 and its first button
        // at 85 + 25 = 110.
        const ZVRCatalogModel::CatalogList tree{top(1, {"一"}, 100), top(2, {title}, 200)};
        const auto b = ZVRCatalogModel::secondGroup(tree)->buttons.first();
        QCOMPARE(b.title, title); // shown whole: the button never cuts it
        QCOMPARE(b.frame, isShort ? QRectF(2, 110, 106, 35) : QRectF(108, 110, 206, 35));
        QCOMPARE(b.image, isShort ? ZVRCatalogModel::kSmallImage : ZVRCatalogModel::kBigImage);
    }

    // Fewer than two top-level categories: what exists is shown, nothing past the list is read.
    void fewerThanTwoTopLevelCategories_data() {
        QTest::addColumn<int>("topLevel");
        QTest::newRow("none") << 0;
        QTest::newRow("one") << 1;
    }
    void fewerThanTwoTopLevelCategories() {
        QFETCH(int, topLevel);
        // Restarts the world without the tree, so the server holds only what this test adds.
        // Stopping first releases the previous server before the new one starts.
        m_world.stop();
        QVERIFY(m_world.start(false));
        if (topLevel > 0) {
            // One top-level category with two children: the first group is built and the second is
            // not.
            server().addCatalog(1, QStringLiteral("文学"));
            server().addCatalog(11, QStringLiteral("小说"), 1);
            server().addCatalog(12, QStringLiteral("散文"), 1);
        }
        ZVRCatalogModel model;
        QSignalSpy built(&model, &ZVRCatalogModel::catalogsChanged);
        model.start();
        QTRY_COMPARE(built.count(), 1);
        QCOMPARE(model.catalogs().size(), topLevel);
        QCOMPARE(bool(model.firstGroup()), topLevel > 0);
        // With fewer than two top-level categories there is never a second group.
        QVERIFY(!model.secondGroup());
        if (topLevel > 0) {
            QCOMPARE(model.firstGroup()->buttons.size(), 2);
            // Two buttons fit in one row of 35 under the group's title area. The test asks only
            // that the page be at least two rows tall.
            QVERIFY(model.contentHeight() >= 35 + 35);
            QCOMPARE(model.ClickCataItem(12)->title, QStringLiteral("散文"));
        } else {
            // With no categories at all the page has zero height, not a margin.
            QCOMPARE(model.contentHeight(), 0.0);
        }
        // An unknown tag gives no category, in both rows.
        QVERIFY(!model.ClickCataItem(99));
        // An empty or one-category tree is a valid answer and shows no alert.
        QCOMPARE(alerts().history().size(), 0);
    }

    // A button is looked up in every top-level category; a later one's match wins.
    void lookupAcrossTopLevelCategories() {
        // Id 5 appears twice under A and once under C. Id 3 is a top-level category.
        const ZVRCatalogModel::CatalogList tree{node(1, "A", {node(5, "a5"), node(5, "a5 again")}),
                                                node(2, "B", {node(6, "b6")}),
                                                node(3, "C", {node(5, "c5")})};
        // Every top-level category is searched in turn and a later match replaces an earlier one,
        // so C's child wins over both of A's.
        QCOMPARE(ZVRCatalogModel::findCatalog(tree, 5)->title, QStringLiteral("c5"));
        QCOMPARE(ZVRCatalogModel::findCatalog(tree, 6)->title, QStringLiteral("b6"));
        // Only children are searched: the top-level id 3 finds nothing.
        QVERIFY(!ZVRCatalogModel::findCatalog(tree, 3));
        // An empty tree finds nothing.
        QVERIFY(!ZVRCatalogModel::findCatalog({}, 5));
    }

    // No network: the notice and no query; "updateStore" with a network fetches the tree.
    void offlineThenOnline() {
        platform::Reachability::setFakeStatus(0);
        ZVRCatalogModel model;
        QSignalSpy built(&model, &ZVRCatalogModel::catalogsChanged);
        model.start();
        QVERIFY(model.isOffline());
        QVERIFY(!model.isLoading());
        QCOMPARE(server().requestCount(kTreePath), 0);
        platform::Reachability::setFakeStatus(2);
        // The post is handled before it returns: the offline state is already cleared on the next
        // line, while the tree itself arrives later.
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("updateStore"));
        QVERIFY(!model.isOffline());
        QTRY_COMPARE(built.count(), 1);
        // A second "updateStore" fetches again even though the tree is held, so two tree queries
        // are counted in all.
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("updateStore"));
        QTRY_COMPARE(built.count(), 2);
        QCOMPARE(server().requestCount(kTreePath), 2);
    }

    // A refused or failed tree query shows its message; the next "updateStore", or the screen
    // shown again, asks again. A tree that came is asked again only by "updateStore".
    void treeFailureThenRetry_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("shownAgain");
        // A refused answer (errorCode 5) and an answer that is not JSON each map to their own
        // message under the title "提示".
        QTest::newRow("refused") << Fault::errorCode(5) << QStringLiteral("未知服务器错误")
                                 << false;
        QTest::newRow("not JSON") << Fault::nonJson() << QStringLiteral("请求服务器失败") << false;
        QTest::newRow("not JSON, shown again")
            << Fault::nonJson() << QStringLiteral("请求服务器失败") << true;
    }
    void treeFailureThenRetry() {
        QFETCH(Fault, fault);
        QFETCH(QString, message);
        QFETCH(bool, shownAgain);
        server().inject(kTreePath, fault);
        ZVRCatalogModel model;
        QSignalSpy loading(&model, &ZVRCatalogModel::loadingChanged);
        model.start();
        QTRY_VERIFY(!model.isLoading());
        // loadingChanged fires twice for one failed query: once on start and once when the failure
        // ends it.
        QCOMPARE(loading.count(), 2);
        QCOMPARE(alerts().history().size(), 1);
        QCOMPARE(alerts().history().first().title, QStringLiteral("提示"));
        QCOMPARE(alerts().history().first().message, message);
        QVERIFY(model.catalogs().isEmpty());
        if (shownAgain)
            QVERIFY(model.reloadIfMissing());
        else
            platform::NotificationCenter::defaultCenter().post(QStringLiteral("updateStore"));
        QTRY_VERIFY(!model.catalogs().isEmpty());
        // Once the tree is in, showing the screen again asks nothing. This leaves the count at
        // two: the failed query and the retry.
        QVERIFY(!model.reloadIfMissing());
        QCOMPARE(server().requestCount(kTreePath), 2);
    }

    // ---- The grid ----

    void gridRows_data() {
        QTest::addColumn<int>("books");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QList<int>>("lastRow"); // book indexes of the last row's slots
        // A row holds three books, so rows = ceil(books / 3): 10 books make 4 rows, the last
        // holding only book 9.
        QTest::newRow("empty") << 0 << 0 << QList<int>();
        // bookIndex gives -1 for a slot past the last book. One book fills only the first slot of
        // its row.
        QTest::newRow("one") << 1 << 1 << QList<int>({0, -1, -1});
        QTest::newRow("nine") << 9 << 3 << QList<int>({6, 7, 8});
        QTest::newRow("ten") << 10 << 4 << QList<int>({9, -1, -1});
        QTest::newRow("eleven") << 11 << 4 << QList<int>({9, 10, -1});
    }
    void gridRows() {
        QFETCH(int, books);
        QFETCH(int, rows);
        QFETCH(QList<int>, lastRow);
        QCOMPARE(ZVRCatalogGrid::rowCount(books), rows);
        QList<int> got;
        if (rows > 0)
            for (int k = 0; k < 3; ++k)
                got << ZVRCatalogGrid::bookIndex(books, rows - 1, k);
        QCOMPARE(got, lastRow);
        // A row past the last book holds nothing.
        QCOMPARE(ZVRCatalogGrid::bookIndex(books, rows, 0), -1);
    }

    void tileFrames_data() {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("index");
        QTest::addColumn<QSizeF>("cell");
        QTest::addColumn<QRectF>("frame");
        // Tile indexes here start at 1. Each tile is 86 wide and starts 102 further right: 14, 116
        // and 218.
        QTest::newRow("first of three") << 3 << 1 << QSizeF(320, 142) << QRectF(14, 16, 86, 126);
        QTest::newRow("second of three") << 3 << 2 << QSizeF(320, 142) << QRectF(116, 16, 86, 126);
        QTest::newRow("third of three") << 3 << 3 << QSizeF(320, 142) << QRectF(218, 16, 86, 126);
        // Tiles start 16 down and take the rest of the cell: 142 − 16 = 126, or 126 − 16 = 110 in
        // the results panel's shorter rows.
        QTest::newRow("results panel row") << 3 << 1 << QSizeF(320, 126) << QRectF(14, 16, 86, 110);
        // A single column keeps the 14 margin on both sides: 320 − 2 × 14 = 292.
        QTest::newRow("one column") << 1 << 1 << QSizeF(320, 142) << QRectF(14, 16, 292, 126);
    }
    void tileFrames() {
        QFETCH(int, columns);
        QFETCH(int, index);
        QFETCH(QSizeF, cell);
        QFETCH(QRectF, frame);
        QCOMPARE(ZVRCatalogGrid::tileFrame(columns, index, cell), frame);
    }

    // The keys through the grid: where each takes the keyboard, and which go on past the last
    // row (the next page).
    void keysThroughTheGrid_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("books");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("pastTheEnd");
        // Three rows in sight.
        QTest::newRow("down a row") << int(Qt::Key_Down) << 1 << 9 << 4 << false;
        // 7 + 3 = 10 is past the last index of ten books (9), so the move stops on 9 and is not
        // past the end.
        QTest::newRow("down into a shorter last row") << int(Qt::Key_Down) << 7 << 10 << 9 << false;
        // On the last row a down key keeps the keyboard where it is and reports pastTheEnd, which
        // asks for the next page.
        QTest::newRow("down on the last row") << int(Qt::Key_Down) << 7 << 9 << 7 << true;
        QTest::newRow("down on the last cover") << int(Qt::Key_Down) << 8 << 9 << 8 << true;
        QTest::newRow("down on a lone last cover") << int(Qt::Key_Down) << 9 << 10 << 9 << true;
        QTest::newRow("up a row") << int(Qt::Key_Up) << 4 << 9 << 1 << false;
        // Up on the first row stays put and does not report pastTheEnd: only the bottom leads on
        // to more.
        QTest::newRow("up on the first row") << int(Qt::Key_Up) << 2 << 9 << 2 << false;
        // Page keys move nine places, three rows of three: 0 → 9 with thirty books.
        QTest::newRow("page down") << int(Qt::Key_PageDown) << 0 << 30 << 9 << false;
        // A page down that would overshoot stops on the last book, 8, without pastTheEnd.
        QTest::newRow("page down to the last") << int(Qt::Key_PageDown) << 1 << 9 << 8 << false;
        QTest::newRow("page down on the last row") << int(Qt::Key_PageDown) << 6 << 9 << 6 << true;
        QTest::newRow("page up") << int(Qt::Key_PageUp) << 16 << 30 << 7 << false;
        // A page up that would go above the first row lands on that row in the same column: 5 → 2.
        QTest::newRow("page up to the first row") << int(Qt::Key_PageUp) << 5 << 9 << 2 << false;
        QTest::newRow("end") << int(Qt::Key_End) << 0 << 9 << 8 << false;
        // End from the last row moves to the last book and also reports pastTheEnd. From an
        // earlier row it only moves.
        QTest::newRow("end on the last row") << int(Qt::Key_End) << 6 << 9 << 8 << true;
        QTest::newRow("home") << int(Qt::Key_Home) << 8 << 9 << 0 << false;
        // Keys the grid does not use give -1, meaning the grid does not take them.
        QTest::newRow("left is no grid key") << int(Qt::Key_Left) << 4 << 9 << -1 << false;
        QTest::newRow("a letter") << int(Qt::Key_A) << 4 << 9 << -1 << false;
        // A start with no book under it (9 of 9) gives -1, as does any key on an empty grid.
        QTest::newRow("no book there") << int(Qt::Key_Down) << 9 << 9 << -1 << false;
        QTest::newRow("no books") << int(Qt::Key_End) << 0 << 0 << -1 << false;
    }
    void keysThroughTheGrid() {
        QFETCH(int, key);
        QFETCH(int, from);
        QFETCH(int, books);
        QFETCH(int, to);
        QFETCH(bool, pastTheEnd);
        // The tests read only `to` and `pastTheEnd` from the move.
        const auto move = ZVRCatalogGrid::keyMove(key, from, books, 3);
        QCOMPARE(move.to, to);
        QCOMPARE(move.pastTheEnd, pastTheEnd);
    }

    // ---- A category's books ----

    void firstPageRequest() {
        auto model = openCategory(kPagedCatalog, QStringLiteral("测试分类"));
        // The first page is asked at once and shows the waiting view until it answers.
        QVERIFY(model->isWaiting());
        QTRY_VERIFY(!model->isWaiting());
        const QJsonObject body = server().lastRequest(kListPath).json();
        // Type 0 is the category listing. "start" counts from 1 and a page holds nine books.
        // Without words there is no "searchKey" at all.
        QCOMPARE(body.value("type"), QJsonValue(0));
        QCOMPARE(body.value("catalogId"), QJsonValue(kPagedCatalog));
        QCOMPARE(body.value("start"), QJsonValue(1));
        QCOMPARE(body.value("maximumSize"), QJsonValue(9));
        QVERIFY(!body.contains("searchKey"));
        QCOMPARE(model->books().size(), 9);
        // The server reports all twenty books, though only nine are held.
        QCOMPARE(model->mTotal(), std::optional<qint64>(kPagedBooks));
        QCOMPARE(model->header(), Header::SearchBar);
        QVERIFY(model->hasMore());
        // The search bar starts hidden, 44 above the top.
        QCOMPARE(model->topInset(), -44.0);
    }

    // Paging: after 9 of 20 "start" 10, after 18 "start" 19; with 20 held nothing is asked.
    void paging() {
        auto model = openCategory(kPagedCatalog, QStringLiteral("测试分类"));
        QTRY_VERIFY(!model->isWaiting());
        // A drag that ends before the end asks nothing.
        QVERIFY(!model->scrollViewDidEndDragging(100, 1300, 524));
        // The next start is always the count held plus one: 9 → 10, 18 → 19.
        for (const int start : {10, 19}) {
            QSignalSpy footer(model.get(), &ZVRSubCatalogModel::loadingMoreChanged);
            QVERIFY(model->scrollViewDidEndDragging(800, 1300, 524));
            QVERIFY(model->isLoadingMore());
            // While the page is on its way a second drag asks nothing.
            QVERIFY(!model->scrollViewDidEndDragging(800, 1300, 524));
            QTRY_VERIFY(!model->isLoadingMore());
            // loadingMoreChanged fires twice per page, when the footer appears and when it goes.
            QCOMPARE(footer.count(), 2);
            QCOMPARE(server().lastRequest(kListPath).json().value("start"), QJsonValue(start));
        }
        QCOMPARE(model->books().size(), kPagedBooks);
        QVERIFY(!model->hasMore());
        const int asked = server().requestCount(kListPath);
        // With all twenty held, even a drag far past the end sends nothing.
        QVERIFY(!model->scrollViewDidEndDragging(99999, 100, 524));
        QCOMPARE(server().requestCount(kListPath), asked);
        QCOMPARE(titles(model->books()).first(), pagedTitle(0));
        QCOMPARE(titles(model->books()).last(), pagedTitle(kPagedBooks - 1));
    }

    // A key going on past the last row asks for the next page as the pull past the end does:
    // once while it is on its way, never with every book held.
    void nextPageByKeys() {
        auto model = openCategory(kPagedCatalog, QStringLiteral("测试分类"));
        QTRY_VERIFY(!model->isWaiting());
        for (const int start : {10, 19}) {
            // Returns true only when it actually sends a request. The second call and the drag
            // below are refused while that page is on its way.
            QVERIFY(model->loadMoreByKeys());
            QVERIFY(model->isLoadingMore());
            QVERIFY(!model->loadMoreByKeys());
            QVERIFY(!model->scrollViewDidEndDragging(800, 1300, 524));
            QTRY_VERIFY(!model->isLoadingMore());
            QCOMPARE(server().lastRequest(kListPath).json().value("start"), QJsonValue(start));
        }
        QCOMPARE(model->books().size(), kPagedBooks);
        const int asked = server().requestCount(kListPath);
        // Every book is held, so the keys ask nothing more and the request count stays.
        QVERIFY(!model->loadMoreByKeys());
        QCOMPARE(server().requestCount(kListPath), asked);
    }

    // A next page that fails ends the loading: a later drag asks for the same page again.
    void failedPageThenRetry() {
        auto model = openCategory(kPagedCatalog, QStringLiteral("测试分类"));
        QTRY_VERIFY(!model->isWaiting());
        // Only the next-page request is refused. The first page has already come.
        server().inject(kListPath, Fault::errorCode(5));
        QVERIFY(model->scrollViewDidEndDragging(800, 1300, 524));
        QTRY_VERIFY(!model->isLoadingMore());
        // The failure clears both the footer and the general loading state, so the next drag is
        // not refused.
        QVERIFY(!model->isLoading());
        QCOMPARE(alerts().history().size(), 1);
        QCOMPARE(alerts().history().first().message, QStringLiteral("未知服务器错误"));
        QCOMPARE(model->books().size(), 9);
        QVERIFY(model->scrollViewDidEndDragging(800, 1300, 524));
        QTRY_COMPARE(model->books().size(), 18);
        const auto sent = server().requests(kListPath);
        // Requests 0, 1 and 2 are the first page, the refused page and the retry. Both later ones
        // ask from 10, because the nine held did not change.
        QCOMPARE(sent.at(1).json().value("start"), QJsonValue(10));
        QCOMPARE(sent.at(2).json().value("start"), QJsonValue(10));
    }

    // A first page that fails: the message, the waiting view goes; nothing is left loading.
    void failedFirstPage() {
        // The connection fault is queued for two requests to the list path, yet the test expects a
        // single alert.
        server().inject(kListPath, Fault::dropConnection(), 2);
        auto model = openCategory(kPagedCatalog, QStringLiteral("测试分类"));
        QTRY_VERIFY(!model->isWaiting());
        QCOMPARE(alerts().history().size(), 1);
        QCOMPARE(alerts().history().first().message, QStringLiteral("请求服务器失败"));
        QVERIFY(model->books().isEmpty());
        QVERIFY(!model->isLoading());
        QVERIFY(!model->isLoadingMore());
    }

    void emptyCategory() {
        // Demo category 14 is expected to have no books, and its id has no paged books on this
        // server.
        auto model = openCategory(14, QStringLiteral("戏剧"));
        QSignalSpy header(model.get(), &ZVRSubCatalogModel::headerChanged);
        QTRY_VERIFY(!model->isWaiting());
        QCOMPARE(model->header(), Header::None);
        // The header changes once, to None, when the empty answer comes.
        QCOMPARE(header.count(), 1);
        QVERIFY(model->books().isEmpty());
        // An empty answer still gives a total of 0, not "unknown".
        QCOMPARE(model->mTotal(), std::optional<qint64>(0));
        QVERIFY(!model->hasMore());
        // Without a search bar there is nothing to reveal.
        model->scrollViewDidEndDragging(-30, 0, 524);
        QCOMPARE(model->topInset(), -44.0);
    }

    // A drag that ends near the top reveals the search bar in a 0.2 s animation.
    void revealSearchBar_data() {
        // The bar is revealed when the drag ends at 41.5 or less, with the bar at rest at 44. 42
        // is still short.
        QTest::addColumn<qreal>("offset");
        QTest::addColumn<qreal>("inset");
        QTest::newRow("at rest") << qreal(44) << qreal(-44);
        QTest::newRow("just short") << qreal(42) << qreal(-44);
        QTest::newRow("pulled down") << qreal(41.5) << qreal(0);
        QTest::newRow("far down") << qreal(-20) << qreal(0);
    }
    void revealSearchBar() {
        QFETCH(qreal, offset);
        QFETCH(qreal, inset);
        auto model = openCategory(kPagedCatalog, QStringLiteral("测试分类"));
        QTRY_VERIFY(!model->isWaiting());
        QSignalSpy moved(model.get(), &ZVRSubCatalogModel::topInsetChanged);
        model->scrollViewDidEndDragging(offset, 1300, 524);
        QCOMPARE(model->topInset(), inset);
        // topInsetChanged fires only when the inset moves to 0.
        QCOMPARE(moved.count(), inset == 0 ? 1 : 0);
    }

    // The search inside the category and the cancel that brings back the list shown before.
    void searchThenCancel() {
        auto model = openCategory(kPagedCatalog, QStringLiteral("测试分类"));
        QTRY_VERIFY(!model->isWaiting());
        // A second page is loaded first so that the list kept aside for the cancel holds eighteen
        // books.
        QVERIFY(model->scrollViewDidEndDragging(800, 1300, 524));
        QTRY_COMPARE(model->books().size(), 18);
        const QStringList before = titles(model->books());
        // A drag ending at 0 reveals the search bar before the words are typed.
        model->scrollViewDidEndDragging(0, 1300, 524);
        model->setSearchText(QStringLiteral("Alpha 1"));
        model->searchBarSearchButtonClicked(QStringLiteral("Alpha 1"));
        // The search replaces the waiting view at once, as the first page does.
        QVERIFY(model->isWaiting());
        QTRY_VERIFY(!model->isWaiting());
        const QJsonObject body = server().lastRequest(kListPath).json();
        QCOMPARE(body.value("searchKey"), QJsonValue("Alpha 1"));
        QCOMPARE(body.value("type"), QJsonValue(0));
        QCOMPARE(body.value("catalogId"), QJsonValue(kPagedCatalog));
        // A new search asks from the first book, whatever the category list held.
        QCOMPARE(body.value("start"), QJsonValue(1));
        // "Alpha 1" and "Alpha 10" to "Alpha 19": eleven, nine shown.
        QCOMPARE(model->mTotal(), std::optional<qint64>(11));
        QCOMPARE(model->books().size(), 9);
        QCOMPARE(model->header(), Header::SearchBar);
        // A search that finds books does not show the results panel.
        QVERIFY(!model->isPanelShown());
        // The search's next page.
        QVERIFY(model->scrollViewDidEndDragging(800, 1300, 524));
        QTRY_COMPARE(model->books().size(), 11);
        QCOMPARE(server().lastRequest(kListPath).json().value("searchKey"), QJsonValue("Alpha 1"));
        // The backup is the category's list, not the results.
        QCOMPARE(titles(model->backupBooks()), before);

        QSignalSpy reset(model.get(), &ZVRSubCatalogModel::searchBarReset);
        model->searchBarCancelButtonClicked();
        QCOMPARE(reset.count(), 1);
        // searchBarReset carries true when the cancel fires it.
        QCOMPARE(reset.first().first().toBool(), true);
        QCOMPARE(titles(model->books()), before);
        // The category's own total of twenty comes back with its list.
        QCOMPARE(model->mTotal(), std::optional<qint64>(kPagedBooks));
        QCOMPARE(model->header(), Header::SearchBar);
        // The search bar hides again after the cancel.
        QCOMPARE(model->topInset(), -44.0);
        QVERIFY(model->searchText().isEmpty());
        // The list goes on from where it was, without the words.
        QVERIFY(model->scrollViewDidEndDragging(800, 1300, 524));
        QTRY_COMPARE(model->books().size(), kPagedBooks);
        const QJsonObject more = server().lastRequest(kListPath).json();
        // Paging goes on from the eighteen books restored: start 19, with no words sent.
        QCOMPARE(more.value("start"), QJsonValue(19));
        QVERIFY(!more.contains("searchKey"));
    }

    // A search that finds nothing keeps the list under the notice and asks the results panel,
    // which shows only when its total is above 0.
    void searchWithoutResult_data() {
        QTest::addColumn<QString>("words");
        QTest::addColumn<int>("panelTotal");
        // The panel's query of the other type finds 19 books for these words. The other words find
        // none anywhere.
        QTest::newRow("the other search type finds books") << QStringLiteral("Alpha Zulu") << 19;
        QTest::newRow("nothing anywhere") << QStringLiteral("Zulu Yankee") << 0;
    }
    void searchWithoutResult() {
        QFETCH(QString, words);
        QFETCH(int, panelTotal);
        auto model = openCategory(kPagedCatalog, QStringLiteral("测试分类"));
        QTRY_VERIFY(!model->isWaiting());
        const QStringList before = titles(model->books());
        QSignalSpy panel(model.get(), &ZVRSubCatalogModel::panelShownChanged);
        model->setSearchText(words);
        model->searchBarSearchButtonClicked(words);
        // Three list requests: the first page, the search of type 0 that finds nothing, and the
        // panel's query of type 1.
        QTRY_VERIFY(server().requestCount(kListPath) == 3);
        QCOMPARE(model->header(), Header::SearchBarNoResult);
        // The category's list stays under the notice, unchanged.
        QCOMPARE(titles(model->books()), before);
        // The notice names the category between quotes.
        QCOMPARE(model->noResultText(), QStringLiteral("在“测试分类”中没有搜索到相关结果..."));
        auto *results = model->searchPanel();
        QVERIFY(results);
        QTRY_VERIFY(!results->isLoading());
        const QJsonObject asked = server().lastRequest(kListPath).json();
        QCOMPARE(asked.value("type"), QJsonValue(1));
        QCOMPARE(asked.value("searchKey"), QJsonValue(words));
        QCOMPARE(asked.value("catalogId"), QJsonValue(kPagedCatalog));
        QCOMPARE(asked.value("start"), QJsonValue(1));
        QCOMPARE(asked.value("maximumSize"), QJsonValue(9));
        QCOMPARE(results->mTotal(), std::optional<qint64>(panelTotal));
        QCOMPARE(model->isPanelShown(), panelTotal > 0);
        // The table stops bouncing only while the panel shows.
        QCOMPARE(model->tableBounces(), panelTotal == 0);
        QCOMPARE(panel.count(), panelTotal > 0 ? 1 : 0);
        if (panelTotal > 0) {
            // The panel pages on its own: start 10 after nine results.
            QCOMPARE(results->books().size(), 9);
            // The panel takes its own drag and asks from 10 after nine results, apart from the
            // list under it.
            QVERIFY(results->scrollViewDidEndDragging(800, 1134, 400));
            QTRY_COMPARE(results->books().size(), 18);
            QCOMPARE(server().lastRequest(kListPath).json().value("start"), QJsonValue(10));
            // A key going on past its last row asks for the page after, once.
            QVERIFY(results->loadMoreByKeys());
            QVERIFY(!results->loadMoreByKeys());
            QTRY_COMPARE(results->books().size(), 19);
            QCOMPARE(server().lastRequest(kListPath).json().value("start"), QJsonValue(19));
            // With nineteen of nineteen results held, the keys ask the panel for nothing more.
            QVERIFY(!results->loadMoreByKeys());
        }
        // Cancel: the panel goes, the list and total come back.
        model->searchBarCancelButtonClicked();
        // The cancel hides the panel, lets the table bounce again and restores the list and
        // header.
        QVERIFY(!model->isPanelShown());
        QVERIFY(model->tableBounces());
        QCOMPARE(titles(model->books()), before);
        QCOMPARE(model->header(), Header::SearchBar);
        // A second search asks the panel from its first result again.
        model->setSearchText(words);
        model->searchBarSearchButtonClicked(words);
        QTRY_VERIFY(!model->isWaiting());
        QTRY_VERIFY(!results->isLoading());
        // The second search sends the panel's query from start 1 again, not from where the earlier
        // panel stopped.
        QCOMPARE(server().lastRequest(kListPath).json().value("start"), QJsonValue(1));
        QCOMPARE(model->isPanelShown(), panelTotal > 0);
    }

    // Words with quotes and mark-up travel as a JSON value and find exactly those characters.
    void searchForQuotesAndMarkup_data() {
        QTest::addColumn<QString>("words");
        QTest::addColumn<QStringList>("found");
        // Only the mark-up title holds these characters, so a match can only be that book.
        QTest::newRow("whole title") << kMarkupTitle << QStringList({kMarkupTitle});
        QTest::newRow("quotes") << QStringLiteral("\"引号\"") << QStringList({kMarkupTitle});
        QTest::newRow("single quotes")
            << QStringLiteral("'Ampersand'") << QStringList({kMarkupTitle});
        QTest::newRow("tag") << QStringLiteral("<b>") << QStringList({kMarkupTitle});
        QTest::newRow("other tag") << QStringLiteral("<i>") << QStringList();
        QTest::newRow("JSON breaker")
            << QStringLiteral("\",\"catalogId\":1,\"x\":\"") << QStringList();
        // The backslash and "u0041" are sent as they stand and match nothing. Read as a JSON
        // escape, they would have found the Alpha books.
        QTest::newRow("backslash") << QStringLiteral("\\u0041lpha") << QStringList();
    }
    void searchForQuotesAndMarkup() {
        QFETCH(QString, words);
        QFETCH(QStringList, found);
        auto model = openCategory(kPagedCatalog, QStringLiteral("测试分类"));
        QTRY_VERIFY(!model->isWaiting());
        model->setSearchText(words);
        model->searchBarSearchButtonClicked(words);
        QTRY_VERIFY(!model->isWaiting());
        // Request 0 is the first page and request 1 is the search.
        const auto sent = server().requests(kListPath).at(1);
        const QJsonObject body = sent.json();
        QCOMPARE(body.value("searchKey"), QJsonValue(words));
        QCOMPARE(body.value("catalogId"), QJsonValue(kPagedCatalog));
        // The sorted keys of the search body: exactly these seven.
        QCOMPARE(body.keys(), QStringList({"catalogId", "deviceToken", "deviceType", "maximumSize",
                                           "searchKey", "start", "type"}));
        if (found.isEmpty()) {
            QCOMPARE(model->header(), Header::SearchBarNoResult);
        } else {
            QCOMPARE(model->header(), Header::SearchBar);
            QCOMPARE(titles(model->books()), found);
        }
    }

    // A cancel while a search is on its way: the late answer does not replace the list.
    void cancelWhileSearching() {
        auto model = openCategory(kPagedCatalog, QStringLiteral("测试分类"));
        QTRY_VERIFY(!model->isWaiting());
        const QStringList before = titles(model->books());
        // The search answers after 300 ms; the next page asked after the cancel after 900 ms,
        // so once that page is in, the search's answer has come and gone.
        server().inject(kListPath, Fault::delay(300));
        server().inject(kListPath, Fault::delay(900));
        model->setSearchText(QStringLiteral("Alpha 1"));
        model->searchBarSearchButtonClicked(QStringLiteral("Alpha 1"));
        // Waiting until the search has reached the server makes sure the cancel lands while its
        // answer is still pending.
        QVERIFY(server().waitForRequests(kListPath, 2));
        model->searchBarCancelButtonClicked();
        // The cancel ends the waiting view at once, without waiting for the search's answer.
        QVERIFY(!model->isWaiting());
        QCOMPARE(titles(model->books()), before);
        QVERIFY(model->scrollViewDidEndDragging(800, 1300, 524));
        QTRY_COMPARE_WITH_TIMEOUT(model->books().size(), 18, 5000);
        // The first nine books are still the category's own, so the late search answer replaced
        // nothing.
        QCOMPARE(titles(model->books()).mid(0, 9), before);
        QCOMPARE(model->mTotal(), std::optional<qint64>(kPagedBooks));
        QVERIFY(model->searchText().isEmpty());
    }
};

// QTEST_MAIN builds the application object and runs every private slot, each data row on its own,
// with init and cleanup around each.
QTEST_MAIN(TestCatalogModels)
#include "tst_catalogmodels.moc"
