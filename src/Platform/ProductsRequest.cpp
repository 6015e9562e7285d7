/*
 * Answers a product request from the sandbox store's catalogue on a later turn of the event loop.
 * start() queues answer(), which does nothing after cancel() and stays silent under the NoAnswer
 * policy. When the catalogue cannot be loaded, answer() reports a failure. Otherwise it splits the
 * asked identifiers into found products and invalid ones. The delegate then hears
 * requestDidFinish, unless the request was destroyed or cancelled by the first callback.
 */
#include "Platform/ProductsRequest.h"

#include "Platform/Log.h"
#include "Platform/SandboxStore.h"

#include <QMetaObject>
#include <QPointer>

namespace platform {

ProductsRequest::ProductsRequest(const QSet<QString> &productIdentifiers, QObject *parent)
    : QObject(parent), m_identifiers(productIdentifiers) {}

ProductsRequest::~ProductsRequest() = default;

void ProductsRequest::start() {
    // A second start, or a start after cancel, is ignored, so at most one answer is ever queued.
    if (m_started || m_cancelled)
        return;
    m_started = true;
    // The store answers later: a queued call dies with the request.
    QMetaObject::invokeMethod(this, &ProductsRequest::answer, Qt::QueuedConnection);
}

void ProductsRequest::cancel() {
    // Only sets the flag; an answer already queued still runs but returns at once.
    m_cancelled = true;
}

void ProductsRequest::answer() {
    if (m_cancelled)
        return;
    // Under NoAnswer the delegate hears nothing at all: no response, no failure, no finish.
    if (SandboxStore::policy() == SandboxStore::Policy::NoAnswer) {
        ZVRLOG(QStringLiteral("the store does not answer the products request"));
        return;
    }
    const auto catalogue = SandboxStore::loadCatalogue();
    // The first callback may delete the request, so the finish call checks this guard first.
    QPointer<ProductsRequest> self(this);
    if (!catalogue) {
        if (m_delegate)
            m_delegate->requestDidFailWithError(this,
                                                StoreError::withCode(StoreErrorCode::Unknown));
        if (self && !m_cancelled && m_delegate)
            m_delegate->requestDidFinish(this);
        return;
    }
    ProductsResponse response;
    QSet<QString> found;
    for (const Product &p : *catalogue) {
        // Products keep catalogue order, and a duplicate in the catalogue is taken once: asked {a,
        // b, c} with catalogue [b, a, b] gives products [b, a] and invalid [c].
        if (m_identifiers.contains(p.productIdentifier) && !found.contains(p.productIdentifier)) {
            response.products.append(p);
            found.insert(p.productIdentifier);
        }
    }
    for (const QString &id : std::as_const(m_identifiers))
        if (!found.contains(id))
            response.invalidProductIdentifiers.append(id);
    // Sorted because QSet iteration order is unspecified; this gives the delegate a stable order.
    response.invalidProductIdentifiers.sort();
    if (m_delegate)
        m_delegate->productsRequestDidReceiveResponse(this, response);
    // The delegate may have released the request.
    if (self && !m_cancelled && m_delegate)
        m_delegate->requestDidFinish(this);
}

} // namespace platform
