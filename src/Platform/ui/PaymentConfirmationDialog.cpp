/*
 * Shows the payment question as an alert: button index 1 answers Buy, any other index answers
 * Cancel. An empty callback is ignored.
 */
#include "Platform/ui/PaymentConfirmationDialog.h"

#include "Platform/ui/AlertCenter.h"

namespace platform::ui {

void PaymentConfirmationDialog::confirmPayment(const Product &product,
                                               std::function<void(Answer)> answer) {
    auto *alert = new AlertView(product.localizedTitle, product.priceText(), nullptr, CancelTitle,
                                {BuyTitle});
    alert->onClicked = [answer = std::move(answer)](int index) {
        if (answer)
            answer(index == 1 ? Answer::Buy : Answer::Cancel);
    };
    alert->show();
}

} // namespace platform::ui
