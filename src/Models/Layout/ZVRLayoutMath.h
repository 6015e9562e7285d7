#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The arithmetic of chapter layout, kept apart from the web engine so that it can be checked
// with exact numbers. A chapter page is one CSS column: the engine flows the chapter into
// columns of the view's width, and every element's offsetTop/offsetHeight is a flow value
// (column x page height + top within the column).
class ZVRLayoutMath {
public:
    // What one batched measuring script brings back from the engine.
    struct Child {
        QString id; // the element's id attribute (may be empty or non-numeric)
        double offsetTop = 0;
        double offsetHeight = 0;
        QString innerText;
    };
    struct Measurement {
        bool ok = false; // false when the script failed or its answer was unreadable
        double scrollWidth = 0;
        int childCount = 0;    // document.body.children.length
        QList<Child> children; // filled only when paragraphs were asked for
        QString error;
    };

    // A paragraph's vertical extent in flow coordinates: start S (double) and end E (single
    // precision, S + offsetHeight).
    struct Span {
        int id = 0;
        double start = 0;
        float end = 0;
    };

    // Per paragraph the page it starts and ends on (0 when no page matched), and per page the
    // ids of the paragraphs that end on it (or the last started one when none ends there).
    struct PageMap {
        QList<int> startPage;
        QList<int> endPage;
        QList<QList<int>> endIds;
    };

    // The integer value of a text the way the reader has always read ids: leading white space
    // skipped, an optional sign, then decimal digits up to the first other character; no digits
    // give 0. Values beyond the int range saturate.
    static qint64 integerValue(const QString &text);

    // The server chapter id carried by a page file's name: the second "."-separated field of the
    // last path component ("c.1024.html" gives 1024); a missing or non-numeric field gives 0.
    static int serverChapterIdFromPath(const QString &path);

    // The largest extent the web engine lays out, in points: its layout units are 1/64 point in a
    // 32-bit integer. No scroll width or offset the engine reports lies beyond it.
    static constexpr double kMaxLayoutExtent = 33554431.0;

    // Pages of a chapter: the integer part of scrollWidth / width, capped at the pages the engine
    // can lay out (kMaxLayoutExtent / width); 0 for a zero, negative or non-finite width and for
    // a non-finite or negative scroll width.
    static int pageCount(double scrollWidth, double width);
    static int maxPageCount(double width);

    // Vertical offset of page `index` for pages `height` points high (single precision).
    static float pageOffsetH(int index, float height) { return float(index) * height; }
    static float pageOffset(int index, float width) { return float(index) * width; }

    // The paragraphs of a measurement, in order; in an edition-switch layout the first child (the
    // spacer the reading screen inserted) is no paragraph.
    static QList<Span> spans(const QList<Child> &children, bool skipFirstChild);

    // Which page each paragraph starts and ends on and which paragraphs end on each page.
    // `pageOffsetsH` are the pages' vertical offsets, `height` the page height.
    // A paragraph starts on page T when S > T - 1 and S < T + h, and ends on it when E > T and
    // E < T + h + 1: one point of slack at both ends, so an edge in that point matches both
    // pages and the later one wins for the start and end page. A page without an ending
    // paragraph lists the last paragraph started on it or before it (0 when none has started).
    // Each paragraph finds its pages by a binary search over the pages in offset order, so the
    // cost grows with pages + paragraphs (times a logarithm), not with their product.
    static PageMap pageEndMap(const QList<float> &pageOffsetsH, float height,
                              const QList<Span> &spans);

    // The measuring script: one evaluation that returns JSON text with the scroll width, the
    // number of body children and, when asked, every child's id, offsets and text.
    static QString measureScript(bool withChildren);
    // Reads the measuring script's answer. A missing or broken answer gives ok = false.
    static Measurement parseMeasurement(const QString &json);
};
