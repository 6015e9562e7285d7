// Pictures by URL through the image cache, against the loopback web service over real HTTP.
#include "support/LoopbackServer.h"
#include "support/TestEnvironment.h"

#include "Platform/ui/ImageCache.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/TableView.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QTest>

using namespace platform::ui;

namespace {
// Encodes a solid w×h picture of colour c as PNG bytes in memory, for the loopback server to
// serve.
QByteArray png(int w, int h, QColor c) {
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(c);
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return out;
}
} // namespace

class TestImageCache : public QObject {
    Q_OBJECT
private slots:
    void init() {
        m_env = std::make_unique<zvrtest::TestEnvironment>();
        // The shared cache is reset before the server starts, so no picture still held in memory
        // from an earlier test answers this one.
        ImageCache::shared().reset();
        m_server = std::make_unique<zvrtest::LoopbackServer>();
        QVERIFY(m_server->start());
    }
    void cleanup() {
        // Torn down in the reverse order of init: the cache first, then the server, then the
        // environment.
        ImageCache::shared().reset();
        m_server.reset();
        m_env.reset();
    }

    void loadsOnceAndKeepsOnDisk() {
        m_server->setImage("a.png", png(30, 40, Qt::green));
        const QUrl url(m_server->baseUrl() + "/images/a.png");
        const Image placeholder = Image::named("defaultCover.png");
        ImageView first, second;
        first.setImageWithURL(url, placeholder);
        // Both views ask for the same URL before either load finishes; the request count below
        // shows that they share one download.
        second.setImageWithURL(url, placeholder);
        // Checked at once: until the download arrives, the view shows the placeholder.
        QCOMPARE(first.image().size(), placeholder.size()); // the placeholder until it arrives
        QTRY_COMPARE(first.image().size(), QSizeF(30, 40));
        QTRY_COMPARE(second.image().size(), QSizeF(30, 40));
        QCOMPARE(m_server->requestCount("/images/a.png"), 1);
        // From memory, and after the memory is forgotten, from the caches folder.
        ImageView third;
        // No wait here, because the picture already in memory is set synchronously.
        third.setImageWithURL(url);
        QCOMPARE(third.image().size(), QSizeF(30, 40));
        // Reset forgets the memory copy; the fourth view is then served asynchronously from the
        // disk copy, and the server still sees one request.
        ImageCache::shared().reset();
        ImageView fourth;
        fourth.setImageWithURL(url); // read from disk on a worker
        QTRY_COMPARE(fourth.image().size(), QSizeF(30, 40));
        QCOMPARE(m_server->requestCount("/images/a.png"), 1);
    }

    // Pictures go through the program's HTTP client rules: nothing is requested for these.
    void refusedUrls_data() {
        QTest::addColumn<QString>("url");
        QTest::newRow("plain http to an outside host") << "http://example.com/a.png";
        QTest::newRow("file") << "file:///etc/hostname";
        QTest::newRow("other scheme") << "ftp://127.0.0.1/a.png";
        QTest::newRow("no host") << "https:///a.png";
    }
    void refusedUrls() {
        QFETCH(QString, url);
        bool called = false;
        Image got = Image::named("defaultCover.png");
        // The callback runs before load returns and replaces the non-null starting value with a
        // null image; no download is left pending.
        ImageCache::shared().load(QUrl(url), nullptr, [&](const Image &image) {
            called = true;
            got = image;
        });
        QVERIFY(called);
        QVERIFY(got.isNull());
        QCOMPARE(ImageCache::shared().pendingDownloads(), 0);
    }

    void failuresKeepThePlaceholder_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("path");
        QTest::newRow("not a picture") << QByteArray("<html>nope</html>") << "/images/b.png";
        // With no bytes, nothing is published, so none.png is requested but not found.
        QTest::newRow("missing") << QByteArray() << "/images/none.png";
        // Ten bytes over kMaxBytes, so the size limit, not the decoding, is what rejects it.
        QTest::newRow("too large")
            << QByteArray(ImageCache::kMaxBytes + 10, 'x') << "/images/b.png";
    }
    void failuresKeepThePlaceholder() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, path);
        // Rows with bytes publish them as b.png; init starts a new server for each row, so one row
        // never sees another row's file.
        if (!bytes.isEmpty())
            m_server->setImage("b.png", bytes);
        const Image placeholder = Image::named("defaultCover.png");
        ImageView view;
        QSignalSpy loaded(&view, &ImageView::imageLoaded);
        view.setImageWithURL(QUrl(m_server->baseUrl() + path), placeholder);
        // Every failure still emits imageLoaded exactly once, with false as its first argument; up
        // to 10 seconds are allowed for it.
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 10000);
        QCOMPARE(loaded.first().first().toBool(), false);
        QCOMPARE(view.image().size(), placeholder.size());
    }

    void reusedCellShowsOnlyItsNewPicture() {
        m_server->setImage("old.png", png(10, 10, Qt::red));
        m_server->setImage("new.png", png(20, 20, Qt::blue));
        TableViewCell cell("c");
        auto *iv = new ImageView(cell.contentView());
        iv->setImageWithURL(QUrl(m_server->baseUrl() + "/images/old.png"));
        // Reuse drops the pending old load before the same view is given the new URL.
        cell.prepareForReuse(); // the row scrolled away before its picture came
        iv->setImageWithURL(QUrl(m_server->baseUrl() + "/images/new.png"));
        QTRY_COMPARE(iv->image().size(), QSizeF(20, 20));
        // The old request still reaches the server; after it and a further 50 ms wait, the view
        // still shows the 20×20 picture, so the late reply is never applied.
        QVERIFY(m_server->waitForRequests("/images/old.png", 1));
        QTest::qWait(50);
        QCOMPARE(iv->image().size(), QSizeF(20, 20));
    }

    void viewGoneBeforeThePictureCame() {
        m_server->setImage("c.png", png(10, 10, Qt::red));
        auto *iv = new ImageView;
        iv->setImageWithURL(QUrl(m_server->baseUrl() + "/images/c.png"));
        // Deleting the view while its download is pending must still let the pending count fall
        // back to zero.
        delete iv;
        QTRY_COMPARE(ImageCache::shared().pendingDownloads(), 0);
    }

private:
    std::unique_ptr<zvrtest::TestEnvironment> m_env;
    std::unique_ptr<zvrtest::LoopbackServer> m_server;
};

QTEST_MAIN(TestImageCache)
#include "tst_imagecache.moc"
