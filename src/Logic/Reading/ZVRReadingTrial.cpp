/*
 * Implements the trial bar's behaviour for the book on screen. `barVisible` reads the shown book's
 * type, and `pressed` lets ZVRTrialBar decide what the button does for that book: ask first, leave
 * at once, or verify the purchase again and then leave. Every way out goes through
 * `leaveForTheFullCopy`, which posts the hub's notification and then calls `leave`. Callbacks that
 * answer later hold a QPointer, so an answer that arrives after this object is gone does nothing.
 */
#include "Logic/Reading/ZVRReadingTrial.h"

#include "Logic/Reading/ZVRBookOnScreen.h"
#include "Logic/Reading/ZVRTrialBar.h"
#include "Models/ZVRBook.h"
#include "Platform/NotificationCenter.h"
#include "Services/ZVRIAPManager.h"

#include <QPointer>

ZVRReadingTrial::ZVRReadingTrial(const ZVRBookOnScreen &shown, Ask ask, std::function<void()> leave,
                                 QObject *parent)
    : QObject(parent), m_shown(shown), m_ask(std::move(ask)), m_leave(std::move(leave)) {}

ZVRReadingTrial::~ZVRReadingTrial() = default;

bool ZVRReadingTrial::barVisible() const {
    const auto &book = m_shown.readingBook();
    // No book on screen hides the bar, as does a book whose bookType is 1.
    return book && book->bookType != 1;
}

void ZVRReadingTrial::buyOrDownload() {
    if (!m_ask)
        return;
    // Index 1 is the OK button under the Ask contract; any other answer, or a destroyed trial,
    // does nothing.
    QPointer<ZVRReadingTrial> self(this);
    m_ask(QStringLiteral("确认下载全书吗？"), QStringLiteral("取消"), QStringLiteral("确认"),
          [self](int button) {
              if (self && button == 1)
                  self->leaveForTheFullCopy();
          });
}

void ZVRReadingTrial::leaveForTheFullCopy() {
    const auto &book = m_shown.readingBook();
    if (!book)
        return;
    // The notification carries bookId, not the server id, and is posted before `leave` runs.
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("buyOrDownloadOfficialBook"),
                                                       QVariant::fromValue(book->bookId));
    if (m_leave)
        m_leave();
}

void ZVRReadingTrial::pressed() {
    const auto &book = m_shown.readingBook();
    // The book is checked here too because it is dereferenced below.
    if (!book || !barVisible())
        return;
    switch (ZVRTrialBar::forTrial(*book).press) {
    case ZVRTrialBar::Press::AskToFetch:
        buyOrDownload();
        return;
    case ZVRTrialBar::Press::ReadFullCopy:
        leaveForTheFullCopy();
        return;
    case ZVRTrialBar::Press::AskAgain: {
        // A receipt without an order is asked about by the full copy's download; when the
        // device holds no full copy the hub takes it, in the trial's place, as it fetches one.
        QPointer<ZVRReadingTrial> self(this);
        // The verification is keyed by the server id; its string result is ignored, and any answer
        // leads to leaving for the full copy.
        ZVRIAPManager::shareInstance().verifyAgain(book->bookServerId, [self](const QString &) {
            if (self)
                self->leaveForTheFullCopy();
        });
        return;
    }
    // Nothing happens here, for example while the full copy is still downloading.
    case ZVRTrialBar::Press::None:
        return;
    }
}
