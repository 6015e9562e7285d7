#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace zvrtest {

// A fresh program root for one test case or suite: a temporary folder that ZEVRIN_HOME points
// at, with the single instances (user defaults, notification centre, ...) reset so they open
// their files under it. Secrets go to an in-memory keychain and the network is a fake that
// reports reachable (platform::Reachability::setFakeStatus changes it). Construct it in
// initTestCase()/init(); it cleans up when destroyed.
class TestEnvironment {
public:
    TestEnvironment();
    ~TestEnvironment();

    QString root() const;

    // Resets every single instance the program keeps (call between cases when needed).
    static void resetSingletons();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_previousHome;
};

} // namespace zvrtest
