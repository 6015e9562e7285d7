#pragma once

#include <QString>

#include <memory>

class ZVRNote;

// The owner of a note popup (`ZVRNoteInfo`); both operations are optional.
class ZVRNoteInfoDelegate {
public:
    virtual ~ZVRNoteInfoDelegate() = default;
    // The popup has closed.
    virtual void animationDidFinish() {}
    // The reader saved a new text for `note` in the popup.
    virtual void note(const std::shared_ptr<ZVRNote> &note, const QString &text) {
        Q_UNUSED(note);
        Q_UNUSED(text);
    }
};
