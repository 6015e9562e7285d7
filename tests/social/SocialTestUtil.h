#pragma once

// Helpers of the social-network suites: the user's configuration file, the log captured, and a
// presenter that records what the logic asks of its screen.
#include "Platform/ui/AlertCenter.h"
#include "Platform/ui/ProgressHUD.h"
#include "Utils/ZVRPlistUtil.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryFile>
#include <QVariantMap>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

namespace zvrtest {

// Writes the user's configuration file (overrides of the built-in keys).
inline bool writeUserConfig(const QVariantMap &values) {
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist "
                                 "version=\"1.0\">\n<dict>\n");
    for (auto it = values.begin(); it != values.end(); ++it)
        xml += QStringLiteral("<key>%1</key><string>%2</string>\n")
                   .arg(it.key().toHtmlEscaped(), it.value().toString().toHtmlEscaped());
    xml += QStringLiteral("</dict>\n</plist>\n");
    QFile f(ZVRPlistUtil::userPlistPath(QStringLiteral("Info")));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(xml.toUtf8()) > 0;
}

// Everything the program writes to the log (standard error) while it lives.
class LogCapture {
public:
    LogCapture() {
        m_file.open();
        std::fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        dup2(m_file.handle(), STDERR_FILENO);
    }
    ~LogCapture() { release(); }
    QString text() {
        release();
        QFile f(m_file.fileName());
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }

private:
    void release() {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
        m_saved = -1;
    }
    QTemporaryFile m_file;
    int m_saved = -1;
};

// What the social-network logic asked of the user interface: the alerts it showed (as the alert
// centre recorded them: title, message, buttons joined by "|") and the progress overlay over the
// screen's view, a plain widget here.
class ScreenProbe {
public:
    QWidget host;

    QList<QStringList> alerts() const {
        QList<QStringList> out;
        for (const auto &r : platform::ui::AlertCenter::shared().history())
            out.append({r.title, r.message, r.buttons.join(u'|')});
        return out;
    }
    QStringList lastAlert() const {
        const QList<QStringList> all = alerts();
        return all.isEmpty() ? QStringList() : all.last();
    }
    void clearAlerts() { platform::ui::AlertCenter::shared().reset(); }
    bool progressShown() { return !platform::ui::ProgressHUD::allHUDsForView(&host).isEmpty(); }
};

} // namespace zvrtest
