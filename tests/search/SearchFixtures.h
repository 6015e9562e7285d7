#pragma once

// Books for the in-book search on the real web engine, and an edition laid out chapter by
// chapter with its page list, as the pagination leaves it. Test and benchmark code only: it
// waits in local event loops.

#include "Models/Layout/ZVRChapter.h"
#include "Models/Layout/ZVRChapterDelegate.h"
#include "Models/Layout/ZVRLayoutEngine.h"
#include "Models/ZVRBookEdition.h"
#include "Models/ZVRPage.h"
#include "Utils/ZVREPub.h"
#include "support/EpubBuilder.h"
#include "support/WebTestUtil.h"

#include <QRectF>

#include <memory>

namespace searchtest {

// The word the search fixtures hide, in three letter cases.
inline const QString kWord = QStringLiteral("zebra");

// A paragraph of `length` units of plain English with `insert` placed at its start.
inline QString paragraph(int id, const QString &insert, int length, int seed) {
    return QStringLiteral("<p id=\"%1\">%2%3</p>")
        .arg(id)
        .arg(insert, zvrtest::EpubBuilder::englishText(length, seed));
}

// Four chapters (ids 2001 to 2004), English and Chinese:
//  2001: 30 paragraphs; "Zebra" starts paragraph 1, "ZEBRA" paragraph 13, "zebra" paragraph 26
//  2002: no hit
//  2003: "zebra" starts paragraph 6; paragraph 21 holds quotes, a backslash, mark-up characters,
//        "</script>", accents, a character outside the basic plane and a "%41"
//  2004: a hit after seven characters outside the basic plane (the context cut meets a pair)
inline zvrtest::EpubBuilder searchBook() {
    zvrtest::EpubBuilder b;
    QString c1, c3;
    for (int i = 1; i <= 30; ++i) {
        const QString insert = i == 1    ? QStringLiteral("Zebra ")
                               : i == 13 ? QStringLiteral("ZEBRA ")
                               : i == 26 ? QStringLiteral("zebra ")
                                         : QString();
        c1 += paragraph(i, insert, 420, i);
        c3 += i == 21 ? QStringLiteral("<p id=\"21\">He wrote &quot;it's&quot; and a back\\slash "
                                       "&lt;b&gt;bold&lt;/b&gt; x&lt;/script&gt;y then Café "
                                       "100%41 😀 zebra crossing.</p>")
                      : paragraph(i, i == 6 ? QStringLiteral("zebra ") : QString(), 420, 40 + i);
    }
    b.addChapter(2001, QStringLiteral("<p id=\"1\">斑马在草原上奔跑。</p>"), c1);
    b.addChapter(2002, QStringLiteral("<p id=\"1\">没有。</p>"),
                 zvrtest::EpubBuilder::paragraphs(1, 20, false, 400, 3));
    b.addChapter(2003, QStringLiteral("<p id=\"1\">没有。</p>"), c3);
    b.addChapter(2004, QStringLiteral("<p id=\"1\">没有。</p>"),
                 QStringLiteral("<p id=\"1\">😀😀😀😀😀😀😀 zebra at the end.</p>"));
    return b;
}

// `chapters` chapters of `paragraphs` paragraphs (ids 3001 ...); the word stands in one paragraph
// of every third chapter, `hitChapters` chapters in all.
inline zvrtest::EpubBuilder benchBook(int chapters, int paragraphs, int hitChapters) {
    zvrtest::EpubBuilder b;
    int placed = 0;
    for (int c = 0; c < chapters; ++c) {
        const bool hit = placed < hitChapters && c % 3 == 1;
        QString en, zh;
        for (int i = 1; i <= paragraphs; ++i) {
            en += paragraph(i, hit && i == paragraphs / 2 ? QStringLiteral("zebra ") : QString(),
                            600, c * 7 + i);
            zh += QStringLiteral("<p id=\"%1\">%2</p>")
                      .arg(i)
                      .arg(zvrtest::EpubBuilder::chineseText(300, c * 7 + i));
        }
        if (hit)
            ++placed;
        b.addChapter(3001 + c, zh, en);
    }
    return b;
}

class LayoutWaiter : public ZVRChapterDelegate {
public:
    void chapterDidFinishLoad(const std::shared_ptr<ZVRChapter> &) override { ++reports; }
    int reports = 0;
};

// The edition at `epubPath` with every chapter laid out (with paragraphs) on one view of the
// page size, and its page list; null when the edition is invalid or a layout does not finish.
inline std::shared_ptr<ZVRBookEdition> laidOutEdition(const QString &epubPath, int language,
                                                      int bookId, const QRectF &window) {
    auto epub = ZVREPub::initWithEPubPath(epubPath, language, bookId);
    if (!epub || !epub->epubValid)
        return nullptr;
    auto engine = ZVRLayoutEngine::create(window.size());
    auto edition = ZVRBookEdition::initWithLanguageType(language);
    for (const auto &c : epub->spineArray) {
        LayoutWaiter w;
        c->setDelegate(&w);
        c->setIsParseParagraph(true);
        c->setWebview(engine);
        c->loadChapterWithWindowSize(window, 18, language, -1);
        const bool ok = zvrtest::waitUntil([&] { return w.reports == 1; }, 60000);
        c->setDelegate(nullptr);
        c->setWebview(nullptr);
        if (!ok)
            return nullptr;
        edition->chapters.append(c);
        edition->pageArray.append(c->pageArray());
    }
    edition->allFilesParsed = true;
    return edition;
}

} // namespace searchtest
