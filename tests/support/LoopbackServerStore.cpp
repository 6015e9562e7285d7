// The store's shop window on the loopback web service: books with covers, home sections, topics,
// banners and a store web page, all drawn here. The pictures carry no text, so no fonts are
// needed and the server runs without a display.

#include "support/EpubBuilder.h"
#include "support/LoopbackServer.h"
#include "support/LoopbackStoreCatalogue.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace zvrtest {

namespace {

// One of eight motifs in the colours of `hue`, over the whole of `r`.
void drawMotif(QPainter &p, const QRectF &r, int motif, int hue) {
    // Three colours come from one hue: light is the hue itself, mid is 20 degrees on and deep is
    // nearly opposite; the modulo keeps each within 0..359. For example hue 350 gives 350, 10 and
    // 190.
    const QColor light = QColor::fromHsv(hue % 360, 60, 250);
    const QColor mid = QColor::fromHsv((hue + 20) % 360, 150, 210);
    const QColor deep = QColor::fromHsv((hue + 200) % 360, 120, 120);
    p.setPen(Qt::NoPen);
    // Callers pass an unbounded index, so only its remainder picks the case; motif 7, 15 and 23
    // all reach the default case.
    switch (motif % 8) {
    case 0: // a sun over hills
        p.setBrush(light);
        // Both radii are a share of the width, so the sun stays a circle even though r is not
        // square.
        p.drawEllipse(QPointF(r.center().x(), r.top() + r.height() * 0.4), r.width() * 0.18,
                      r.width() * 0.18);
        p.setBrush(deep);
        // The hills are ellipses that reach below r and partly outside it on the sides; only their
        // tops show, because in both callers r ends at the image's lower edge.
        p.drawEllipse(QRectF(r.left() - r.width() * 0.3, r.top() + r.height() * 0.62,
                             r.width() * 1.0, r.height() * 0.7));
        p.setBrush(deep.darker(130));
        p.drawEllipse(QRectF(r.left() + r.width() * 0.35, r.top() + r.height() * 0.7,
                             r.width() * 1.0, r.height() * 0.7));
        break;
    case 1: // diagonal stripes
        p.setBrush(light);
        // Each band is one step wide and leans four steps to the right between the bottom and the
        // top. Starting six steps to the left of r means the leaning bands still cover r's left
        // edge. The painter is not clipped to r, so band parts outside r land on whatever lies
        // there.
        for (int k = -6; k < 12; k += 2) {
            QPolygonF band;
            const qreal s = r.width() / 6;
            band << QPointF(r.left() + k * s, r.bottom())
                 << QPointF(r.left() + (k + 1) * s, r.bottom())
                 << QPointF(r.left() + (k + 5) * s, r.top())
                 << QPointF(r.left() + (k + 4) * s, r.top());
            p.drawPolygon(band);
        }
        break;
    case 2: // rings
        p.setBrush(Qt::NoBrush);
        for (int k = 1; k <= 5; ++k) {
            // Odd rings are light and even rings deep, so neighbouring rings always contrast. The
            // pen width follows the width of r.
            p.setPen(QPen(k % 2 ? light : deep, r.width() * 0.035));
            // The radii grow from 8% to 40% of the width; in a 150-wide cover the outer ring
            // reaches 60 px from the centre.
            p.drawEllipse(r.center(), r.width() * 0.08 * k, r.width() * 0.08 * k);
        }
        break;
    case 3: // waves
        p.setBrush(Qt::NoBrush);
        for (int k = 0; k < 5; ++k) {
            QPainterPath path;
            // The five baselines lie at 35%, 47%, 59%, 71% and 83% of the height.
            const qreal y = r.top() + r.height() * (0.35 + 0.12 * k);
            path.moveTo(r.left(), y);
            // Each quarter of the width is one cubic curve whose control points lie 5% above and
            // then 5% below the baseline, so every wave has four S-shaped ripples.
            for (int s = 0; s < 4; ++s) {
                const qreal x0 = r.left() + s * r.width() / 4;
                path.cubicTo(x0 + r.width() / 12, y - r.height() * 0.05, x0 + r.width() / 6,
                             y + r.height() * 0.05, x0 + r.width() / 4, y);
            }
            p.setPen(QPen(k % 2 ? light : mid.lighter(130), r.width() * 0.03));
            p.drawPath(path);
        }
        break;
    case 4: // a diamond
        p.setBrush(light);
        p.drawPolygon(QPolygonF() << QPointF(r.center().x(), r.top() + r.height() * 0.18)
                                  << QPointF(r.right() - r.width() * 0.18, r.center().y())
                                  << QPointF(r.center().x(), r.bottom() - r.height() * 0.18)
                                  << QPointF(r.left() + r.width() * 0.18, r.center().y()));
        p.setBrush(deep);
        p.drawEllipse(r.center(), r.width() * 0.1, r.width() * 0.1);
        break;
    case 5: // a grid of dots
        p.setBrush(light);
        // The dots form 4 columns at 20%..80% of the width and 6 rows at 15%..85% of the height.
        // The radius follows the width in both directions so the dots stay round.
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 4; ++x)
                p.drawEllipse(QPointF(r.left() + r.width() * (0.2 + 0.2 * x),
                                      r.top() + r.height() * (0.15 + 0.14 * y)),
                              r.width() * 0.04, r.width() * 0.04);
        break;
    case 6: // a leaf
    {
        QPainterPath leaf;
        // The leaf runs from a near the lower left to b near the upper right. Its two quadratic
        // curves bend toward opposite corners and close back at a, and the line from a to b is
        // drawn over them as the vein.
        const QPointF a(r.left() + r.width() * 0.25, r.bottom() - r.height() * 0.2);
        const QPointF b(r.right() - r.width() * 0.2, r.top() + r.height() * 0.2);
        leaf.moveTo(a);
        leaf.quadTo(QPointF(r.left() + r.width() * 0.1, r.top() + r.height() * 0.2), b);
        leaf.quadTo(QPointF(r.right() - r.width() * 0.1, r.bottom() - r.height() * 0.25), a);
        p.setBrush(light);
        p.drawPath(leaf);
        p.setPen(QPen(deep, r.width() * 0.02));
        p.drawLine(a, b);
        break;
    }
    default: // towers of blocks
        for (int k = 0; k < 5; ++k) {
            // The height cycles through 25%..65% of r. Using the whole motif, not motif % 8, lets
            // motifs 7 and 15 get different towers; for motif 7 and k = 0, 7 % 5 = 2 gives 45%.
            const qreal h = r.height() * (0.25 + 0.1 * ((k * 7 + motif) % 5));
            p.setBrush(k % 2 ? light : mid.lighter(120));
            p.drawRect(QRectF(r.left() + r.width() * (0.1 + 0.16 * k), r.bottom() - h,
                              r.width() * 0.13, h));
        }
        break;
    }
}

// A cover 150 x 200 (shown at 75 x 100): a gradient of one hue, a motif, a pale title band and a
// spine shadow.
QByteArray coverPicture(int index) {
    // Neighbouring covers are 47 degrees of hue apart, so index 3 gets hue (141 + 10) % 360 = 151.
    const int hue = (index * 47 + 10) % 360;
    // RGB32 has no alpha. The gradient fill that follows covers every pixel, which matters because
    // a new QImage's content is not initialised.
    QImage image(150, 200, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 150, 200);
    g.setColorAt(0, QColor::fromHsv(hue, 140, 200));
    g.setColorAt(1, QColor::fromHsv((hue + 30) % 360, 170, 120));
    p.fillRect(image.rect(), g);
    // The motif fills only the lower 160 rows, which leaves the top 40 rows for the title band.
    drawMotif(p, QRectF(0, 40, 150, 160), index, hue);
    // The pale band and the two darker bars stand in for a title and an author line, so the
    // picture needs no font.
    p.fillRect(QRectF(18, 14, 114, 26), QColor(255, 250, 240, 220));
    p.fillRect(QRectF(30, 22, 90, 4), QColor::fromHsv(hue, 120, 110));
    p.fillRect(QRectF(40, 30, 70, 3), QColor::fromHsv(hue, 80, 150));
    // A translucent black strip, 8 px wide at the left edge, gives the look of a spine shadow.
    p.fillRect(QRectF(0, 0, 8, 200), QColor(0, 0, 0, 60));
    p.end();
    return EpubBuilder::pngBytes(image);
}

// A banner 640 x 200 (shown at 320 x 100): a wide gradient with a row of book shapes.
QByteArray bannerPicture(int index) {
    // Banner hues step by 97 degrees; index 1 gets 127.
    const int hue = (index * 97 + 30) % 360;
    QImage image(640, 200, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 640, 0);
    g.setColorAt(0, QColor::fromHsv(hue, 150, 150));
    g.setColorAt(1, QColor::fromHsv((hue + 40) % 360, 110, 230));
    p.fillRect(image.rect(), g);
    // A white glow centred behind the books fades to fully transparent at a radius of 260 px.
    QRadialGradient glow(QPointF(470, 60), 260);
    glow.setColorAt(0, QColor(255, 255, 255, 120));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(image.rect(), glow);
    for (int k = 0; k < 5; ++k) {
        // Five book shapes start at x = 300, 62 px apart, and every second one sits 12 px lower.
        // The last ends at 300 + 4 * 62 + 54 = 602, inside the 640-wide image.
        const QRectF book(300 + k * 62, 40 + (k % 2) * 12, 54, 130);
        p.setBrush(QColor::fromHsv((hue + 60 * k) % 360, 140, 200));
        p.setPen(QPen(QColor(0, 0, 0, 60), 2));
        p.drawRoundedRect(book, 4, 4);
        p.fillRect(QRectF(book.left() + 8, book.top() + 20, book.width() - 16, 6),
                   QColor(255, 250, 240, 200));
    }
    // These bars on the left stand in for a headline and two lines of text.
    p.fillRect(QRectF(40, 70, 200, 14), QColor(255, 250, 240, 230));
    p.fillRect(QRectF(40, 98, 150, 10), QColor(255, 250, 240, 170));
    p.fillRect(QRectF(40, 120, 170, 10), QColor(255, 250, 240, 170));
    p.end();
    return EpubBuilder::pngBytes(image);
}

// A topic picture 300 x 180 (shown at 150 x 90).
QByteArray topicPicture(int index) {
    // Topic hues start at 190 and step by 61 degrees.
    const int hue = (index * 61 + 190) % 360;
    QImage image(300, 180, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 180);
    g.setColorAt(0, QColor::fromHsv(hue, 90, 235));
    g.setColorAt(1, QColor::fromHsv(hue, 160, 150));
    p.fillRect(image.rect(), g);
    // The motif fills a 180-px square at the right, and index + 3 keeps topic t from repeating
    // cover t's motif.
    drawMotif(p, QRectF(120, 0, 180, 180), index + 3, hue);
    p.fillRect(QRectF(20, 110, 120, 16), QColor(255, 250, 240, 230));
    p.fillRect(QRectF(20, 136, 90, 10), QColor(255, 250, 240, 170));
    p.end();
    return EpubBuilder::pngBytes(image);
}

// Every picture of the shop window, drawn once per process (the catalogue is filled again for
// every test case).
struct Pictures {
    // Each list is indexed the same way as the table it belongs to: covers by book index, topics
    // by topic index and banners by banner index.
    QList<QByteArray> covers, topics, banners;
};
const Pictures &pictures() {
    // A function-local static is built only once, on the first call, and C++ makes that
    // construction thread-safe. This way the covers, topics and banners are drawn once per process
    // and not once per test case.
    static const Pictures drawn = [] {
        Pictures p;
        // A cover is drawn for every book index, so covers.at(i) is valid for each i that
        // addStoreCatalogue uses.
        for (int i = 0; i < StoreCatalogue::BookCount; ++i)
            p.covers.append(coverPicture(i));
        for (int t = 0; t < StoreCatalogue::TopicCount; ++t)
            p.topics.append(topicPicture(t));
        for (int k = 0; k < StoreCatalogue::BannerCount; ++k)
            p.banners.append(bannerPicture(k));
        return p;
    }();
    return drawn;
}

// Every field is a UTF-8 literal and is turned into a QString with fromUtf8 when the catalogue is
// filled.
struct StoreBook {
    const char *title;
    const char *englishTitle;
    const char *author;
    const char *abstract;
    const char *englishAbstract;
};

// Works of authors long gone, in Chinese and English.
const StoreBook kBooks[] = {
    {"简·爱", "Jane Eyre", "Charlotte Brontë", "孤女简·爱的成长与爱情。",
     "An orphan governess finds her own way."},
    {"呼啸山庄", "Wuthering Heights", "Emily Brontë", "荒原上两代人的爱恨。",
     "Love and revenge on the Yorkshire moors."},
    {"远大前程", "Great Expectations", "Charles Dickens", "孤儿皮普的命运转折。",
     "The orphan Pip and his unknown benefactor."},
    {"双城记", "A Tale of Two Cities", "Charles Dickens", "大革命时代的伦敦与巴黎。",
     "London and Paris in the years of revolution."},
    {"雾都孤儿", "Oliver Twist", "Charles Dickens", "伦敦街头的孤儿奥利弗。",
     "An orphan among London's thieves."},
    {"爱玛", "Emma", "Jane Austen", "热心做媒的爱玛。",
     "A young matchmaker learns about her own heart."},
    {"理智与情感", "Sense and Sensibility", "Jane Austen", "达什伍德姐妹的婚恋。",
     "Two sisters, two ways of loving."},
    {"劝导", "Persuasion", "Jane Austen", "错过八年后的重逢。",
     "A second chance after eight years."},
    {"弗兰肯斯坦", "Frankenstein", "Mary Shelley", "科学家与他造出的生命。",
     "A scientist and the creature he made."},
    {"德古拉", "Dracula", "Bram Stoker", "来自特兰西瓦尼亚的伯爵。",
     "A count from Transylvania comes to England."},
    {"道林·格雷的画像", "The Picture of Dorian Gray", "Oscar Wilde", "一幅替主人变老的画像。",
     "A portrait that ages in its owner's place."},
    {"白鲸", "Moby-Dick", "Herman Melville", "亚哈船长追逐白鲸。",
     "Captain Ahab hunts the white whale."},
    {"红字", "The Scarlet Letter", "Nathaniel Hawthorne", "胸前的红色字母。",
     "A scarlet letter in a Puritan town."},
    {"汤姆·索亚历险记", "The Adventures of Tom Sawyer", "Mark Twain", "密西西比河畔的顽童。",
     "A boy's summers on the Mississippi."},
    {"哈克贝利·费恩历险记", "Adventures of Huckleberry Finn", "Mark Twain", "木筏上的自由之旅。",
     "A raft, a river and a friendship."},
    {"小妇人", "Little Women", "Louisa May Alcott", "马奇家的四姐妹。",
     "Four sisters grow up during the war."},
    {"野性的呼唤", "The Call of the Wild", "Jack London", "雪橇犬巴克的荒野之路。",
     "A sled dog answers the wild."},
    {"白牙", "White Fang", "Jack London", "一匹狼犬的驯化。", "A wolf-dog learns to trust."},
    {"金银岛", "Treasure Island", "Robert Louis Stevenson", "藏宝图与海盗。",
     "A treasure map and a one-legged cook."},
    {"化身博士", "Strange Case of Dr Jekyll and Mr Hyde", "Robert Louis Stevenson",
     "善与恶的双重人格。", "A doctor and his darker self."},
    {"八十天环游地球", "Around the World in Eighty Days", "Jules Verne", "一场环球赌约。",
     "A wager to circle the globe."},
    {"海底两万里", "Twenty Thousand Leagues Under the Seas", "Jules Verne", "鹦鹉螺号的深海航行。",
     "The Nautilus beneath the oceans."},
    {"时间机器", "The Time Machine", "H. G. Wells", "穿越到遥远的未来。",
     "A traveller reaches the far future."},
    {"世界大战", "The War of the Worlds", "H. G. Wells", "火星人入侵地球。",
     "Martians land in England."},
    {"爱丽丝梦游仙境", "Alice's Adventures in Wonderland", "Lewis Carroll", "掉进兔子洞的爱丽丝。",
     "Down the rabbit hole."},
    {"彼得·潘", "Peter Pan", "J. M. Barrie", "永远长不大的男孩。",
     "The boy who would not grow up."},
    {"秘密花园", "The Secret Garden", "Frances Hodgson Burnett", "被锁起来的花园。",
     "A locked garden comes back to life."},
    {"绿山墙的安妮", "Anne of Green Gables", "L. M. Montgomery", "爱幻想的孤女安妮。",
     "A talkative orphan on Prince Edward Island."},
    {"黑骏马", "Black Beauty", "Anna Sewell", "一匹马的自述。", "A horse tells his own story."},
    {"丛林之书", "The Jungle Book", "Rudyard Kipling", "狼群养大的毛克利。",
     "Mowgli among the wolves."},
    {"三个火枪手", "The Three Musketeers", "Alexandre Dumas", "达达尼昂与他的伙伴。",
     "All for one, one for all."},
    {"基督山伯爵", "The Count of Monte Cristo", "Alexandre Dumas", "越狱者的复仇。",
     "An escaped prisoner's patient revenge."},
    {"悲惨世界", "Les Misérables", "Victor Hugo", "冉·阿让的一生。", "Jean Valjean's long road."},
    {"巴黎圣母院", "The Hunchback of Notre-Dame", "Victor Hugo", "钟楼上的敲钟人。",
     "The bell-ringer of the cathedral."},
    {"战争与和平", "War and Peace", "Leo Tolstoy", "拿破仑战争中的俄国。",
     "Russia in the Napoleonic wars."},
    {"安娜·卡列尼娜", "Anna Karenina", "Leo Tolstoy", "彼得堡上流社会的悲剧。",
     "A tragedy of St Petersburg society."},
    {"罪与罚", "Crime and Punishment", "Fyodor Dostoevsky", "大学生的罪与良心。",
     "A student, a crime and a conscience."},
    {"格列佛游记", "Gulliver's Travels", "Jonathan Swift", "小人国与大人国。",
     "Lilliput and beyond."},
    {"鲁滨逊漂流记", "Robinson Crusoe", "Daniel Defoe", "荒岛上的二十八年。",
     "Twenty-eight years on an island."},
    {"堂吉诃德", "Don Quixote", "Miguel de Cervantes", "骑士与风车。",
     "A knight and the windmills."},
};
// Adding or removing a book in the table without changing StoreCatalogue::BookCount fails at
// compile time, and so do the per-index picture lists and ids that depend on it.
static_assert(sizeof(kBooks) / sizeof(kBooks[0]) == StoreCatalogue::BookCount);

// Each topic row holds a title and a one-line subtitle.
const char *const kTopics[StoreCatalogue::TopicCount][2] = {
    {"英伦经典", "奥斯汀、狄更斯与勃朗特姐妹"}, {"冒险之旅", "海上、荒野与地心的冒险"},
    {"童年书架", "陪伴几代人的童书"},           {"法兰西文学", "大仲马与雨果"},
    {"俄国巨著", "托尔斯泰与陀思妥耶夫斯基"},   {"科幻先声", "凡尔纳与威尔斯"},
};

// These are indexes into kBooks and ids, and a book may be in more than one topic: 20 and 21 are
// both in the adventure and the science-fiction lists.
const QList<int> kTopicBooks[StoreCatalogue::TopicCount] = {
    {0, 1, 2, 3, 4, 5, 6, 7},
    {11, 16, 17, 18, 20, 21, 37, 38, 39},
    {13, 15, 24, 25, 26, 27, 28, 29},
    {30, 31, 32, 33},
    {34, 35, 36},
    {8, 9, 19, 20, 21, 22, 23},
};

} // namespace

// Fills the server with every book, cover, home node, topic, banner and sample review of the shop
// window. Book i always gets the same id, price and picture, so tests can rely on them. Trial
// archives are added only when archiveFor is given.
void LoopbackServer::addStoreCatalogue(
    const std::function<QByteArray(const ServerBook &, int type)> &archiveFor) {
    using namespace StoreCatalogue;
    // The base URL is read once and used to build every picture and page URL handed out below.
    const QString base = baseUrl();
    QList<qint64> ids;
    for (int i = 0; i < BookCount; ++i) {
        const StoreBook &s = kBooks[i];
        ServerBook b;
        b.id = bookId(i);
        b.title = QString::fromUtf8(s.title);
        b.englishTitle = QString::fromUtf8(s.englishTitle);
        b.author = QString::fromUtf8(s.author);
        // A shared paragraph about the bilingual edition is appended to each book's short Chinese
        // abstract.
        b.abstract =
            QString::fromUtf8(s.abstract) +
            QStringLiteral("本书为中英双语版本，可在阅读时随时切换两种语言，"
                           "并在同一段落继续阅读。书中配有注释与导读，适合各个层次的读者。");
        b.englishAbstract = QString::fromUtf8(s.englishAbstract);
        b.publisher = QStringLiteral("Zevrin 书城");
        b.translator = QStringLiteral("Zevrin 译丛");
        // Every third book (i = 0, 3, 6, ...) gets "3"; the rest get "1,2".
        b.readableVersion = i % 3 == 0 ? QStringLiteral("3") : QStringLiteral("1,2");
        // The base price runs from 0.99 to 4.99 as i % 5 goes from 0 to 4.
        const double price = 0.99 + (i % 5);
        // The kind of price cycles with i % 4. For example i = 6 falls in case 2: base 1.99, list
        // price 2.99, discounted to 0.99. i = 7 falls in case 3: list price 2.99, discounted to 0.
        switch (i % 4) {
        case 0: // free
            break;
        case 1: // priced
            b.priceUSD = price;
            break;
        case 2: // discounted
            b.priceUSD = price + 1;
            b.discountType = 1;
            b.discountPriceUSD = 0.99;
            break;
        default: // free for a while
            b.priceUSD = price;
            b.discountType = 1;
            b.discountPriceUSD = 0;
            break;
        }
        // RMB prices are the USD prices times 6, so 2.99 becomes 17.94.
        b.priceRMB = b.priceUSD * 6;
        b.discountPriceRMB = b.discountPriceUSD * 6;
        // The books go to catalogs 11, 12 and 13 in turn.
        b.catalogIds = {11 + (i % 3)};
        addBook(b);
        // The cover is stored under a name built from the server id, not from the table index.
        setImage(QStringLiteral("cover%1.png").arg(b.id), pictures().covers.at(i));
        // archiveFor is called once for type 1 and once for type 2, whatever the book's price.
        if (archiveFor) {
            // Every detail page offers a trial copy, free books too.
            setBookArchive(b.id, archiveFor(b, 1), 1);
            setBookArchive(b.id, archiveFor(b, 2), 2);
        }
        ids.append(b.id);
    }

    // Home page: recommended books and new books, each a list node.
    QList<qint64> recommended, fresh;
    // Because 7 and BookCount share no factor, picks i * 7 mod BookCount are all different; the
    // first four are books 0, 7, 14 and 21.
    for (int i = 0; i < RecommendedBooks; ++i)
        recommended.append(ids[(i * 7) % BookCount]);
    // The new-books list is the last NewBooks entries of the table, newest (the last index) first.
    for (int i = 0; i < NewBooks; ++i)
        fresh.append(ids[BookCount - 1 - i]);
    setNode(RecommendedNode, recommended);
    setNode(NewBooksNode, fresh);
    setHomeSections(QStringLiteral("编辑推荐"), RecommendedNode, QStringLiteral("新书上架"),
                    NewBooksNode);

    // Each topic gets its own list node, FirstTopicNode + 10 * t, and a picture named after that
    // node.
    for (int t = 0; t < TopicCount; ++t) {
        const qint64 node = FirstTopicNode + 10 * t;
        QList<qint64> books;
        for (int i : kTopicBooks[t])
            books.append(ids[i]);
        setNode(node, books);
        const QString picture = QStringLiteral("topic%1.png").arg(node);
        setImage(picture, pictures().topics.at(t));
        // The topic picture URL points at the /images/ path on this server's own base URL.
        addTopic(node, QString::fromUtf8(kTopics[t][0]), QString::fromUtf8(kTopics[t][1]),
                 base + QStringLiteral("/images/") + picture);
    }

    // Banners: a priced book, a web page of the store, a free book.
    for (int k = 0; k < BannerCount; ++k)
        setImage(QStringLiteral("storebanner%1.png").arg(FirstBanner + k),
                 pictures().banners.at(k));
    // Banner pictures are stored first under storebanner<FirstBanner + k>.png; this lambda builds
    // the matching URL. It captures base by reference, which is fine because it is used only
    // inside this function.
    const auto bannerUrl = [&](int k) {
        return base + QStringLiteral("/images/storebanner%1.png").arg(FirstBanner + k);
    };
    // Type 1 banners name a book by its id; kBooks[1] is priced, since 1 % 4 == 1.
    addBanner(FirstBanner, QString::fromUtf8(kBooks[1].title), bannerUrl(0), 1,
              QString::number(ids[1]));
    // The web page is stored like an image but with an HTML content type. Because it is served
    // from /images/, its relative img src finds the second banner picture. Its script counts the
    // list items and writes the number into the note line.
    setImage(QStringLiteral("store-autumn.html"),
             QStringLiteral(
                 "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                 "<meta name=\"viewport\" content=\"width=device-width\"><title>秋季书单</title>"
                 "<style>body{margin:0;font-family:sans-serif;background:#f7f0e4;color:#482c0b}"
                 "img{width:100%;display:block}h1{font-size:20px;margin:12px 16px}"
                 "p{font-size:14px;line-height:1.6;margin:8px 16px}li{margin:6px 0}</style>"
                 "</head><body><img src=\"storebanner%1.png\" alt=\"\">"
                 "<h1>秋季双语书单</h1><p>在凉爽的秋夜，读一本中英双语的经典。</p>"
                 "<ul><li>简·爱 Jane Eyre</li><li>远大前程 Great Expectations</li>"
                 "<li>白鲸 Moby-Dick</li><li>小妇人 Little Women</li></ul>"
                 "<p id=\"note\">Zevrin 书城</p>"
                 "<script>document.getElementById('note').textContent += ' · ' + "
                 "document.querySelectorAll('li').length + ' 本';</script>"
                 "</body></html>")
                 .arg(FirstBanner + 1)
                 .toUtf8(),
             "text/html; charset=utf-8");
    // Type 0 banners carry a full URL instead of a book id.
    addBanner(FirstBanner + 1, QStringLiteral("秋季书单"), bannerUrl(1), 0,
              base + QStringLiteral("/images/store-autumn.html"));
    // kBooks[24] is free, since 24 % 4 == 0.
    addBanner(FirstBanner + 2, QString::fromUtf8(kBooks[24].title), bannerUrl(2), 1,
              QString::number(ids[24]));

    // The first book gets three sample reviews, passed in newest-first order by review time; one
    // holds a <br /> tag inside its text.
    addReview(ids[0], QStringLiteral("读者甲"), QStringLiteral("图书评论"),
              QStringLiteral("第三次重读，依然感动。<br />A book to return to."),
              QStringLiteral("2026-02-01 21:10:00"));
    addReview(ids[0], QStringLiteral("Reader B"), QStringLiteral("图书评论"),
              QStringLiteral("The bilingual switch works well for the dialogue."),
              QStringLiteral("2026-01-28 08:45:00"));
    addReview(ids[0], QStringLiteral("读者丙"), QStringLiteral("图书评论"),
              QStringLiteral("译文流畅。"), QStringLiteral("2026-01-20 19:00:00"));
}

} // namespace zvrtest
