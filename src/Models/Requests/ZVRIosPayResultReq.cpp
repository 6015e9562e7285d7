/*
 * Builds the receipt verification body, leaving out a null order id or a null receipt text.
 */
#include "Models/Requests/ZVRIosPayResultReq.h"

QJsonObject ZVRIosPayResultReq::getJSONDictionary() const {
    QJsonObject o;
    if (!order_id.isNull())
        o.insert(QStringLiteral("order_id"), order_id);
    if (!receipt_data.isNull())
        o.insert(QStringLiteral("receipt_data"), receipt_data);
    return o;
}
