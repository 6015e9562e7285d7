#include <QApplication>
#include <QTest>

// Every web-engine suite runs in this one process, so the engine starts once.
int runWebViewTests(int argc, char **argv);
int runZVRWebViewTests(int argc, char **argv);
int runContentViewControllerTests(int argc, char **argv);

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    int failed = 0;
    failed += runWebViewTests(argc, argv);
    failed += runZVRWebViewTests(argc, argv);
    failed += runContentViewControllerTests(argc, argv);
    return failed;
}
