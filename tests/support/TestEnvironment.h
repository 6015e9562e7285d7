#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace zvrtest {

// A fresh program root for one test case or suite: a folder of a temporary one that ZEVRIN_HOME
// points at (XDG_DATA_HOME at another), with the single instances (user defaults, notification
// centre, ...) reset so they open their files under it. Secrets go to an in-memory keychain and the
// network is a fake that reports reachable (platform::Reachability::setFakeStatus changes it).
// Construct it in initTestCase()/init(); it cleans up when destroyed.
class TestEnvironment {
public:
    TestEnvironment();
    ~TestEnvironment();

    QString root() const;
    // The user's data home of the test ($XDG_DATA_HOME, beside the program's root): the sandbox
    // store keeps the user's purchases there.
    QString dataHome() const;

    // Resets every single instance the program keeps (call between cases when needed).
    static void resetSingletons();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_previousHome;
    QByteArray m_previousDataHome;
};

} // namespace zvrtest
