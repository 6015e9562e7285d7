// The special-offer page, a topic's book list and the store search without widgets, against the
// loopback web service: the wait for the topics on a clock the test moves, the page's frames as
// laid out from two lists, paging with its failures, and what the search sends and shows.
#include "Logic/Store/ZVRBookListModel.h"
#include "Logic/Store/ZVRSearchModel.h"
#include "Logic/Store/ZVRSpecialModel.h"
#include "Logic/Store/ZVRSubSpecialModel.h"
#include "Platform/Clock.h"
#include "Utils/ZVRURLUtil.h"

#include "../bookstore/StoreFixtures.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

using namespace storetest;
using platform::Clock;
using platform::ManualClock;
using zvrtest::Fault;
using zvrtest::LoopbackServer;
namespace SC = zvrtest::StoreCatalogue;
using Piece = ZVRSpecialModel::Piece;
using Kind = ZVRSpecialModel::Piece::Kind;

// Registers the list type so QFETCH can carry the expected frames of specialLayout.
Q_DECLARE_METATYPE(QList<Piece>)

namespace {

// The three service paths whose requests the tests count and inspect: the book lists, a topic's
// node, and the hot keywords.
const QString kList = QStringLiteral("/SearchService.svc/GetBookList");
const QString kNode = QStringLiteral("/Node/Books");
const QString kKeywords = QStringLiteral("/Search/FrequencyKeywords");

// Builds a topic as the home page leaves it in the shared values. The picture URL, description and
// name are all derived from the id; for example, id 5 gives the name "专题5".
QJsonObject topicRecord(qint64 id) {
    return QJsonObject{{"id", id},
                       {"url", QStringLiteral("http://127.0.0.1:1/t%1.png").arg(id)},
                       {"describe", QStringLiteral("专题 %1").arg(id)},
                       {"name", QStringLiteral("专题%1").arg(id)}};
}

// A list answer of `count` store books (ids of the shop window) with its total.
QJsonObject listReply(int count) {
    // The total equals count, so the reply says every book is in. For example, listReply(4)
    // carries SC::bookId(0) to SC::bookId(3) with total 4.
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(
            QJsonObject{{"bookId", SC::bookId(i)}, {"title", QStringLiteral("书%1").arg(i)}});
    return QJsonObject{{"errorCode", 0}, {"total", count}, {"bookList", list}};
}

// Builds one expected frame of the special-offer page; the frame's fields follow the argument
// order.
Piece piece(Kind kind, int section, int index, qreal x, qreal y, qreal w, qreal h) {
    return Piece{kind, section, index, QRectF(x, y, w, h)};
}
Piece tile(int section, int index, qreal y) {
    // Lays tiles out in three columns at x = 18, 118 and 218 for index % 3 = 0, 1 and 2, each
    // 85×165. The caller gives y because each row has its own.
    return piece(Kind::Tile, section, index, 18 + 100 * (index % 3), y, 85, 165);
}
Piece line(int section, int index, qreal y) {
    // A full-width separator one point high.
    return piece(Kind::Line, section, index, 0, y, 320, 1);
}

// Drops the device fields so that request bodies can be compared on what the request itself asks
// for.
QJsonObject withoutDevice(QJsonObject o) {
    o.remove("deviceType");
    o.remove("deviceToken");
    return o;
}

} // namespace

class TestSpecialSearchLogic : public QObject {
    Q_OBJECT
    StoreWorld m_world;
    // Installed as the current clock, it fires the models' timers only when a test calls advance.
    std::unique_ptr<ManualClock> m_clock;
    LoopbackServer &server() { return *m_world.server; }

    // Clears the shared array first, so it holds exactly count topics, with ids FirstTopicNode,
    // FirstTopicNode + 10, FirstTopicNode + 20 and so on.
    void leaveTopics(int count) {
        auto &left = *ZVRSharedValues::shared().array;
        left.clear();
        for (int i = 0; i < count; ++i)
            left.append(topicRecord(SC::FirstTopicNode + 10 * i).toVariantMap());
    }
    // A search model with a search done and its first page in.
    void searchFor(ZVRSearchModel &model, const QString &text) {
        // Returns once the model no longer reports loading, so the caller sees the first page of
        // results.
        model.search(text);
        QTRY_VERIFY(!model.isLoading());
    }
    // Twenty books that match "潮汐", ids 7001...
    void addTideBooks(int count) {
        // Books get ids 7001 upward, Chinese titles "潮汐 1" upward and English titles "Tides 1"
        // upward, so a search in either language matches all of them. For example, count 12 gives
        // ids 7001 to 7012.
        for (int i = 0; i < count; ++i) {
            zvrtest::ServerBook b;
            b.id = 7001 + i;
            b.title = QStringLiteral("潮汐 %1").arg(i + 1);
            b.englishTitle = QStringLiteral("Tides %1").arg(i + 1);
            server().addBook(b);
        }
    }

private slots:
    // The clock is installed before any model of a test is created, so every timer of that model
    // runs on it.
    void init() {
        QVERIFY(m_world.start());
        m_clock = std::make_unique<ManualClock>();
        Clock::setCurrent(m_clock.get());
    }
    void cleanup() {
        // The clock is uninstalled before it is destroyed, so nothing is left pointing at it as
        // the current clock.
        Clock::setCurrent(nullptr);
        m_clock.reset();
        m_world.stop();
    }

    // ---- The special-offer page ----

    // Nothing is asked until the home page left a topic; then one poll starts the chain.
    void specialWaitsForTheTopics() {
        ZVRSpecialModel model;
        model.start();
        // Six full intervals with an empty shared array keep the model polling without sending a
        // single list request.
        QVERIFY(model.isPolling());
        for (int i = 0; i < 6; ++i)
            m_clock->advance(ZVRSpecialModel::kPollMs);
        QVERIFY(model.isPolling());
        QCOMPARE(server().requestCount(kList), 0);
        leaveTopics(3);
        // The poll fires only after a full interval: kPollMs − 1 is not enough, and one more
        // millisecond starts the chain.
        m_clock->advance(ZVRSpecialModel::kPollMs - 1);
        QCOMPARE(server().requestCount(kList), 0);
        m_clock->advance(1);
        QVERIFY(!model.isPolling());
        QCOMPARE(model.m(), 1);
        // The same list object as the shared values'.
        QCOMPARE(model.booksArray1().get(), ZVRSharedValues::shared().array.get());
        // The chain sends two list requests, type 2 for the special-price list and then type 4 for
        // the free list, each from start 1 for nine books.
        QTRY_COMPARE(server().requestCount(kList), 2);
        QCOMPARE(withoutDevice(server().requests(kList).at(0).json()),
                 (QJsonObject{{"type", 2}, {"start", 1}, {"maximumSize", 9}}));
        QCOMPARE(withoutDevice(server().requests(kList).at(1).json()),
                 (QJsonObject{{"type", 4}, {"start", 1}, {"maximumSize", 9}}));
        QTRY_VERIFY(model.contentHeight() > 0);
        QCOMPARE(model.array().size(), 3);
        // The topics are indexed from 0, so topic(2) is the third one, with sid FirstTopicNode +
        // 20. An index past the end gives null.
        QCOMPARE(model.topic(2)->sid, SC::FirstTopicNode + 20);
        QCOMPARE(model.topic(2)->name, QStringLiteral("专题%1").arg(SC::FirstTopicNode + 20));
        QVERIFY(!model.topic(3));
        // Nothing more is asked later.
        m_clock->advance(5000);
        // Any late timer or request would arrive during this wait; the count stays at two.
        QTest::qWait(50);
        QCOMPARE(server().requestCount(kList), 2);
    }

    // No topic for long: the wait ends with the notice; the screen going ends it too.
    void specialGivesUpAndEndsWithTheScreen() {
        {
            ZVRSpecialModel model;
            QSignalSpy gaveUp(&model, &ZVRSpecialModel::waitGaveUp);
            model.start();
            // Just before the give-up time, the model is still polling and has emitted nothing.
            m_clock->advance(ZVRSpecialModel::kGiveUpMs - ZVRSpecialModel::kPollMs);
            QVERIFY(model.isPolling());
            QCOMPARE(gaveUp.count(), 0);
            // This final interval brings the total to kGiveUpMs, which stops polling, emits
            // waitGaveUp once and leaves no timer pending.
            m_clock->advance(ZVRSpecialModel::kPollMs);
            QVERIFY(!model.isPolling());
            QVERIFY(model.gaveUp());
            QCOMPARE(gaveUp.count(), 1);
            QCOMPARE(m_clock->pendingTimers(), 0);
            // Topics that arrive after the give-up are no longer picked up.
            leaveTopics(2);
            m_clock->advance(ZVRSpecialModel::kGiveUpMs);
            QCOMPARE(server().requestCount(kList), 0);
        }
        {
            // Destroying a model while it waits removes its single pending timer.
            auto model = std::make_unique<ZVRSpecialModel>();
            model->start();
            QCOMPARE(m_clock->pendingTimers(), 1);
            model.reset();
            QCOMPARE(m_clock->pendingTimers(), 0);
        }
    }

    // The page's frames from a special-price list, the topics and a free list.
    void specialLayout_data() {
        QTest::addColumn<int>("special");
        QTest::addColumn<int>("topics");
        QTest::addColumn<int>("free");
        QTest::addColumn<QList<Piece>>("pieces");
        QTest::addColumn<qreal>("contentHeight");

        // Special section: the strip is at 0, height 30. Tile rows are at 25 and 200, overlapping
        // the strip by 5 and 175 apart. Separators follow each row at 203 and 381, 178 apart, and
        // the "all" button sits 5 below the last one, at 386. The topic strip starts 10 below that
        // button, at 426, with a separator 5 above it at 421. Its index column holds 20 + 170 per
        // topic (360 for two), and the topics sit inside it at y 0, x 20 and 190.
        QList<Piece> four{piece(Kind::SectionStrip, 1, 0, 0, 0, 320, 30),
                          tile(1, 0, 25),
                          tile(1, 1, 25),
                          tile(1, 2, 25),
                          tile(1, 3, 200),
                          line(1, 0, 203),
                          line(1, 1, 381),
                          piece(Kind::AllButton, 1, 0, 110, 386, 100, 30),
                          line(0, 0, 421),
                          piece(Kind::TopicStrip, 0, 360, 0, 426, 320, 90),
                          piece(Kind::Topic, 0, 0, 20, 0, 150, 90),
                          piece(Kind::Topic, 0, 1, 190, 0, 150, 90),
                          line(0, 1, 521),
                          piece(Kind::SectionStrip, 2, 0, 0, 521, 320, 35)};
        // The five free tiles fill a row at 556, right under the free strip at 521, and a second
        // row at 731.
        for (int i = 0; i < 5; ++i)
            four << tile(2, i, i < 3 ? 556 : 731);
        four << line(2, 0, 734) << line(2, 1, 912)
             << piece(Kind::AllButton, 2, 0, 110, 917, 100, 30);
        // The content height is the last "all" button's top plus 80: 917 + 80 = 997.
        QTest::newRow("four special, two topics, five free") << 4 << 2 << 5 << four << qreal(997);

        // With no special list, the special section is left out entirely: the topic strip starts
        // at 0, its separator lands at −5, and an empty free section still shows its strip and
        // "all" button. The height is 100 + 80 = 180.
        const QList<Piece> none{line(0, 0, -5),
                                piece(Kind::TopicStrip, 0, 190, 0, 0, 320, 90),
                                piece(Kind::Topic, 0, 0, 20, 0, 150, 90),
                                line(0, 1, 95),
                                piece(Kind::SectionStrip, 2, 0, 0, 95, 320, 35),
                                piece(Kind::AllButton, 2, 0, 110, 100, 100, 30)};
        QTest::newRow("no special, one topic, no free") << 0 << 1 << 0 << none << qreal(180);

        QList<Piece> nine{piece(Kind::SectionStrip, 1, 0, 0, 0, 320, 30)};
        // Nine special tiles make three rows at 25, 200 and 375, followed by three separators 178
        // apart.
        for (int i = 0; i < 9; ++i)
            nine << tile(1, i, 25 + 175 * (i / 3));
        nine << line(1, 0, 203) << line(1, 1, 381) << line(1, 2, 559)
             << piece(Kind::AllButton, 1, 0, 110, 564, 100, 30) << line(0, 0, 599)
             << piece(Kind::TopicStrip, 0, 530, 0, 604, 320, 90);
        // Three topics at x 20, 190 and 360, with strip index 20 + 170 × 3 = 530.
        for (int i = 0; i < 3; ++i)
            nine << piece(Kind::Topic, 0, i, 170 * i + 20, 0, 150, 90);
        // A single free tile still gets its separator 178 below the row, at 912, and the button at
        // 917, so the height is again 997.
        nine << line(0, 1, 699) << piece(Kind::SectionStrip, 2, 0, 0, 699, 320, 35)
             << tile(2, 0, 734) << line(2, 0, 912)
             << piece(Kind::AllButton, 2, 0, 110, 917, 100, 30);
        QTest::newRow("nine special, three topics, one free") << 9 << 3 << 1 << nine << qreal(997);
    }
    void specialLayout() {
        QFETCH(int, special);
        QFETCH(int, topics);
        QFETCH(int, free);
        QFETCH(QList<Piece>, pieces);
        QFETCH(qreal, contentHeight);
        // The loopback server returns the injected replies in this order: the first answers the
        // special-price list and the second the free list.
        server().inject(kList, Fault::replyWith(listReply(special)));
        server().inject(kList, Fault::replyWith(listReply(free)));
        leaveTopics(topics);
        ZVRSpecialModel model;
        QSignalSpy added(&model, &ZVRSpecialModel::piecesAdded);
        model.start();
        m_clock->advance(ZVRSpecialModel::kPollMs);
        // Pieces arrive in two batches, one per list reply.
        QTRY_COMPARE(added.count(), 2);
        // The free section comes in the second batch, from its title strip on.
        int freeFrom = 0;
        // Finds the index of the free section's strip in the expected list; that is where the
        // second batch must begin.
        while (freeFrom < pieces.size() && !(pieces.at(freeFrom).kind == Kind::SectionStrip &&
                                             pieces.at(freeFrom).section == 2))
            ++freeFrom;
        QCOMPARE(added.at(0).at(0).toInt(), 0);
        QCOMPARE(added.at(1).at(0).toInt(), freeFrom);
        // Compares only the overlapping part first, so the first differing frame is reported with
        // its values. A length mismatch is then caught by the size check after the loop.
        for (int k = 0; k < qMin(pieces.size(), model.pieces().size()); ++k) {
            const Piece &got = model.pieces().at(k), &want = pieces.at(k);
            QVERIFY2(got == want, qPrintable(QStringLiteral("piece %1: kind %2 section %3 index %4 "
                                                            "at (%5, %6, %7, %8)")
                                                 .arg(k)
                                                 .arg(int(got.kind))
                                                 .arg(got.section)
                                                 .arg(got.index)
                                                 .arg(got.frame.x())
                                                 .arg(got.frame.y())
                                                 .arg(got.frame.width())
                                                 .arg(got.frame.height())));
        }
        QCOMPARE(model.pieces().size(), pieces.size());
        QCOMPARE(model.contentHeight(), contentHeight);
        QCOMPARE(model.booksArray().size(), special);
        QCOMPARE(model.booksArray2().size(), free);
    }

    // A failed special-price list ends the chain; a failed free list leaves its section out.
    void specialFailures_data() {
        QTest::addColumn<bool>("firstFails");
        QTest::newRow("special-price list") << true;
        QTest::newRow("free list") << false;
    }
    void specialFailures() {
        QFETCH(bool, firstFails);
        if (firstFails) {
            // Error code 5 shows up as the alert "未知服务器错误". In the second row, the special-price
            // list succeeds and only the free list fails.
            server().inject(kList, Fault::errorCode(5));
        } else {
            server().inject(kList, Fault::replyWith(listReply(2)));
            server().inject(kList, Fault::errorCode(5));
        }
        leaveTopics(2);
        ZVRSpecialModel model;
        QSignalSpy loading(&model, &ZVRSpecialModel::loadingChanged);
        model.start();
        m_clock->advance(ZVRSpecialModel::kPollMs);
        QTRY_COMPARE(alerts().history().size(), 1);
        QCOMPARE(alerts().history().first().message, QStringLiteral("未知服务器错误"));
        QVERIFY(!model.isLoading());
        QCOMPARE(loading.last().at(0).toBool(), false);
        QTest::qWait(50);
        // A failed special-price list stops the chain after one request. A failed free list still
        // leaves the special section laid out, but the content height stays 0.
        QCOMPARE(server().requestCount(kList), firstFails ? 1 : 2);
        QCOMPARE(model.contentHeight(), qreal(0));
        for (const Piece &p : model.pieces())
            QVERIFY(p.section != 2);
        QCOMPARE(model.pieces().isEmpty(), firstFails);

        // Shown again, the page asks what failed again and is finished.
        QSignalSpy waiting(&model, &ZVRSpecialModel::waitingForTopics);
        // Reloading asks only for what failed. After a failed special-price list, the model goes
        // back through the topic wait, shown by waitingForTopics, and asks both lists again. After
        // a failed free list, it asks the type-4 list alone. Either way, the third request is of
        // type 4.
        QVERIFY(model.reloadIfIncomplete());
        QCOMPARE(waiting.count(), firstFails ? 1 : 0);
        QTRY_VERIFY(model.contentHeight() > 0);
        QCOMPARE(server().requestCount(kList), 3);
        QCOMPARE(withoutDevice(server().lastRequest(kList).json()).value("type"), QJsonValue(4));
        QCOMPARE(model.array().size(), 2);
        // Once everything is in, reloading has nothing to do and returns false.
        QVERIFY(!model.reloadIfIncomplete());
    }

    // A wait that gave up starts over when the screen shows again, and asks for the home page.
    void specialWaitStartsOverWhenShownAgain() {
        ZVRSpecialModel model;
        QSignalSpy waiting(&model, &ZVRSpecialModel::waitingForTopics);
        model.start();
        // While the model is still waiting, there is nothing to reload.
        QVERIFY(!model.reloadIfIncomplete()); // still waiting
        m_clock->advance(ZVRSpecialModel::kGiveUpMs);
        QVERIFY(model.gaveUp());
        // After a give-up, reloading clears the give-up flag, emits waitingForTopics once and
        // polls again. A single interval with topics present then yields the usual two list
        // requests.
        QVERIFY(model.reloadIfIncomplete());
        QCOMPARE(waiting.count(), 1);
        QVERIFY(!model.gaveUp());
        QVERIFY(model.isPolling());
        leaveTopics(2);
        m_clock->advance(ZVRSpecialModel::kPollMs);
        QTRY_VERIFY(model.contentHeight() > 0);
        QCOMPARE(server().requestCount(kList), 2);
    }

    // ---- A topic's books ----

    // Ten at a time from the node: 25 books are asked from 1, 11 and 21, then nothing more.
    void topicPaging() {
        QList<qint64> ids;
        for (int i = 0; i < 25; ++i)
            ids.append(SC::bookId(i));
        server().setNode(900, ids);
        ZVRSubSpecialModel model;
        model.setSid(900);
        model.initDataAndView();
        // The first page is marked as loading as soon as initDataAndView returns.
        QVERIFY(model.isLoadingFirstPage());
        QTRY_VERIFY(!model.isLoadingFirstPage());
        QCOMPARE(model.booksArray().size(), 10);
        QCOMPARE(withoutDevice(server().lastRequest(kNode).json()),
                 (QJsonObject{{"id", 900}, {"start", 1}, {"rows", 10}}));
        // Not past the end: nothing.
        QVERIFY(!model.scrollViewDidEndDragging(600, 1200, 524));
        for (int start : {11, 21}) {
            const int held = int(model.booksArray().size());
            // With 10 books held, the call passes 700 and 1200, and 700 + 524 = 1224 goes past
            // 1200, so the next page is asked for, starting at held + 1 (11, then 21).
            QVERIFY(model.scrollViewDidEndDragging(held * 120 - 500, held * 120, 524));
            // A second drag while the page is on its way asks nothing.
            QVERIFY(!model.scrollViewDidEndDragging(held * 120, held * 120, 524));
            QTRY_VERIFY(!model.isLoadingMore());
            QCOMPARE(server().lastRequest(kNode).json().value("start"), QJsonValue(start));
            QCOMPARE(server().lastRequest(kNode).json().value("rows"), QJsonValue(10));
        }
        QCOMPARE(model.booksArray().size(), 25);
        // With 25 of 25 books in, no further request is made, however far the user drags.
        QVERIFY(!model.hasMore());
        QVERIFY(!model.scrollViewDidEndDragging(99999, 100, 524));
        QCOMPARE(server().requestCount(kNode), 3);
    }

    void topicWithoutTotalOffersNoMore() {
        QJsonArray books;
        for (int i = 0; i < 10; ++i)
            books.append(QJsonObject{{"bookId", SC::bookId(i)}});
        // The reply carries a full page of ten books but no total.
        server().inject(kNode, Fault::replyWith(QJsonObject{{"errorCode", 0}, {"books", books}}));
        ZVRSubSpecialModel model;
        model.setSid(SC::FirstTopicNode);
        model.initDataAndView();
        QTRY_COMPARE(model.booksArray().size(), 10);
        // Without a total, the model offers no further page, even after a full first page.
        QVERIFY(!model.mTotal());
        QVERIFY(!model.hasMore());
        QVERIFY(!model.scrollViewDidEndDragging(99999, 100, 524));
    }

    // A next page that fails keeps the books, ends the loading, and a later drag asks again.
    void topicFailedPageThenRetry() {
        QList<qint64> ids;
        for (int i = 0; i < 15; ++i)
            ids.append(SC::bookId(i));
        server().setNode(901, ids);
        ZVRSubSpecialModel model;
        model.setSid(901);
        model.initDataAndView();
        QTRY_COMPARE(model.booksArray().size(), 10);
        // Drops the connection for the next page request.
        server().inject(kNode, Fault::dropConnection(), 2);
        QVERIFY(model.scrollViewDidEndDragging(1000, 1200, 524));
        QTRY_VERIFY(!model.isLoadingMore());
        QCOMPARE(alerts().history().size(), 1);
        // A dropped connection shows up as the alert "请求服务器失败".
        QCOMPARE(alerts().history().first().message, QStringLiteral("请求服务器失败"));
        QCOMPARE(model.booksArray().size(), 10);
        // The failed page leaves the ten books in place and still offers more. The next drag asks
        // again from start 11 and brings all 15 books.
        QVERIFY(model.hasMore());
        QVERIFY(model.scrollViewDidEndDragging(1000, 1200, 524));
        QTRY_COMPARE(model.booksArray().size(), 15);
        QCOMPARE(server().lastRequest(kNode).json().value("start"), QJsonValue(11));
    }

    void topicInsetFollowsTheOffset_data() {
        QTest::addColumn<qreal>("offset");
        QTest::addColumn<qreal>("current");
        QTest::addColumn<qreal>("inset");
        // A negative offset keeps the current inset. Offsets from 0 to 25 give the negated offset,
        // and anything beyond 25 stays at −25; for example, 400 gives −25 whatever the current
        // inset is.
        QTest::newRow("pulled down keeps it") << qreal(-30) << qreal(-12) << qreal(-12);
        QTest::newRow("top") << qreal(0) << qreal(-12) << qreal(0);
        QTest::newRow("ten") << qreal(10) << qreal(0) << qreal(-10);
        QTest::newRow("twenty-five") << qreal(25) << qreal(0) << qreal(-25);
        QTest::newRow("beyond") << qreal(400) << qreal(-3) << qreal(-25);
    }
    void topicInsetFollowsTheOffset() {
        QFETCH(qreal, offset);
        QFETCH(qreal, current);
        QFETCH(qreal, inset);
        // Adding 0.0 turns a negative zero into positive zero before the comparison.
        QCOMPARE(ZVRSubSpecialModel::topInsetForOffset(offset, current) + 0.0, inset);
    }

    // ---- Store search ----

    void searchStartsWithTheHotKeywords() {
        server().setKeywords({QStringLiteral("小王子"), QStringLiteral("<b>Austen</b>")});
        ZVRSearchModel model;
        model.start();
        // start switches the model to keyword mode and asks for the hot keywords with an empty
        // body, apart from the device fields.
        QCOMPARE(model.n(), ZVRSearchModel::kKeywords);
        QTRY_VERIFY(!model.isLoading());
        QCOMPARE(withoutDevice(server().lastRequest(kKeywords).json()), QJsonObject());
        // The keywords are kept exactly as served, mark-up included.
        QCOMPARE(model.keywordsArray(),
                 (QStringList{QStringLiteral("小王子"), QStringLiteral("<b>Austen</b>")}));
        QCOMPARE(model.rowCount(), 2);
        QVERIFY(!model.showsNoResult());
    }

    // Twenty matches: 9, then 18 and 20 as the user drags past the end.
    void searchPages() {
        addTideBooks(20);
        ZVRSearchModel model;
        model.start();
        QTRY_VERIFY(!model.isLoading());
        searchFor(model, QStringLiteral("潮汐"));
        // A search moves the model to results mode, clears the keywords and asks for type 0 from
        // start 1 with nine books and the typed text.
        QCOMPARE(model.n(), ZVRSearchModel::kResults);
        QCOMPARE(
            withoutDevice(server().lastRequest(kList).json()),
            (QJsonObject{{"type", 0}, {"start", 1}, {"maximumSize", 9}, {"searchKey", "潮汐"}}));
        QCOMPARE(model.booksArray().size(), 9);
        QCOMPARE(model.rowCount(), 9);
        QVERIFY(model.keywordsArray().isEmpty());
        QVERIFY(model.hasMore());
        for (int expected : {18, 20}) {
            const int held = int(model.booksArray().size());
            // With 9 books held, 580 + 440 = 1020 stays short of the 1120 passed, so nothing
            // loads. At 1080, 1080 + 440 goes past 1120 and the next page is asked for from held +
            // 1, first 10, then 19.
            QVERIFY(!model.scrollViewDidEndDragging(held * 120 - 500, held * 120 + 40, 440));
            QVERIFY(model.scrollViewDidEndDragging(held * 120, held * 120 + 40, 440));
            QVERIFY(model.isLoadingMore());
            // A second drag while the page is loading asks for nothing.
            QVERIFY(!model.scrollViewDidEndDragging(held * 120, held * 120 + 40, 440));
            QTRY_VERIFY(!model.isLoadingMore());
            QCOMPARE(model.booksArray().size(), expected);
            QCOMPARE(server().lastRequest(kList).json().value("start"), QJsonValue(held + 1));
        }
        QVERIFY(!model.hasMore());
        QVERIFY(!model.scrollViewDidEndDragging(99999, 100, 440));
        // Books are indexed from 0, so index 19 is the twentieth and last book.
        QCOMPARE(model.bookAt(19)->bookChineseTitle, QStringLiteral("潮汐 20"));
    }

    void searchWithoutMatch() {
        server().setKeywords({QStringLiteral("小王子")});
        ZVRSearchModel model;
        model.start();
        QTRY_VERIFY(!model.isLoading());
        QVERIFY(!model.showsNoResult());
        // noResultChanged fires once when the notice appears, and once more when cancel takes it
        // away.
        QSignalSpy noResult(&model, &ZVRSearchModel::noResultChanged);
        searchFor(model, QStringLiteral("没有这样的书"));
        QVERIFY(model.showsNoResult());
        QCOMPARE(noResult.count(), 1);
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(!model.hasMore());
        // Cancel goes back to the keywords without the notice, also once they are in.
        model.cancel();
        QVERIFY(!model.showsNoResult());
        QCOMPARE(noResult.count(), 2);
        QTRY_VERIFY(!model.isLoading());
        QVERIFY(!model.showsNoResult());
        // After cancel, the single hot keyword is back as the only row.
        QCOMPARE(model.rowCount(), 1);
        // A search that finds something takes the notice away.
        searchFor(model, QStringLiteral("书城"));
        QVERIFY(!model.showsNoResult());
        // The loopback store holds more than nine books matching "书城", so a single page of nine
        // rows shows.
        QCOMPARE(model.rowCount(), 9);
    }

    // The typed text goes as the JSON value, exactly as typed, and finds exactly those characters.
    void searchTextIsSentAsItIs_data() {
        QTest::addColumn<QString>("text");
        // The rows hold JSON quotes and braces, HTML mark-up with an entity, characters outside
        // the basic plane, and a backslash with a newline.
        QTest::newRow("quotes") << QStringLiteral("\"书\", 'x'}");
        QTest::newRow("mark-up") << QStringLiteral("<script>alert(1)</script>&amp;");
        QTest::newRow("outside the basic plane") << QStringLiteral("𝄞乐谱😀");
        QTest::newRow("back slash and new line") << QStringLiteral("a\\b\nc");
    }
    void searchTextIsSentAsItIs() {
        QFETCH(QString, text);
        zvrtest::ServerBook b;
        b.id = 7500;
        // The book's title wraps the typed text, so only an exact match of those characters finds
        // it.
        b.title = QStringLiteral("前") + text + QStringLiteral("后");
        server().addBook(b);
        ZVRSearchModel model;
        model.start();
        QTRY_VERIFY(!model.isLoading());
        searchFor(model, text);
        const QJsonObject sent = server().lastRequest(kList).json();
        QCOMPARE(sent.value("searchKey").toString(), text);
        // QJsonObject returns its keys in sorted order, so this checks that nothing beyond these
        // four fields is sent.
        QCOMPARE(withoutDevice(sent).keys(),
                 (QStringList{"maximumSize", "searchKey", "start", "type"}));
        QCOMPARE(model.booksArray().size(), 1);
        QCOMPARE(model.bookAt(0)->bookServerId, qint64(7500));
        QCOMPARE(model.bookAt(0)->bookChineseTitle, b.title);
    }

    // A hot keyword opens the book list of kind 5, which asks for exactly that keyword.
    void keywordListAsksForTheKeywordAsItIs() {
        // The keyword mixes quotes, mark-up, an ampersand and a character outside the basic plane.
        // It must reach the server unchanged and match exactly the one book whose title contains
        // it.
        const QString keyword = QStringLiteral("\"<b>书</b>' & 𝄞");
        zvrtest::ServerBook b;
        b.id = 7600;
        b.title = QStringLiteral("标题") + keyword;
        server().addBook(b);
        ZVRBookListModel list;
        list.setN(5);
        list.setSearchwords(keyword);
        list.start();
        QTRY_VERIFY(!list.isLoadingFirstPage());
        QCOMPARE(server().lastRequest(kList).json().value("searchKey").toString(), keyword);
        QCOMPARE(list.booksArray().size(), 1);
        QCOMPARE(list.booksArray().first()->bookChineseTitle, b.title);
    }

    // A next page that fails ends the loading; a later drag asks again.
    void searchFailedPageThenRetry() {
        // Twelve books match "Tides": a first page of nine and a second page of three.
        addTideBooks(12);
        ZVRSearchModel model;
        model.start();
        QTRY_VERIFY(!model.isLoading());
        searchFor(model, QStringLiteral("Tides"));
        QCOMPARE(model.booksArray().size(), 9);
        server().inject(kList, Fault::errorCode(5));
        // 2000 + 440 goes past 1120, so the call asks for the page that the injected error code
        // fails.
        QVERIFY(model.scrollViewDidEndDragging(2000, 1120, 440));
        QTRY_VERIFY(!model.isLoadingMore());
        QCOMPARE(alerts().history().size(), 1);
        QCOMPARE(alerts().history().first().message, QStringLiteral("未知服务器错误"));
        QCOMPARE(model.booksArray().size(), 9);
        QVERIFY(!model.showsNoResult());
        QVERIFY(model.scrollViewDidEndDragging(2000, 1120, 440));
        QTRY_COMPARE(model.booksArray().size(), 12);
        // The retry asks again from start 10 and brings the three remaining books.
        QCOMPARE(server().lastRequest(kList).json().value("start"), QJsonValue(10));
    }

    void searchFirstPageFails() {
        ZVRSearchModel model;
        model.start();
        QTRY_VERIFY(!model.isLoading());
        // Drops the connection for the first page of the search.
        server().inject(kList, Fault::dropConnection(), 2);
        searchFor(model, QStringLiteral("书城"));
        QCOMPARE(alerts().history().size(), 1);
        QCOMPARE(alerts().history().first().message, QStringLiteral("请求服务器失败"));
        // A failed first page shows only the alert: no no-result notice, no loading left running
        // and no rows.
        QVERIFY(!model.showsNoResult());
        QVERIFY(!model.isLoadingMore());
        QCOMPARE(model.rowCount(), 0);
    }

    // Hot keywords that never came are asked again when the screen shows again, and only then.
    void keywordsFailedThenAskedAgain() {
        server().setKeywords({QStringLiteral("小王子")});
        server().inject(kKeywords, Fault::dropConnection(), 2);
        ZVRSearchModel model;
        model.start();
        QTRY_VERIFY(!model.isLoading());
        QCOMPARE(alerts().history().size(), 1);
        QCOMPARE(alerts().history().first().message, QStringLiteral("请求服务器失败"));
        QCOMPARE(model.rowCount(), 0);
        server().clearFaults();
        // Reloading returns true only when it sends a request. It returns false while a request is
        // already on its way, once the keywords are in, and while results are on screen.
        QVERIFY(model.reloadKeywordsIfMissing());
        QVERIFY(!model.reloadKeywordsIfMissing()); // one on its way
        QTRY_VERIFY(!model.isLoading());
        QCOMPARE(model.rowCount(), 1);
        QVERIFY(!model.reloadKeywordsIfMissing());
        // Results on screen are no missing keywords either.
        searchFor(model, QStringLiteral("书城"));
        QVERIFY(!model.reloadKeywordsIfMissing());
    }

    // Cancel after a search: the hot keywords are asked again and show again.
    void cancelShowsTheKeywordsAgain() {
        server().setKeywords({QStringLiteral("小王子"), QStringLiteral("Hemingway"),
                              QStringLiteral("双语"), QStringLiteral("Austen")});
        ZVRSearchModel model;
        model.start();
        QTRY_VERIFY(!model.isLoading());
        searchFor(model, QStringLiteral("书城"));
        // Results on screen leave the keyword list empty.
        QCOMPARE(model.keywordsArray().size(), 0);
        model.cancel();
        QCOMPARE(model.n(), ZVRSearchModel::kKeywords);
        // cancel switches back to keyword mode at once and marks loading until the keywords
        // arrive.
        QVERIFY(model.isLoadingMore());
        QTRY_VERIFY(!model.isLoading());
        QCOMPARE(server().requestCount(kKeywords), 2);
        // The request record of the screen goes along, with the next start.
        QCOMPARE(server().lastRequest(kKeywords).json().value("start"), QJsonValue(10));
        QCOMPARE(model.rowCount(), 4);
        QCOMPARE(model.keywordAt(0), QStringLiteral("小王子"));
        QVERIFY(!model.isLoadingMore());
        // A drag in keyword mode loads nothing.
        QVERIFY(!model.scrollViewDidEndDragging(99999, 100, 440));
    }

    // With no web service configured the search asks nothing, whatever the reader does: the
    // table stays on the hot keywords' header, and neither an alert nor the no-result notice
    // speaks (the page says why, in the start's words).
    void searchWithoutAWebService_data() {
        QTest::addColumn<QString>("action");
        // Each row performs one reader action after start, or nothing for "open". Every row must
        // end the same way: keyword mode, no rows, no loading, no alert, no notice and no request.
        for (const char *action : {"open", "search", "cancel", "shown again", "drag"})
            QTest::newRow(action) << QString::fromLatin1(action);
    }
    void searchWithoutAWebService() {
        QFETCH(QString, action);
        // An empty host override leaves the search with no web service at all.
        ZVRURLUtil::setHostOverride(QString()); // the configuration names none either
        QVERIFY(ZVRSearchModel::noWebService());
        ZVRSearchModel model;
        model.start();
        if (action == QLatin1String("search")) {
            model.search(QStringLiteral("小王子"));
        } else if (action == QLatin1String("cancel")) {
            model.search(QStringLiteral("小王子"));
            model.cancel();
        } else if (action == QLatin1String("shown again")) {
            QVERIFY(!model.reloadKeywordsIfMissing());
        } else if (action == QLatin1String("drag")) {
            QVERIFY(!model.scrollViewDidEndDragging(99999, 100, 440));
        }
        QVERIFY(!model.isLoading());
        QVERIFY(!model.isLoadingMore());
        QCOMPARE(model.n(), ZVRSearchModel::kKeywords);
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(!model.showsNoResult());
        QCOMPARE(alerts().history().size(), 0);
        QCOMPARE(server().requestCount(kKeywords) + server().requestCount(kList), 0);
    }

    // The special-offer page waits for topics that cannot come only one poll.
    void specialWithoutAWebServiceGivesUpAtOnce() {
        // With no host there is nothing to wait for: a single poll gives up, and no list is
        // requested.
        ZVRURLUtil::setHostOverride(QString());
        ZVRSpecialModel model;
        QSignalSpy gaveUp(&model, &ZVRSpecialModel::waitGaveUp);
        model.start();
        m_clock->advance(ZVRSpecialModel::kPollMs);
        QVERIFY(model.gaveUp());
        QCOMPARE(gaveUp.count(), 1);
        QVERIFY(!model.isPolling());
        QCOMPARE(server().requestCount(kList), 0);
    }

    void keyboardMovesTheBarAndTheTable() {
        // The search bar sits at y 44 when the keyboard is hidden and at 0 when it is shown.
        QCOMPARE(ZVRSearchModel::searchBarFrame(false), QRectF(0, 44, 320, 40));
        QCOMPARE(ZVRSearchModel::searchBarFrame(true), QRectF(0, 0, 320, 40));
        // The table starts below the 40-point bar, at 44 + 40 = 84, and ends 49 above the bottom:
        // 568 − 84 − 49 = 435. With the bar at 0, the table starts at 40: 568 − 40 − 49 = 479. On
        // a 480 screen with no bottom inset: 480 − 84 = 396.
        QCOMPARE(ZVRSearchModel::tableFrame(false, 568, 49), QRectF(0, 84, 320, 435));
        QCOMPARE(ZVRSearchModel::tableFrame(true, 568, 49), QRectF(0, 40, 320, 479));
        QCOMPARE(ZVRSearchModel::tableFrame(false, 480, 0), QRectF(0, 84, 320, 396));
    }
};

QTEST_MAIN(TestSpecialSearchLogic)
#include "tst_specialsearchlogic.moc"
