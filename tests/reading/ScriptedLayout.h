#pragma once

// A scripted layout engine for the reading tests: it stacks a chapter's paragraphs with heights
// written into the page ("data-h" attributes), so that every offset is an exact number. No web
// engine and no widgets.

#include "Models/Layout/ZVRChapter.h"
#include "Models/Layout/ZVRLayoutEngine.h"
#include "Models/Layout/ZVRLayoutMath.h"
#include "Models/ZVRPage.h"
#include "Models/ZVRParagraph.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>

#include <cmath>

namespace readingtest {

// The measurement of a page whose body children carry id and data-h; a spacer script adds a
// first child of its height. The flow is continuous: a child starts where the previous ends.
// With `fontScale` the heights grow with the font size of the edition's style sheet (18 points
// is the scale of the written heights), as a real layout does.
inline ZVRLayoutMath::Measurement measure(const QString &html, const QString &preScript,
                                          double width, double height, bool withChildren,
                                          double fontScale = 1.0) {
    ZVRLayoutMath::Measurement m;
    m.ok = true;
    QList<ZVRLayoutMath::Child> children;
    static const QRegularExpression spacer(QStringLiteral("setAttribute\\(\"id\", \"([^\"]*)\"\\);"
                                                          "div\\.style\\.height = \"([0-9.]+)"));
    const auto sm = spacer.match(preScript);
    double top = 0;
    if (sm.hasMatch()) {
        ZVRLayoutMath::Child c;
        c.id = sm.captured(1);
        c.offsetTop = 0;
        c.offsetHeight = sm.captured(2).toDouble();
        top = c.offsetHeight;
        children << c;
    }
    static const QRegularExpression el(
        QStringLiteral("<(p|div)\\s+id=\"([^\"]*)\"\\s+data-h=\"([0-9.]+)\"[^>]*>(.*?)</\\1>"),
        QRegularExpression::DotMatchesEverythingOption);
    auto it = el.globalMatch(html);
    while (it.hasNext()) {
        const auto x = it.next();
        ZVRLayoutMath::Child c;
        c.id = x.captured(2);
        c.offsetTop = top;
        c.offsetHeight = std::round(x.captured(3).toDouble() * fontScale);
        c.innerText = x.captured(4);
        top += c.offsetHeight;
        children << c;
    }
    m.childCount = int(children.size());
    if (withChildren)
        m.children = children;
    m.scrollWidth = std::max(1.0, std::ceil(top / height)) * width;
    return m;
}

// The page a request of an engine (layout or search) names: its html, else its page file.
template <typename Request> QByteArray pageOf(const Request &r) {
    if (!r.html.isEmpty() || !r.htmlIsFile)
        return r.html;
    QFile f(r.pagePath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ScriptedEngine : public ZVRLayoutEngine {
public:
    explicit ScriptedEngine(const QSizeF &size) : m_size(size) {}
    QSizeF viewSize() const override { return m_size; }
    void layout(const Request &r, Done done) override {
        const QByteArray html = pageOf(r);
        double scale = 1.0;
        if (scaleWithFont) {
            QFile css(r.basePath + QStringLiteral("/stylesheet.css"));
            static const QRegularExpression font(QStringLiteral("font-size:([0-9]+)px"));
            if (css.open(QIODevice::ReadOnly)) {
                const auto m = font.match(QString::fromUtf8(css.readAll()));
                if (m.hasMatch())
                    scale = m.captured(1).toDouble() / 18.0;
            }
        }
        if (holding.contains(QFileInfo(r.pagePath).fileName())) {
            held.append(std::move(done)); // never answered while the test runs
            return;
        }
        if (failing.contains(QFileInfo(r.pagePath).fileName())) {
            ZVRLayoutMath::Measurement bad;
            bad.ok = false;
            bad.error = QStringLiteral("scripted failure");
            ++layouts;
            QTimer::singleShot(0, [done, bad] { done(bad); });
            return;
        }
        const auto m = measure(QString::fromUtf8(html), r.preScript, m_size.width(),
                               m_size.height(), r.withChildren, scale);
        ++layouts;
        QTimer::singleShot(0, [done, m] { done(m); });
    }
    static inline int layouts = 0;
    // Heights follow the style sheet's font size.
    static inline bool scaleWithFont = false;
    // Page files (by name) whose layout fails.
    static inline QStringList failing;
    // Page files (by name) whose layout never finishes; their answers wait here.
    static inline QStringList holding;
    static inline QList<Done> held;

private:
    QSizeF m_size;
};

// Fills a chapter's paragraph list and page-end map as the content page does before it shows a
// page of the other edition.
inline void measureParagraphs(const std::shared_ptr<ZVRChapter> &chapter, double height) {
    const auto m = measure(QString::fromUtf8(chapter->readPage()), QString(), 320, height, true);
    const auto spans = ZVRLayoutMath::spans(m.children, false);
    QList<float> tops;
    for (const auto &p : chapter->pageArray())
        tops << p->pageOffsetH;
    const auto map = ZVRLayoutMath::pageEndMap(tops, float(height), spans);
    QList<std::shared_ptr<ZVRParagraph>> paras;
    for (int i = 0; i < spans.size(); ++i) {
        auto p = std::make_shared<ZVRParagraph>();
        p->paragraphId = spans[i].id;
        p->paragraphStartOffset = spans[i].start;
        p->paragraphEndOffset = spans[i].end;
        p->paragraphStartPage = map.startPage.value(i);
        p->paragraphEndPage = map.endPage.value(i);
        p->paragString = m.children[i].innerText;
        p->stringCount = int(p->paragString.size());
        paras << p;
    }
    QMap<QString, QList<int>> dict;
    for (int i = 0; i < map.endIds.size(); ++i)
        dict.insert(QString::number(i), map.endIds[i]);
    chapter->setParagraphArray(paras);
    chapter->setParagraphEndDict(dict);
}

} // namespace readingtest
