/*
 * Serves a browserless sign-in for tests. install registers a factory, so each sign-in page the
 * platform creates is one of these pages. Every page shares one function-local record that the
 * static getters read. One event-loop turn after construction, a page requests its start address
 * and follows 3xx answers by hand. If the start address itself answers 200, the page carries out
 * the recorded action. install resets the record, so counts and address lists cover only pages
 * made since that call.
 */
#include "support/HeadlessSignInPage.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QTimer>

namespace zvrtest {

namespace {
// Shared by every page and by the static accessors, and kept for the whole process.
struct Record {
    HeadlessSignInPage::Action action = HeadlessSignInPage::Action::Approve;
    int opened = 0;
    // Pages still alive: each is added in the constructor and removed in the destructor, so the
    // set's size is the number still open.
    QSet<const void *> open;
    QList<QUrl> openedUrls;
    QList<QUrl> loaded;
    bool busy = false;
};
Record &pageRecord() {
    static Record r;
    return r;
}
} // namespace

void HeadlessSignInPage::install(Action action) {
    pageRecord() = Record();
    pageRecord().action = action;
    platform::SignInPage::setFactory([](const QUrl &url, platform::SignInPageClient *client,
                                        QObject *) -> std::unique_ptr<platform::SignInPage> {
        return std::make_unique<HeadlessSignInPage>(url, client);
    });
}

void HeadlessSignInPage::setAction(Action action) {
    pageRecord().action = action;
}
int HeadlessSignInPage::openedCount() {
    return pageRecord().opened;
}
int HeadlessSignInPage::openCount() {
    return int(pageRecord().open.size());
}
QList<QUrl> HeadlessSignInPage::openedUrls() {
    return pageRecord().openedUrls;
}
QList<QUrl> HeadlessSignInPage::loadedUrls() {
    return pageRecord().loaded;
}
bool HeadlessSignInPage::lastBusy() {
    return pageRecord().busy;
}

HeadlessSignInPage::HeadlessSignInPage(const QUrl &url, platform::SignInPageClient *client)
    : m_client(client) {
    ++pageRecord().opened;
    pageRecord().open.insert(this);
    pageRecord().openedUrls.append(url);
    pageRecord().busy = false;
    m_network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    // Runs only once control returns to the event loop, after the constructor and the factory have
    // returned. The client therefore holds the page before its first shouldLoad call arrives.
    QTimer::singleShot(0, this, [this, url] { navigate(url, true); });
}

HeadlessSignInPage::~HeadlessSignInPage() {
    pageRecord().open.remove(this);
}

void HeadlessSignInPage::setBusy(bool busy) {
    pageRecord().busy = busy;
}

void HeadlessSignInPage::navigate(const QUrl &url, bool first) {
    // The client may refuse any address, redirect targets included. A detached client ends the
    // walk at once.
    if (!m_client || !m_client->shouldLoad(url, true))
        return;
    pageRecord().loaded.append(url);
    QNetworkReply *reply = m_network.get(QNetworkRequest(url));
    connect(reply, &QNetworkReply::finished, this, [this, reply, url, first] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 300 && status < 400) {
            const QUrl next = url.resolved(QUrl::fromEncoded(reply->rawHeader("Location")));
            navigate(next, false);
            return;
        }
        // Acts only when the start address answers 200 directly. Redirect targets and the pressed
        // decision arrive with first false, so the walk stops after them.
        if (!first || status != 200)
            return; // a page the user would look at; nothing more happens
        switch (pageRecord().action) {
        case Action::Approve:
        case Action::Deny: {
            // The decision becomes one more query item on the encoded start address, e.g.
            // "…/authorize?id=7" becomes "…/authorize?id=7&decision=approve".
            const QByteArray press =
                url.toEncoded() +
                (pageRecord().action == Action::Approve ? "&decision=approve" : "&decision=deny");
            navigate(QUrl::fromEncoded(press), false);
            break;
        }
        case Action::Close:
            if (m_client)
                m_client->pageClosedByUser();
            break;
        case Action::Stay:
            break;
        }
    });
}

} // namespace zvrtest
