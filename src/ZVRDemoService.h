#pragma once

#include <QProcess>
#include <QString>

#include <memory>

// The loopback demo web service (`zvr-testserver` with its demo catalogue) that a first start
// without a configured "ServerHost" talks to. It listens on a free port of 127.0.0.1; the
// program points its configuration at it and stops it when the program ends (the service
// also ends by itself when the program dies).
//
// The service keeps its memory in a folder of its own beside the program's data
// ("DemoService" in the program's root, 0700): accounts, sessions, purchases, reviews, notes,
// reading states and records, its receipt key and the products catalogue of its books, so a
// later start on the same data finds them all. Nothing of it lives in a temporary folder.
class ZVRDemoService {
public:
    ZVRDemoService() = default;
    ~ZVRDemoService();
    ZVRDemoService(const ZVRDemoService &) = delete;
    ZVRDemoService &operator=(const ZVRDemoService &) = delete;

    // The service's folder in the program's root.
    static QString stateFolder();

    // Starts the service program at `path` on the state folder and waits (at most
    // `timeoutMs`) for the address it announces; false, with nothing left running, when it
    // does not start or announce one (another service holding the folder among the reasons).
    bool start(const QString &path, int timeoutMs = 15000);
    // The announced base address ("http://127.0.0.1:<port>"); empty before a start.
    QString baseUrl() const { return m_baseUrl; }
    bool isRunning() const { return m_process && m_process->state() != QProcess::NotRunning; }
    qint64 processId() const { return m_process ? m_process->processId() : 0; }
    // Ends the service and waits for it.
    void stop();

    // The sandbox store's products catalogue the service wrote and the receipt key it checks
    // (made at its first start and kept in a 0600 file of the state folder); empty before a
    // start.
    QString productsFile() const { return m_productsFile; }
    QString receiptKey() const { return m_receiptKey; }

    // A first start: when the configuration names no "ServerHost" and `path` is given, starts
    // the service there and makes its address the "ServerHost", and its products catalogue and
    // receipt key the store's ("StoreProductsFile", "StoreReceiptKey") unless those are
    // configured, so the demo books can be bought. True when the program has a web service to
    // talk to afterwards (configured, or the demo service running).
    bool startUnlessConfigured(const QString &path);

    // Earlier versions kept the receipt key in a temporary folder ("<application name>-XXXXXX"
    // in the system's temporary folder), which a killed run left behind. Removes such folders
    // of this user that hold nothing but those files and that no running process names (a run
    // still going); returns how many went.
    static int removeLeftoverFolders();

private:
    std::unique_ptr<QProcess> m_process;
    QString m_baseUrl;
    QString m_productsFile;
    QString m_receiptKey;
};
