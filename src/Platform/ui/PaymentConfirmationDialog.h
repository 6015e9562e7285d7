#pragma once

#include "Platform/SandboxStore.h"

namespace platform::ui {

// The store's payment dialog: an alert titled with the product's title whose message is its
// price, with the buttons "取消" (0) and "购买" (1). Install it with
// SandboxStore::setConfirmation; it answers each payment once, when the user touches a button.
class PaymentConfirmationDialog : public PaymentConfirmation {
public:
    static inline const QString BuyTitle = QStringLiteral("购买");
    static inline const QString CancelTitle = QStringLiteral("取消");

    void confirmPayment(const Product &product, std::function<void(Answer)> answer) override;
};

} // namespace platform::ui
