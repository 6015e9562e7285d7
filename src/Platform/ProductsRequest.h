#pragma once

#include "Platform/StoreTypes.h"

#include <QObject>
#include <QSet>
#include <QString>

namespace platform {

class ProductsRequest;

class ProductsRequestDelegate {
public:
    virtual ~ProductsRequestDelegate() = default;
    virtual void productsRequestDidReceiveResponse(ProductsRequest *request,
                                                   const ProductsResponse &response) = 0;
    virtual void requestDidFailWithError(ProductsRequest *request, const StoreError &error) {
        Q_UNUSED(request);
        Q_UNUSED(error);
    }
    virtual void requestDidFinish(ProductsRequest *request) { Q_UNUSED(request); }
};

// Asks the store which of a set of product identifiers it sells. The answer comes later on the
// main loop, never inside `start`: the response (then "finish"), or a failure when the
// catalogue cannot be read. Destroying or cancelling the request drops its answer. The delegate
// is not owned; it must outlive the request or cancel it.
class ProductsRequest : public QObject {
    Q_OBJECT
public:
    explicit ProductsRequest(const QSet<QString> &productIdentifiers, QObject *parent = nullptr);
    ~ProductsRequest() override;

    void setDelegate(ProductsRequestDelegate *delegate) { m_delegate = delegate; }
    ProductsRequestDelegate *delegate() const { return m_delegate; }
    QSet<QString> productIdentifiers() const { return m_identifiers; }

    void start();
    void cancel();

private:
    void answer();

    QSet<QString> m_identifiers;
    ProductsRequestDelegate *m_delegate = nullptr;
    bool m_started = false;
    bool m_cancelled = false;
};

} // namespace platform
