#include "Views/Reading/ZVRReadingPageArea.h"

namespace {
ZVRReadingPageArea::Factory &factory() {
    static ZVRReadingPageArea::Factory f;
    return f;
}
} // namespace

std::unique_ptr<ZVRReadingPageArea> ZVRReadingPageArea::create(ZVRReadingViewController *screen) {
    if (factory())
        return factory()(screen);
    // The content page is plugged in here.
    return nullptr;
}

void ZVRReadingPageArea::setFactory(Factory f) {
    factory() = std::move(f);
}
