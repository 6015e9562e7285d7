#pragma once

#include <QString>

#include <memory>

class ZVRReadingSession;

// What the book opener asks of the navigation hub: the overlays over the whole window, the
// newer-position question and the reading screen itself.
class ZVRBookOpenerDelegate {
public:
    virtual ~ZVRBookOpenerDelegate() = default;
    // The waiting overlay while a book is unpacked and its start chapter laid out.
    virtual void showWaiting() = 0;
    // Takes the waiting overlay away and shows a message for two seconds.
    virtual void showMessage(const QString &message) = 0;
    // Takes the waiting overlay away.
    virtual void hideWaiting() = 0;
    // The question whether to adopt a newer position kept from the server; the answer goes to
    // ZVRBookOpener::answerServerPosition (button 1: adopt).
    virtual void askServerPosition(const QString &message) = 0;
    // A reading screen for the session goes on top (a screen of an earlier session of the same
    // book is replaced: the session has closed it already).
    virtual void showReading(const std::shared_ptr<ZVRReadingSession> &session) = 0;
};
