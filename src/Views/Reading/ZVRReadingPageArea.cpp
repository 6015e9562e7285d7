/*
 * Builds the reading screen's page area through a swappable factory kept in a function-local
 * static, falling back to the content page when none is set.
 */
#include "Views/Reading/ZVRReadingPageArea.h"

#include "Views/Reading/ZVRContentViewController.h"

namespace {
ZVRReadingPageArea::Factory &factory() {
    static ZVRReadingPageArea::Factory f;
    return f;
}
} // namespace

std::unique_ptr<ZVRReadingPageArea> ZVRReadingPageArea::create(ZVRReadingViewController *screen) {
    if (factory())
        return factory()(screen);
    // Without an installed factory, the content page is built and the screen goes unused.
    Q_UNUSED(screen);
    return std::make_unique<ZVRContentViewController>();
}

void ZVRReadingPageArea::setFactory(Factory f) {
    factory() = std::move(f);
}
