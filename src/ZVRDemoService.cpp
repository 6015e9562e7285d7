#include "ZVRDemoService.h"

#include "Platform/Log.h"
#include "Utils/ZVRPlistUtil.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUrl>

#include <csignal>
#include <sys/prctl.h>

namespace {
const QByteArray kAnnouncement = "ServerHost ";

// Only a plain-http address of the loopback interface is taken from the service's output.
bool isLoopbackAddress(const QString &text) {
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("http") &&
           url.host() == QLatin1String("127.0.0.1") && url.port() > 0 && url.path().isEmpty();
}
} // namespace

ZVRDemoService::~ZVRDemoService() {
    stop();
}

bool ZVRDemoService::start(const QString &path, int timeoutMs) {
    stop();
    if (!QFileInfo(path).isExecutable()) {
        ZVRLOG(QStringLiteral("the demo web service %1 is not there").arg(path));
        return false;
    }
    // The store's receipt key for this run, in a private folder only the service reads.
    m_dir = std::make_unique<QTemporaryDir>();
    const QString keyFile = m_dir->filePath(QStringLiteral("receipt-key"));
    QByteArray key(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(key.data()),
                                          key.size() / int(sizeof(quint32)));
    const QByteArray keyText = key.toHex();
    QFile file(keyFile);
    if (!m_dir->isValid() || !file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(keyText) != keyText.size() || !file.flush()) {
        ZVRLOG(QStringLiteral("the demo web service's receipt key could not be written"));
        stop();
        return false;
    }
    file.close();
    const QString products = m_dir->filePath(QStringLiteral("products.json"));
    m_process = std::make_unique<QProcess>();
    m_process->setProgram(path);
    m_process->setArguments({QStringLiteral("--port"), QStringLiteral("0"),
                             QStringLiteral("--receipt-key-file"), keyFile,
                             QStringLiteral("--products-out"), products});
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    m_process->setStandardErrorFile(QProcess::nullDevice());
    // The service ends with the program, even when the program does not end cleanly.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process->start();
    QDeadlineTimer deadline(timeoutMs);
    if (!m_process->waitForStarted(int(deadline.remainingTime()))) {
        ZVRLOG(QStringLiteral("the demo web service did not start"));
        stop();
        return false;
    }
    while (!deadline.hasExpired() && m_process->state() == QProcess::Running) {
        if (!m_process->canReadLine() &&
            !m_process->waitForReadyRead(int(deadline.remainingTime())))
            continue;
        while (m_process->canReadLine()) {
            const QByteArray line = m_process->readLine().trimmed();
            if (!line.startsWith(kAnnouncement))
                continue;
            const QString address = QString::fromUtf8(line.mid(kAnnouncement.size())).trimmed();
            if (!isLoopbackAddress(address))
                break;
            m_baseUrl = address;
            if (QFileInfo::exists(products)) {
                m_productsFile = products;
                m_receiptKey = QString::fromLatin1(keyText);
            }
            return true;
        }
    }
    ZVRLOG(QStringLiteral("the demo web service announced no loopback address"));
    stop();
    return false;
}

void ZVRDemoService::stop() {
    m_baseUrl.clear();
    m_productsFile.clear();
    m_receiptKey.clear();
    if (!m_process) {
        m_dir.reset();
        return;
    }
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(3000)) {
            m_process->kill();
            m_process->waitForFinished(1000);
        }
    }
    m_process.reset();
    m_dir.reset();
}

bool ZVRDemoService::startUnlessConfigured(const QString &path) {
    if (ZVRPlistUtil::isServerHostConfigured())
        return true;
    if (path.isEmpty() || !start(path))
        return false;
    ZVRPlistUtil::setUnconfiguredServerHost(m_baseUrl);
    ZVRPlistUtil::setUnconfiguredValue(QStringLiteral("StoreProductsFile"), m_productsFile);
    ZVRPlistUtil::setUnconfiguredValue(QStringLiteral("StoreReceiptKey"), m_receiptKey);
    ZVRLOG(QStringLiteral("no web service is configured: using the demo service"));
    return true;
}
