/*
 * Holds the pure arithmetic of chapter layout. It reads ids leniently, turns a scroll width into a
 * page count bounded by the engine's extent, turns measured body children into paragraph spans,
 * and maps spans to pages. The usual order is: measureScript runs in the engine, parseMeasurement
 * reads its answer, spans converts the children, then pageEndMap takes page offsets from
 * pageOffsetH. No state is shared between calls.
 */
#include "Models/Layout/ZVRLayoutMath.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <limits>

// Works like atoi: "  -42x" gives -42, and "abc" gives 0 because the loop stops before any digit.
qint64 ZVRLayoutMath::integerValue(const QString &text) {
    int i = 0;
    const int n = int(text.size());
    while (i < n && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == u'-' || text.at(i) == u'+')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    qint64 value = 0;
    // The limit is INT_MAX + 1, so the negative side can reach INT_MIN exactly. Clamping after
    // each digit keeps value * 10 far inside qint64.
    constexpr qint64 limit = qint64(std::numeric_limits<int>::max()) + 1;
    for (; i < n; ++i) {
        const QChar c = text.at(i);
        if (c < u'0' || c > u'9')
            break;
        value = value * 10 + (c.unicode() - u'0');
        if (value > limit) {
            value = limit;
            // keep consuming digits without growing
        }
    }
    // "-99999999999" saturates at 2147483648, which negates to INT_MIN. "+99999999999" is capped
    // to INT_MAX by the min below.
    if (negative)
        return std::max<qint64>(-value, std::numeric_limits<int>::min());
    return std::min<qint64>(value, std::numeric_limits<int>::max());
}

// "/b/c.1024.html" gives the name "c.1024.html", whose field 1 is "1024", so the id is 1024.
// "c.html" gives the field "html", hence 0. "chapter" has one field, hence 0.
int ZVRLayoutMath::serverChapterIdFromPath(const QString &path) {
    const QString name = path.section(u'/', -1);
    const QStringList fields = name.split(u'.');
    if (fields.size() < 2)
        return 0;
    return int(integerValue(fields.at(1)));
}

// The negated test also rejects NaN. Width 400 gives floor(33554431 / 400) = 83886. The min
// matters for widths below 1, where the quotient exceeds the extent itself.
int ZVRLayoutMath::maxPageCount(double width) {
    if (!(width > 0) || !std::isfinite(width))
        return 0;
    return int(std::min(std::floor(kMaxLayoutExtent / width), double(kMaxLayoutExtent)));
}

int ZVRLayoutMath::pageCount(double scrollWidth, double width) {
    if (!(width > 0) || !std::isfinite(width) || !std::isfinite(scrollWidth) || scrollWidth <= 0)
        return 0;
    // Scroll width 1250 at width 400 gives floor(3.125) = 3, so a partial last column is not
    // counted. The comparison is made in double before the cast, so a huge quotient never
    // overflows the int conversion.
    const double pages = std::floor(scrollWidth / width);
    const int cap = maxPageCount(width);
    return pages >= double(cap) ? cap : int(pages);
}

QList<ZVRLayoutMath::Span> ZVRLayoutMath::spans(const QList<Child> &children, bool skipFirstChild) {
    QList<Span> out;
    out.reserve(children.size());
    // With skipFirstChild, span k comes from child k + 1.
    for (qsizetype k = skipFirstChild ? 1 : 0; k < children.size(); ++k) {
        const Child &c = children.at(k);
        Span s;
        s.id = int(integerValue(c.id));
        s.start = c.offsetTop;
        // The end is summed in double and then rounded to float, matching the single-precision
        // bounds used in pageEndMap.
        s.end = float(c.offsetTop + c.offsetHeight);
        out.append(s);
    }
    return out;
}

ZVRLayoutMath::PageMap ZVRLayoutMath::pageEndMap(const QList<float> &pageOffsetsH, float height,
                                                 const QList<Span> &spans) {
    PageMap map;
    const qsizetype pageCount = pageOffsetsH.size();
    // Spans that match no page keep 0. Each page's endIds list stays empty until filled.
    map.startPage = QList<int>(spans.size(), 0);
    map.endPage = QList<int>(spans.size(), 0);
    map.endIds = QList<QList<int>>(pageCount);

    // The pages in offset order (a page whose offset is not a number matches nothing). Every
    // bound below is a non-decreasing function of the page offset T, so the pages a value
    // matches are one run of this order: found by a binary search, walked to its end.
    QList<qsizetype> order;
    order.reserve(pageCount);
    for (qsizetype p = 0; p < pageCount; ++p)
        if (!std::isnan(pageOffsetsH.at(p)))
            order.append(p);
    // The stable sort keeps pages with equal offsets in page-index order.
    std::stable_sort(order.begin(), order.end(), [&pageOffsetsH](qsizetype a, qsizetype b) {
        return pageOffsetsH.at(a) < pageOffsetsH.at(b);
    });
    auto top = [&](qsizetype k) { return pageOffsetsH.at(order.at(k)); };
    // These are the header's bounds, computed in float: S > T - 1, S < T + h, and E < T + h + 1.
    // Each rises with T, so the matching pages form one contiguous run in `order`.
    auto startLow = [&](qsizetype k) { return float(top(k) - 1.0f); };
    auto startHigh = [&](qsizetype k) { return float(top(k) + height); };
    auto endHigh = [&](qsizetype k) { return float(float(top(k) + height) + 1.0f); };
    // The first position in `order` whose bound lies above `value`.
    auto firstAbove = [&](auto bound, double value) {
        qsizetype lo = 0, hi = order.size();
        while (lo < hi) {
            const qsizetype mid = lo + (hi - lo) / 2;
            if (double(bound(mid)) > value)
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    };

    // Per page, the last paragraph (in list order) that starts on it.
    QList<qsizetype> lastStarted(pageCount, -1);
    for (qsizetype k = 0; k < spans.size(); ++k) {
        const Span &s = spans.at(k);
        // Starts on T when S > T - 1 and S < T + h.
        int startPage = -1;
        // With h = 100, pages at 0, 100 and 200, and S = 99.5: the search starts at T = 0. 99.5 >
        // -1 matches, T = 100 matches (99.5 > 99), and T = 200 fails. The start page is 1, and
        // both pages record this span in lastStarted.
        for (qsizetype j = firstAbove(startHigh, s.start);
             j < order.size() && s.start > double(startLow(j)); ++j) {
            const qsizetype page = order.at(j);
            // The max is over page indexes, not offsets: the highest-numbered matching page wins.
            startPage = std::max(startPage, int(page));
            lastStarted[page] = k;
        }
        if (startPage >= 0)
            map.startPage[k] = startPage;
        // Ends on T when E > T and E < T + h + 1.
        int endPage = -1;
        // The test E > T is strict. E = 200 with h = 100 ends on page 1 only, since 200 > 200
        // fails for the page at 200.
        for (qsizetype j = firstAbove(endHigh, double(s.end)); j < order.size() && s.end > top(j);
             ++j) {
            const qsizetype page = order.at(j);
            endPage = std::max(endPage, int(page));
            map.endIds[page].append(s.id);
        }
        if (endPage >= 0)
            map.endPage[k] = endPage;
    }
    // Pages are walked in index order. A page where nothing ends gets the id of the last paragraph
    // started on it or on an earlier page, or 0 if none has started.
    int lastStartedId = 0;
    for (qsizetype page = 0; page < pageCount; ++page) {
        if (lastStarted.at(page) >= 0)
            lastStartedId = spans.at(lastStarted.at(page)).id;
        if (map.endIds.at(page).isEmpty())
            map.endIds[page].append(lastStartedId);
    }
    return map;
}

QString ZVRLayoutMath::measureScript(bool withChildren) {
    // Runs in the application world of the page; every read is batched into one answer.
    static const QString script =
        QStringLiteral("(function(){try{"
                       "var d=document.documentElement,b=document.body;"
                       "var r={sw:d?d.scrollWidth:0,n:b?b.children.length:0,c:[]};"
                       "if(%1&&b){for(var k=0;k<b.children.length;k++){var e=b.children[k];"
                       "r.c.push([String(e.id||''),e.offsetTop,e.offsetHeight,e.innerText||'']);}}"
                       "return JSON.stringify(r);"
                       "}catch(x){return JSON.stringify({error:String(x)});}})()");
    // The script text is built once; only the true/false literal for the child loop varies.
    return script.arg(withChildren ? QStringLiteral("true") : QStringLiteral("false"));
}

ZVRLayoutMath::Measurement ZVRLayoutMath::parseMeasurement(const QString &json) {
    Measurement m;
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        m.error = QStringLiteral("unreadable measurement");
        return m;
    }
    const QJsonObject o = doc.object();
    // The script's catch branch answers {error: ...}. Its message becomes the error, and ok stays
    // false.
    if (o.contains(QStringLiteral("error"))) {
        m.error = o.value(QStringLiteral("error")).toString();
        return m;
    }
    // Missing or mistyped keys read as 0, so a partial object still counts as ok.
    m.scrollWidth = o.value(QStringLiteral("sw")).toDouble();
    m.childCount = o.value(QStringLiteral("n")).toInt();
    const QJsonArray children = o.value(QStringLiteral("c")).toArray();
    m.children.reserve(children.size());
    for (const QJsonValue &v : children) {
        // A child entry that is not an array, or is too short, yields undefined values: an empty
        // id and zero offsets.
        const QJsonArray a = v.toArray();
        Child c;
        c.id = a.at(0).toString();
        c.offsetTop = a.at(1).toDouble();
        c.offsetHeight = a.at(2).toDouble();
        c.innerText = a.at(3).toString();
        m.children.append(c);
    }
    m.ok = true;
    return m;
}
