#include "Logic/Reading/ZVRPositionSaver.h"

#include "Models/ZVRCurrentBookState.h"
#include "Platform/Log.h"
#include "Utils/ZVRDBAction.h"

ZVRPositionSaver::ZVRPositionSaver(Source source, QObject *parent)
    : QObject(parent), m_source(std::move(source)) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(kDelayMs);
    connect(&m_timer, &platform::Timer::timeout, this, [this] { write(); });
}

ZVRPositionSaver::~ZVRPositionSaver() = default;

void ZVRPositionSaver::pageChanged() {
    // Not restarted by later changes: the wait bounds how old the written page may be.
    if (!m_stopped && !m_timer.isActive())
        m_timer.start();
}

bool ZVRPositionSaver::write() {
    m_timer.stop();
    if (m_stopped || !m_source)
        return false;
    const auto state = m_source();
    if (!state || state->bookId < 0 || state->languageType == 0)
        return false;
    auto &db = ZVRDBAction::sharedDBAction();
    // The full copy of a trial replaces the trial's row: a position of a book that is gone
    // would be an orphan, stored and uploaded for nothing.
    if (!db.queryBookByID(state->bookId)) {
        ZVRLOG(QStringLiteral("the book is no longer stored: its position is not saved"));
        return false;
    }
    if (!db.saveCurrentState(*state)) {
        ZVRLOG(QStringLiteral("the reading position was not saved"));
        return false;
    }
    Q_EMIT written();
    return true;
}

void ZVRPositionSaver::stop() {
    m_stopped = true;
    m_timer.stop();
}
