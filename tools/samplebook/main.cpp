// Builds the sample book (local id 0) from its sources: "0.zip" holding the editions
// "0zh.epub" and "0en.epub" (page files as Base64 text), and the cover "0Image" (JPEG).
//
//   zvr-samplebook <book.json> <output folder>
#include "support/EpubBuilder.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

// Wraps each paragraph in a numbered, HTML-escaped <p>, with ids starting at 1 in each call; for
// example ["a<b","c"] gives <p id="1">a&lt;b</p><p id="2">c</p>, and a value that is not a string
// gives an empty paragraph.
QString body(const QJsonArray &paragraphs) {
    QString out;
    int id = 1;
    for (const QJsonValue &p : paragraphs)
        out += QStringLiteral("<p id=\"%1\">%2</p>").arg(id++).arg(p.toString().toHtmlEscaped());
    return out;
}

// Paints a 300x400 cover from back to front, so each later fill covers the earlier ones: sky
// gradient, sea, the translucent beam, the tower, the lamp, the roof, the boat, and then both
// titles on top.
QImage cover(const QJsonObject &book) {
    QImage img(300, 400, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 400);
    sky.setColorAt(0, QColor(24, 44, 84));
    sky.setColorAt(1, QColor(64, 112, 150));
    p.fillRect(img.rect(), sky);
    // The sea.
    p.fillRect(QRect(0, 290, 300, 110), QColor(20, 60, 96));
    // The lighthouse and its beam.
    QPainterPath beam;
    beam.moveTo(200, 168);
    beam.lineTo(20, 120);
    beam.lineTo(20, 210);
    beam.closeSubpath();
    // Alpha 90 lets the sky show through the beam; the lamp drawn later covers the beam's apex at
    // (200,168).
    p.fillPath(beam, QColor(255, 236, 160, 90));
    QPainterPath tower;
    tower.moveTo(188, 290);
    tower.lineTo(196, 180);
    tower.lineTo(214, 180);
    tower.lineTo(222, 290);
    tower.closeSubpath();
    p.fillPath(tower, QColor(245, 245, 240));
    p.fillRect(QRect(194, 160, 22, 20), QColor(255, 220, 110));
    p.fillRect(QRect(190, 154, 30, 6), QColor(180, 40, 40));
    // The little boat.
    QPainterPath boat;
    boat.moveTo(70, 318);
    boat.lineTo(130, 318);
    boat.lineTo(118, 332);
    boat.lineTo(82, 332);
    boat.closeSubpath();
    p.fillPath(boat, QColor(150, 90, 50));
    // Titles.
    const QJsonObject title = book.value("title").toObject();
    QFont zh(QStringLiteral("Noto Sans CJK SC"));
    zh.setPixelSize(30);
    zh.setBold(true);
    p.setFont(zh);
    p.setPen(Qt::white);
    p.drawText(QRect(10, 24, 280, 44), Qt::AlignCenter, title.value("zh").toString());
    QFont en(QStringLiteral("Noto Sans"));
    en.setPixelSize(15);
    p.setFont(en);
    p.drawText(QRect(16, 72, 268, 44), Qt::AlignCenter | Qt::TextWordWrap,
               title.value("en").toString());
    // Ends painting so the image is complete before it is returned.
    p.end();
    return img;
}

} // namespace

int main(int argc, char **argv) {
    // Created before the argument check because the QPainter text drawing in cover() needs a GUI
    // application.
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: zvr-samplebook <book.json> <output folder>\n");
        // Exit code 2 is for wrong usage, and 1 is for failed reads or writes.
        return 2;
    }
    QFile src(QString::fromLocal8Bit(argv[1]));
    if (!src.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    // Malformed JSON yields an empty object, so it fails the chapters check below instead of going
    // on.
    const QJsonObject book = QJsonDocument::fromJson(src.readAll()).object();
    const QJsonArray chapters = book.value("chapters").toArray();
    if (chapters.isEmpty()) {
        std::fprintf(stderr, "no chapters in %s\n", argv[1]);
        return 1;
    }
    zvrtest::EpubBuilder b;
    for (const QJsonValue &v : chapters) {
        const QJsonObject c = v.toObject();
        const QJsonObject t = c.value("title").toObject();
        // A missing key gives id 0, an empty body or an empty title rather than an error.
        b.addChapter(c.value("id").toInt(), body(c.value("zh").toArray()),
                     body(c.value("en").toArray()), t.value("zh").toString(),
                     t.value("en").toString());
    }
    b.zh.base64Pages = true;
    b.en.base64Pages = true;

    const QString out = QString::fromLocal8Bit(argv[2]);
    // Creates the folder together with any missing parents; if that fails, the error shows up when
    // the zip is written.
    QDir().mkpath(out);
    if (!b.writeBook(out + "/0.zip", "0")) {
        std::fprintf(stderr, "cannot write %s/0.zip\n", argv[2]);
        return 1;
    }
    // The file name has no extension, so the JPEG format is named explicitly, at quality 90.
    if (!cover(book).save(out + "/0Image", "JPEG", 90)) {
        std::fprintf(stderr, "cannot write %s/0Image\n", argv[2]);
        return 1;
    }
    return 0;
}
