/*
 * Runs the demo web service as a child process on its state folder with port 0, then reads the
 * child's standard output line by line until a "ServerHost " line carries a loopback http address.
 * That address, and the products file and receipt key when the folder holds both, are kept until
 * stop clears them. The child's error output goes to a file in the same folder, which is read back
 * into the log when no address arrives. startUnlessConfigured first sweeps away temporary folders
 * an earlier run left, then starts the service only when no "ServerHost" is configured, and writes
 * what it learned as unconfigured values.
 */
#include "ZVRDemoService.h"

#include "Platform/Folders.h"
#include "Platform/Log.h"
#include "Utils/ZVRPlistUtil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <csignal>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {
const QByteArray kAnnouncement = "ServerHost ";
const QString kKeyFile = QStringLiteral("receipt-key");
const QString kProductsFile = QStringLiteral("products.json");
const QString kErrorLog = QStringLiteral("service.log");

// Only a plain-http address of the loopback interface is taken from the service's output.
bool isLoopbackAddress(const QString &text) {
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("http") &&
           url.host() == QLatin1String("127.0.0.1") && url.port() > 0 && url.path().isEmpty();
}

QByteArray readTrimmed(const QString &path) {
    QFile file(path);
    // An unreadable file gives the same empty result as an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

// A folder an earlier run made for the receipt key: a real folder (not a link) of this user
// holding at most the key and the products catalogue.
bool isLeftoverFolder(const QString &path) {
    // lstat, not stat: a link to a folder is not itself a folder, so it fails S_ISDIR; the owner
    // must be the real user.
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != ::getuid())
        return false;
    const QFileInfoList entries = QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                           QDir::System | QDir::NoDotAndDotDot);
    // Any other name, a link, or a non-regular file keeps the folder; an empty folder passes.
    for (const QFileInfo &entry : entries)
        if ((entry.fileName() != kKeyFile && entry.fileName() != kProductsFile) ||
            entry.isSymLink() || !entry.isFile())
            return false;
    return true;
}
// The command lines of the running processes this user may read: a run of an earlier version
// still going names its folder in its service's arguments.
QList<QByteArray> runningCommandLines() {
    QList<QByteArray> lines;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &pid : pids) {
        bool number = false;
        // Only numeric names under /proc are processes; entries such as "self" are skipped.
        pid.toLongLong(&number);
        if (!number)
            continue;
        QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
        // Processes whose command line cannot be opened are left out; the NUL separators between
        // arguments become spaces so one substring search covers the whole line.
        if (file.open(QIODevice::ReadOnly))
            lines.append(file.readAll().replace('\0', ' '));
    }
    return lines;
}
} // namespace

ZVRDemoService::~ZVRDemoService() {
    stop();
}

QString ZVRDemoService::stateFolder() {
    return platform::Folders::root() + QStringLiteral("/DemoService");
}

bool ZVRDemoService::start(const QString &path, int timeoutMs) {
    // A repeated start ends the earlier child and drops its address first.
    stop();
    if (!QFileInfo(path).isExecutable()) {
        ZVRLOG(QStringLiteral("the demo web service %1 is not there").arg(path));
        return false;
    }
    // The service's memory, its receipt key and its products catalogue live in its folder.
    const QString folder = stateFolder();
    if (!platform::Folders::ensure(folder)) {
        ZVRLOG(QStringLiteral("the demo web service's folder %1 cannot be made").arg(folder));
        return false;
    }
    // The service's error output of this start, for the log when it does not come up.
    const QString errorLog = QDir(folder).filePath(kErrorLog);
    QFile log(errorLog);
    // Truncated so the file holds only this start's output, then closed; the child appends to it.
    if (log.open(QIODevice::WriteOnly | QIODevice::Truncate))
        log.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    log.close();
    m_process = std::make_unique<QProcess>();
    m_process->setProgram(path);
    // Port 0 lets the service choose a free port, so the address is only known from its
    // announcement.
    m_process->setArguments(
        {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--state-dir"), folder});
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    m_process->setStandardErrorFile(errorLog, QIODevice::Append);
    // The service ends with the program, even when the program does not end cleanly.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process->start();
    // One deadline covers both waits: with 15000 ms and a 200 ms start, about 14800 ms remain for
    // the announcement.
    QDeadlineTimer deadline(timeoutMs);
    if (!m_process->waitForStarted(int(deadline.remainingTime()))) {
        ZVRLOG(QStringLiteral("the demo web service did not start"));
        stop();
        return false;
    }
    // A failed wait goes back here, so the loop ends only at the deadline or the child's exit.
    while (!deadline.hasExpired() && m_process->state() == QProcess::Running) {
        if (!m_process->canReadLine() &&
            !m_process->waitForReadyRead(int(deadline.remainingTime())))
            continue;
        while (m_process->canReadLine()) {
            const QByteArray line = m_process->readLine().trimmed();
            if (!line.startsWith(kAnnouncement))
                continue;
            const QString address = QString::fromUtf8(line.mid(kAnnouncement.size())).trimmed();
            // A failing announcement stops reading the buffered lines; the outer loop waits on for
            // a later one.
            if (!isLoopbackAddress(address))
                break;
            m_baseUrl = address;
            const QString products = QDir(folder).filePath(kProductsFile);
            const QByteArray key = readTrimmed(QDir(folder).filePath(kKeyFile));
            // Without both files the address is still accepted; products and key stay empty.
            if (QFileInfo::exists(products) && !key.isEmpty()) {
                m_productsFile = products;
                m_receiptKey = QString::fromLatin1(key);
            }
            return true;
        }
    }
    m_process->waitForFinished(0);
    const QByteArray why = readTrimmed(errorLog);
    ZVRLOG(QStringLiteral("the demo web service announced no loopback address%1")
               .arg(why.isEmpty() ? QString() : QStringLiteral(": ") + QString::fromUtf8(why)));
    stop();
    return false;
}

void ZVRDemoService::stop() {
    m_baseUrl.clear();
    m_productsFile.clear();
    m_receiptKey.clear();
    if (!m_process)
        return;
    // SIGTERM first; after 3 s without exit, kill and wait up to 1 s more.
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(3000)) {
            m_process->kill();
            m_process->waitForFinished(1000);
        }
    }
    m_process.reset();
}

bool ZVRDemoService::startUnlessConfigured(const QString &path) {
    removeLeftoverFolders();
    // The leftover sweep runs even when a host is configured.
    if (ZVRPlistUtil::isServerHostConfigured())
        return true;
    // Empty path or failed start: false, configuration untouched.
    if (path.isEmpty() || !start(path))
        return false;
    ZVRPlistUtil::setUnconfiguredServerHost(m_baseUrl);
    ZVRPlistUtil::setUnconfiguredValue(QStringLiteral("StoreProductsFile"), m_productsFile);
    ZVRPlistUtil::setUnconfiguredValue(QStringLiteral("StoreReceiptKey"), m_receiptKey);
    ZVRLOG(QStringLiteral("no web service is configured: using the demo service"));
    return true;
}

int ZVRDemoService::removeLeftoverFolders() {
    const QString name = QCoreApplication::applicationName();
    // An empty name would make the pattern match any "-XXXXXX" folder, so nothing is removed.
    if (name.isEmpty())
        return 0;
    // With name "reader", "reader-a1B2c3" matches; "reader-a1B2c" and "reader-a1B2c3x" do not.
    const QRegularExpression pattern(
        QStringLiteral("^%1-[A-Za-z0-9]{6}$").arg(QRegularExpression::escape(name)));
    const QDir temp(QDir::tempPath());
    int removed = 0;
    QList<QByteArray> running;
    bool runningRead = false;
    for (const QString &entry :
         temp.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        const QString path = temp.filePath(entry);
        if (!pattern.match(entry).hasMatch() || !isLeftoverFolder(path))
            continue;
        // A run still going keeps its folder.
        if (!std::exchange(runningRead, true))
            running = runningCommandLines();
        // A process counts only when its command line names a path inside the folder (the folder's
        // path followed by '/').
        const QByteArray named = QFile::encodeName(path) + '/';
        if (std::any_of(running.cbegin(), running.cend(),
                        [&named](const QByteArray &line) { return line.contains(named); }))
            continue;
        QDir dir(path);
        bool emptied = true;
        for (const QString &file : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
            emptied = dir.remove(file) && emptied;
        if (emptied && temp.rmdir(entry)) {
            ++removed;
            ZVRLOG(QStringLiteral("removed the folder %1 an earlier run left").arg(path));
        }
    }
    return removed;
}
