/*
 * Keeps the one page factory that the user-interface layer installs, in a function-local static.
 * open delegates to it and returns null until a factory is set.
 */
#include "Platform/social/SignInPage.h"

namespace platform {

namespace {
SignInPage::Factory &factory() {
    static SignInPage::Factory f;
    return f;
}
} // namespace

void SignInPage::setFactory(Factory f) {
    factory() = std::move(f);
}

bool SignInPage::hasFactory() {
    return bool(factory());
}

std::unique_ptr<SignInPage> SignInPage::open(const QUrl &url, SignInPageClient *client,
                                             QObject *host) {
    if (!factory())
        return nullptr;
    return factory()(url, client, host);
}

} // namespace platform
