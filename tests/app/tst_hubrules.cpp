// The navigation hub's rules without widgets: the store tab a swipe selects, how a request
// for the bookshelf goes back to it and the first start's defaults.

#include "Logic/Hub/ZVRHubRules.h"
#include "Platform/UserDefaults.h"

#include "support/TestEnvironment.h"

#include <QTest>

// Data-driven QtTest cases that call the static ZVRHubRules functions and compare their results;
// only writeFirstRunDefaults touches state, through the UserDefaults singleton inside a
// TestEnvironment.
class TestHubRules : public QObject {
    Q_OBJECT

private slots:
    // Rows for network statuses 1 and 2 are identical, so the network only changes the answer when
    // it is 0; the suffix keeps each row name unique, which QTest requires.
    void swipeTarget_data() {
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("direction");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("network");
        QTest::addColumn<int>("target");
        // Directions come from ZVRHubRules' own constants, so the rows follow its values; the 4
        // and 0 used further down are values that are neither of them.
        const int L = ZVRHubRules::kSwipeLeft;
        const int R = ZVRHubRules::kSwipeRight;
        for (int network : {1, 2}) {
            const QByteArray n = network == 1 ? " (mobile data)" : " (Wi-Fi)";
            QTest::newRow("left 0" + n) << 0 << L << false << network << 1;
            QTest::newRow("left 1 signed in" + n) << 1 << L << true << network << 2;
            QTest::newRow("left 1 signed out" + n) << 1 << L << false << network << 0;
            QTest::newRow("left 2" + n) << 2 << L << true << network << 0;
            // Left from tab 3 yields 4, the one index isBookshelfIndex accepts below, whatever the
            // sign-in flag.
            QTest::newRow("left 3 reaches the bookshelf" + n) << 3 << L << false << network << 4;
            // Sign-in matters only for left from 1 (2 or 0) and right from 0 (2 or 1): signed out,
            // tab 2 is never a target.
            QTest::newRow("right 0 signed in" + n) << 0 << R << true << network << 2;
            QTest::newRow("right 0 signed out" + n) << 0 << R << false << network << 1;
            QTest::newRow("right 1" + n) << 1 << R << true << network << 0;
            QTest::newRow("right 2" + n) << 2 << R << true << network << 1;
            QTest::newRow("right 3 signed in" + n) << 3 << R << true << network << 2;
            // The table's "others − 1" holds for tab 3 whether signed in or not.
            QTest::newRow("right 3 signed out" + n) << 3 << R << false << network << 2;
            QTest::newRow("left 3 signed in reaches the bookshelf" + n)
                << 3 << L << true << network << 4;
            QTest::newRow("left 2 signed out" + n) << 2 << L << false << network << 0;
            QTest::newRow("right 2 signed out" + n) << 2 << R << false << network << 1;
            QTest::newRow("right 1 signed out" + n) << 1 << R << false << network << 0;
            // A direction other than left or right yields tab 0, shown here from tab 1 and from
            // tab 3.
            QTest::newRow("up" + n) << 1 << 4 << true << network << 0;
            QTest::newRow("no direction" + n) << 3 << 0 << true << network << 0;
        }
        // Without a network every swipe selects the home tab.
        for (int selected : {0, 1, 2, 3})
            for (int direction : {L, R})
                for (bool signedIn : {false, true})
                    QTest::addRow("offline %d %s %s", selected, direction == L ? "left" : "right",
                                  signedIn ? "signed in" : "signed out")
                        << selected << direction << signedIn << 0 << 0;
    }

    // Runs once per row of swipeTarget_data; each QFETCH name and type must match a column added
    // there.
    void swipeTarget() {
        QFETCH(int, selected);
        QFETCH(int, direction);
        QFETCH(bool, signedIn);
        QFETCH(int, network);
        QFETCH(int, target);
        QCOMPARE(ZVRHubRules::swipeTarget(selected, direction, signedIn, network), target);
    }

    // Only 4 counts; its neighbours 3 and 5 and the negative -1 must all be rejected.
    void bookshelfIndex() {
        QVERIFY(ZVRHubRules::isBookshelfIndex(4));
        for (int i : {0, 1, 2, 3, 5, -1})
            QVERIFY(!ZVRHubRules::isBookshelfIndex(i));
    }

    void bookshelfRoute_data() {
        QTest::addColumn<QVariantMap>("userInfo");
        QTest::addColumn<bool>("back");
        QTest::newRow("start menu")
            << QVariantMap{{QStringLiteral("home"), QStringLiteral("10")}} << true;
        QTest::newRow("detail page")
            << QVariantMap{{QStringLiteral("home"), QStringLiteral("20")}} << true;
        QTest::newRow("nothing") << QVariantMap() << false;
        QTest::newRow("other home")
            << QVariantMap{{QStringLiteral("home"), QStringLiteral("30")}} << false;
        // The integer 10 must route like the string "10", so the rule cannot depend on the value
        // being stored as a string.
        QTest::newRow("home as a number") << QVariantMap{{QStringLiteral("home"), 10}} << true;
    }

    void bookshelfRoute() {
        QFETCH(QVariantMap, userInfo);
        QFETCH(bool, back);
        // Only BackWithoutAnimation is tested for, so rows expecting false pass with any other
        // BookshelfRoute value.
        QCOMPARE(ZVRHubRules::bookshelfRoute(userInfo) ==
                     ZVRHubRules::BookshelfRoute::BackWithoutAnimation,
                 back);
    }

    // What a start finds stored ("-" for nothing) and what it leaves; the network plays no part.
    void writeFirstRunDefaults_data() {
        // stored is written to UserDefaults before the call, writes is the expected return, and
        // after lists every key and value that must be present afterwards.
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<bool>("writes");
        QTest::addColumn<QVariantMap>("after");
        const QVariantMap firstValues{{QStringLiteral("isFirst"), QStringLiteral("Yes")},
                                      {QStringLiteral("autoPush"), true},
                                      {QStringLiteral("autoSync"), true},
                                      {QStringLiteral("gestureType"), 0}};
        QTest::newRow("first start") << QVariantMap() << true << firstValues;
        // A start that found them written changes nothing, whatever the reader chose since.
        const QVariantMap chosen{{QStringLiteral("isFirst"), QStringLiteral("Yes")},
                                 {QStringLiteral("autoPush"), false},
                                 {QStringLiteral("autoSync"), false},
                                 {QStringLiteral("gestureType"), 2}};
        // after equals stored here, so any key overwritten with firstValues would fail the
        // comparison.
        QTest::newRow("written before") << chosen << false << chosen;
        // An earlier version wrote nothing at a first start without a network; the reader may
        // have switched a setting since: the choice stays, the rest is written.
        QVariantMap afterChoice = firstValues;
        // Only autoSync differs from firstValues: the expected state keeps the reader's false and
        // the other three defaults.
        afterChoice.insert(QStringLiteral("autoSync"), false);
        QTest::newRow("a choice before them")
            << QVariantMap{{QStringLiteral("autoSync"), false}} << true << afterChoice;
    }

    void writeFirstRunDefaults() {
        QFETCH(QVariantMap, stored);
        QFETCH(bool, writes);
        QFETCH(QVariantMap, after);
        zvrtest::TestEnvironment env;
        auto &defaults = platform::UserDefaults::standard();
        for (auto it = stored.begin(); it != stored.end(); ++it)
            defaults.setObject(it.key(), it.value());
        QCOMPARE(ZVRHubRules::writeFirstRunDefaults(defaults), writes);
        // Both sides go through toString, so only the string forms are compared: a stored true
        // matches "true" and 0 matches "0", whatever type was kept.
        for (auto it = after.begin(); it != after.end(); ++it)
            QCOMPARE(defaults.objectForKey(it.key()).toString(), it.value().toString());
        // Written through: a program killed now finds them at its next start.
        zvrtest::TestEnvironment::resetSingletons();
        // This instance is fetched after resetSingletons, so these checks pass only if the values
        // can be read back after the reset, not just from the first instance.
        auto &reread = platform::UserDefaults::standard();
        for (auto it = after.begin(); it != after.end(); ++it)
            QCOMPARE(reread.objectForKey(it.key()).toString(), it.value().toString());
    }
};

// Runs the slots under a QCoreApplication; the .moc include supplies the meta-object for a
// Q_OBJECT class defined in a .cpp file.
QTEST_GUILESS_MAIN(TestHubRules)
#include "tst_hubrules.moc"
