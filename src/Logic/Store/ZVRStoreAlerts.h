#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// The store's questions and notices: an alert with its buttons in order (index 0 first) and a
// tag, whose answer goes to `answered` unless `context` is gone by then. Never blocks.
namespace ZVRStoreAlerts {

void show(const QString &title, const QString &message, const QStringList &buttons, int tag = 0,
          QObject *context = nullptr, std::function<void(int index)> answered = {});

} // namespace ZVRStoreAlerts
