// zvr-testserver: the loopback web service on its own, with a small demo catalogue, so the
// program can be tried by hand. Point the configuration key "ServerHost" at the printed address.
// With --state-dir it remembers its accounts, sessions, purchases, reviews, notes and reading
// records across starts (the program's demo service runs so).

#include "Platform/Folders.h"
#include "support/EpubBuilder.h"
#include "support/LoopbackServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTextStream>
#include <QTimer>

#include <atomic>
#include <csignal>

namespace {

// The flag is atomic because the signal handler writes it outside the event loop.
std::atomic<bool> g_quit{false};

void onSignal(int) {
    // The handler only sets the flag; the 100 ms timer in main turns it into app.quit() on the
    // event loop thread.
    g_quit = true;
}

// The archive of a demo book: a bilingual book made with the fixture builder, three chapters for
// the full copy and one for the trial, each opening with a paragraph that names the book.
QByteArray demoArchive(const zvrtest::ServerBook &book, int type) {
    zvrtest::EpubBuilder builder;
    // Type 2 is the trial copy, with one chapter instead of three.
    const int chapters = type == 2 ? 1 : 3;
    for (int c = 1; c <= chapters; ++c) {
        const QString zhIntro = QStringLiteral("<p id=\"1\">《%1》第%2章%3</p>")
                                    .arg(book.title)
                                    .arg(c)
                                    .arg(type == 2 ? QStringLiteral("（试读）") : QString());
        const QString enIntro = QStringLiteral("<p id=\"1\">%1, chapter %2%3</p>")
                                    .arg(book.englishTitle)
                                    .arg(c)
                                    .arg(type == 2 ? QStringLiteral(" (trial)") : QString());
        // The seed depends on the book and the chapter. For id 1234, 1234 % 97 = 70, so chapter 2
        // gets 702. Both language versions share it.
        const int seed = static_cast<int>(book.id % 97) * 10 + c;
        builder.addChapter(c, zhIntro + zvrtest::EpubBuilder::paragraphs(2, 12, true, 160, seed),
                           enIntro + zvrtest::EpubBuilder::paragraphs(2, 12, false, 320, seed),
                           QStringLiteral("第%1章").arg(c), QStringLiteral("Chapter %1").arg(c));
    }
    // The archive is labelled with the book id as text.
    return builder.toBookZip(QString::number(book.id));
}

// The receipt key kept in the state folder: made (32 random bytes as hex, 0600) at the first
// start, read at every later one. Empty when it can be neither read nor made.
QByteArray stateReceiptKey(const QString &path) {
    QFile f(path);
    if (f.exists())
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
    QByteArray key(32, Qt::Uninitialized);
    // 32 bytes are filled as 8 random 32-bit words, then turned into 64 hex characters; those
    // characters, not the raw bytes, are both stored and returned.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(key.data()),
                                          key.size() / int(sizeof(quint32)));
    const QByteArray text = key.toHex();
    return platform::Folders::writeFileAtomically(path, text, true) ? text : QByteArray();
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zvr-testserver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Zevrin Reader's loopback web service with a demo catalogue."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port on 127.0.0.1 (0: any free port)."),
                                        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption tlsOption(
        QStringLiteral("tls"), QStringLiteral("Serve https with a self-signed certificate."));
    const QCommandLineOption certOption(
        QStringLiteral("cert-out"),
        QStringLiteral("Write the TLS certificate (PEM) to this file, for pinning."),
        QStringLiteral("file"));
    const QCommandLineOption keyOption(
        QStringLiteral("receipt-key-file"),
        QStringLiteral("File holding the sandbox store's receipt key (else the environment "
                       "variable ZVR_RECEIPT_KEY; without a key receipts are refused)."),
        QStringLiteral("file"));
    const QCommandLineOption zipOption(
        QStringLiteral("zip-content-type"),
        QStringLiteral("Answer archives as application/zip;charset=utf-8."));
    const QCommandLineOption accountOption(
        QStringLiteral("account"),
        QStringLiteral("Add an account, given as email:password:nickname (repeatable)."),
        QStringLiteral("account"));
    const QCommandLineOption productsOption(
        QStringLiteral("products-out"),
        QStringLiteral("Write the sandbox store's products catalogue of the demo books to this "
                       "file (the program's \"StoreProductsFile\")."),
        QStringLiteral("file"));
    const QCommandLineOption grantOption(
        QStringLiteral("grant"),
        QStringLiteral("Give an added account books it owns, as email:id,id,... (repeatable)."),
        QStringLiteral("grant"));
    const QCommandLineOption boughtPageOption(
        QStringLiteral("bought-page-size"),
        QStringLiteral("Entries per page of the purchased-books query (default: all)."),
        QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption stateOption(
        QStringLiteral("state-dir"),
        QStringLiteral("Keep the service's accounts, sessions, purchases, reviews, notes, reading "
                       "states and records in this folder (made 0700) across starts, with its "
                       "receipt key (made there when missing) and the products catalogue."),
        QStringLiteral("folder"));
    parser.addOptions({portOption, tlsOption, certOption, keyOption, zipOption, accountOption,
                       productsOption, grantOption, boughtPageOption, stateOption});
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    // Port 0 asks for any free port. Values above 65535 or non-numbers exit with 2, the code used
    // for bad arguments.
    if (!portOk || port > 65535) {
        err << "invalid port: " << parser.value(portOption) << Qt::endl;
        return 2;
    }

    zvrtest::LoopbackServer server(parser.isSet(tlsOption) ? zvrtest::LoopbackServer::Tls::On
                                                           : zvrtest::LoopbackServer::Tls::Off);
    // The server starts before the catalogue and the state folder are set up, so a bad port fails
    // fast.
    if (!server.start(static_cast<quint16>(port))) {
        err << "could not listen on 127.0.0.1:" << port << Qt::endl;
        return 1;
    }
    server.addDemoCatalogue(demoArchive);
    if (parser.isSet(zipOption))
        server.setDownloadContentType("application/zip;charset=utf-8");

    const QString stateDir = parser.value(stateOption);
    if (!stateDir.isEmpty()) {
        QString why;
        // A failure to take the state folder explains itself in why and ends the program with 1.
        if (!server.setStateFolder(stateDir, &why, 5000)) {
            err << why << Qt::endl;
            return 1;
        }
        out << "state kept in " << QDir(stateDir).absolutePath() << Qt::endl;
    }

    // The key file overrides the environment variable. A key kept in the state folder is used only
    // when neither of them gave one.
    QByteArray key = qgetenv("ZVR_RECEIPT_KEY");
    if (parser.isSet(keyOption)) {
        QFile f(parser.value(keyOption));
        if (!f.open(QIODevice::ReadOnly)) {
            err << "cannot read the receipt key file" << Qt::endl;
            return 2;
        }
        key = f.readAll().trimmed();
    } else if (key.isEmpty() && !stateDir.isEmpty()) {
        key = stateReceiptKey(QDir(stateDir).filePath(QStringLiteral("receipt-key")));
        if (key.isEmpty()) {
            err << "cannot keep a receipt key in the state folder" << Qt::endl;
            return 1;
        }
    }
    server.setReceiptKey(key);

    // Each account needs three colon-separated parts with a non-empty email and password; the
    // nickname may be empty.
    for (const QString &entry : parser.values(accountOption)) {
        const QStringList parts = entry.split(QLatin1Char(':'));
        if (parts.size() != 3 || parts[0].isEmpty() || parts[1].isEmpty()) {
            err << "an account is email:password:nickname" << Qt::endl;
            return 2;
        }
        // A kept account stays as it is.
        QString id = server.accountIdForEmail(parts[0]);
        if (id.isEmpty())
            id = server.addAccount(parts[0], parts[1], parts[2]);
        out << "account " << parts[0] << " (id " << id << ")" << Qt::endl;
    }

    for (const QString &entry : parser.values(grantOption)) {
        // The last colon splits the entry, so an email that contains colons still parses.
        const int colon = int(entry.lastIndexOf(QLatin1Char(':')));
        const QString id = server.accountIdForEmail(entry.left(colon));
        // A colon at -1 or 0 means no email was given. Grants also require the account to exist
        // already, either from --account or from kept state.
        if (colon <= 0 || id.isEmpty()) {
            err << "a grant is email:id,id,... of an added account" << Qt::endl;
            return 2;
        }
        // A book id that is not a number becomes 0.
        for (const QString &book : entry.mid(colon + 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
            server.grantBook(id, book.toLongLong());
    }
    // 0, the default, leaves the purchased-books query unpaged.
    server.setBoughtBooksPageSize(parser.value(boughtPageOption).toInt());

    // The certificate exists only in TLS mode, so --cert-out without --tls writes nothing.
    if (server.isTls() && parser.isSet(certOption)) {
        QFile f(parser.value(certOption));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            f.write(server.certificatePem()) != server.certificatePem().size()) {
            err << "cannot write the certificate" << Qt::endl;
            return 2;
        }
        out << "certificate written to " << parser.value(certOption) << Qt::endl;
    }
    // The state is saved after accounts and grants are applied, so they are kept for the next
    // start.
    if (!server.saveState()) {
        err << "cannot write the state" << Qt::endl;
        return 1;
    }
    // An explicit --products-out wins; otherwise a state folder gets its own products.json, and
    // without either no catalogue is written.
    const QString products =
        parser.isSet(productsOption)
            ? parser.value(productsOption)
            : (stateDir.isEmpty() ? QString()
                                  : QDir(stateDir).filePath(QStringLiteral("products.json")));
    if (!products.isEmpty()) {
        if (!server.writeStoreProductsCatalogue(products)) {
            err << "cannot write the products catalogue" << Qt::endl;
            return 2;
        }
        out << "products catalogue written to " << products << Qt::endl;
    }
    out << "books: " << server.bookIds().size()
        << (key.isEmpty() ? ", receipts refused (no key)" : ", receipts checked") << Qt::endl;
    // The address is printed last, after setup has succeeded, ready for the ServerHost key.
    out << "ServerHost " << server.baseUrl() << Qt::endl;

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (g_quit)
            app.quit();
    });
    // The flag is checked every 100 ms, so a signal stops the program within about that time.
    poll.start(100);
    const int rc = app.exec();
    // The server is stopped only after the event loop has returned.
    server.stop();
    return rc;
}
