#include <QtTest>

int runContentViewControllerTests(int, char **) {
    return 0;
}
