/*
 * Resolves the simulated screen height from the environment, then the stored user default, then
 * 568, accepting only 400..1400 at each step.
 */
#include "Platform/Screen.h"

#include "Platform/UserDefaults.h"

namespace platform {

namespace {
constexpr int kMinHeight = 400;
constexpr int kMaxHeight = 1400;

bool usable(qint64 h) {
    return h >= kMinHeight && h <= kMaxHeight;
}
} // namespace

int Screen::height() {
    bool ok = false;
    const qint64 fromEnv = qEnvironmentVariableIntValue("ZEVRIN_SCREEN_HEIGHT", &ok);
    if (ok && usable(fromEnv))
        return int(fromEnv);
    const qint64 stored = UserDefaults::standard().integerForKey(QStringLiteral("screenHeight"));
    // An unset default reads as 0, which fails the range and falls through to the default.
    if (usable(stored))
        return int(stored);
    return kDefaultHeight;
}

void Screen::setHeight(int height) {
    UserDefaults::standard().setObject(QStringLiteral("screenHeight"), height);
}

} // namespace platform
