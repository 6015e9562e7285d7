/*
 * Maps store error codes to fixed descriptions, formats product prices and builds payments from
 * products.
 */
#include "Platform/StoreTypes.h"

namespace platform {

QString StoreError::descriptionForCode(int code) {
    switch (code) {
    case 0:
        return QStringLiteral("未知错误，购买失败");
    case 1:
        return QStringLiteral("请求发送失败");
    case 2:
        return QStringLiteral("操作已取消");
    case 3:
        return QStringLiteral("参数错误，购买失败");
    case 4:
        return QStringLiteral("用户不允许支付，购买失败");
    default:
        return QString();
    }
}

StoreError StoreError::withCode(int code) {
    return StoreError{code, descriptionForCode(code)};
}

QString Product::priceText() const {
    // Two decimals after a dollar sign: a price of 1.5 shows as "$1.50".
    return QStringLiteral("$%1").arg(price, 0, 'f', 2);
}

Payment Payment::paymentWithProduct(const Product &product) {
    Payment p;
    // Only the identifier is taken; the quantity stays at 1.
    p.productIdentifier = product.productIdentifier;
    return p;
}

} // namespace platform
