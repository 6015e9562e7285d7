#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// The loopback demo web service (`zvr-testserver` with its demo catalogue) that a first start
// without a configured "ServerHost" talks to. It listens on a free port of 127.0.0.1; the
// program points its configuration at it and stops it when the program ends (the service
// also ends by itself when the program dies).
class ZVRDemoService {
public:
    ZVRDemoService() = default;
    ~ZVRDemoService();
    ZVRDemoService(const ZVRDemoService &) = delete;
    ZVRDemoService &operator=(const ZVRDemoService &) = delete;

    // Starts the service program at `path` and waits (at most `timeoutMs`) for the address it
    // announces; false, with nothing left running, when it does not start or announce one.
    bool start(const QString &path, int timeoutMs = 15000);
    // The announced base address ("http://127.0.0.1:<port>"); empty before a start.
    QString baseUrl() const { return m_baseUrl; }
    bool isRunning() const { return m_process && m_process->state() != QProcess::NotRunning; }
    qint64 processId() const { return m_process ? m_process->processId() : 0; }
    // Ends the service and waits for it.
    void stop();

    // The sandbox store's products catalogue the service wrote and the receipt key it checks
    // (a new random key each start, kept in a 0600 file of a private folder that goes with the
    // service); empty before a start.
    QString productsFile() const { return m_productsFile; }
    QString receiptKey() const { return m_receiptKey; }

    // A first start: when the configuration names no "ServerHost" and `path` is given, starts
    // the service there and makes its address the "ServerHost", and its products catalogue and
    // receipt key the store's ("StoreProductsFile", "StoreReceiptKey") unless those are
    // configured, so the demo books can be bought. True when the program has a web service to
    // talk to afterwards (configured, or the demo service running).
    bool startUnlessConfigured(const QString &path);

private:
    std::unique_ptr<QProcess> m_process;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_baseUrl;
    QString m_productsFile;
    QString m_receiptKey;
};
