/*
 * Lets a screen leave at once when nothing would be lost, and otherwise asks first with one alert
 * offering Cancel and Discard, leaving only on Discard; m_asking blocks a second question while
 * one is open.
 */
#include "Logic/Common/ZVRDiscardQuestion.h"

#include "Platform/Presentation.h"

#include <QPointer>

ZVRDiscardQuestion::ZVRDiscardQuestion(QObject *owner, QString message)
    : m_owner(owner), m_message(std::move(message)) {}

void ZVRDiscardQuestion::leave(bool wouldLose, std::function<void()> leave) {
    // A second request while the question is still open is dropped, so only one alert waits.
    if (m_asking)
        return;
    if (!wouldLose) {
        if (leave)
            leave();
        return;
    }
    m_asking = true;
    // If the owner is gone when the answer comes, the answer does nothing.
    QPointer<QObject> owner(m_owner);
    platform::Presentation::alerts().show(
        platform::AlertRequest{QString(),
                               m_message,
                               {Cancel, Discard},
                               0,
                               m_owner,
                               [this, owner, leave = std::move(leave)](int index) {
                                   if (!owner)
                                       return;
                                   m_asking = false;
                                   // Index 1 is Discard, the second button; Cancel only ends the
                                   // question.
                                   if (index == 1 && leave)
                                       leave();
                               }});
}
