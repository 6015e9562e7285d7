#pragma once

#include "Platform/Clock.h"

#include <QObject>

#include <functional>
#include <memory>

class ZVRCurrentBookState;

// Keeps the reading position of the open book on disk, so that it is never more than about a
// second behind the page on screen, whatever ends the program.
//
// A page change asks for a write (`pageChanged`): the first change starts a wait of kDelayMs and
// the changes during it fold into the one write at its end, so fast turning writes at most twice
// a second and no page older than that is lost. `write` writes at once (leaving the book, an
// edition switch, the end of a reading-time span, the program quitting) and drops a pending
// write. A write is the one row of the book and account (`saveCurrentState`), replaced as one
// unit of the store; nothing is written for a book whose row is gone (the full copy of a trial
// replaces the trial's). After `stop` nothing more is written. Main thread only.
class ZVRPositionSaver : public QObject {
    Q_OBJECT
public:
    using Source = std::function<std::shared_ptr<ZVRCurrentBookState>()>;
    static constexpr int kDelayMs = 500;

    // `source` gives the position as it is now (null or without a book: nothing to write).
    explicit ZVRPositionSaver(Source source, QObject *parent = nullptr);
    ~ZVRPositionSaver() override;

    void pageChanged();
    // Writes the position now; false when nothing was written.
    bool write();
    void stop();

    bool isPending() const { return m_timer.isActive(); }
    bool isStopped() const { return m_stopped; }

Q_SIGNALS:
    // A position was written.
    void written();

private:
    Source m_source;
    platform::Timer m_timer;
    bool m_stopped = false;
};
