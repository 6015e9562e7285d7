#pragma once

#include <QObject>
#include <QString>

#include <functional>

// The question a screen asks before "返回" throws away text the reader typed and nothing keeps:
// the message with "取消" (the screen stays, the text with it) and "放弃" (the screen goes). A
// screen with nothing to lose goes at once; a second "返回" while the question is open asks
// nothing more. The answer goes nowhere once the screen's logic (`owner`) is gone.
class ZVRDiscardQuestion {
public:
    static inline const QString Cancel = QStringLiteral("取消");
    static inline const QString Discard = QStringLiteral("放弃");

    ZVRDiscardQuestion(QObject *owner, QString message);

    // "返回": `leave` runs at once when `wouldLose` is false, else on "放弃".
    void leave(bool wouldLose, std::function<void()> leave);
    bool isAsking() const { return m_asking; }
    QString message() const { return m_message; }

private:
    QObject *m_owner;
    QString m_message;
    bool m_asking = false;
};
