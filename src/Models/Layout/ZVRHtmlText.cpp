/*
 * Turns HTML into plain text in one forward scan, without building a tree. plainText walks the
 * markup and jumps over comments and declarations. kindOf sorts each tag into block, line break,
 * preformatted, head, body, skipped or inline. reference decodes character references, using the
 * sorted named table that namedCharacter searches. Every visible character goes through a Writer,
 * which collapses white space, holds line ends back until more text follows, and stops at the
 * length limit. The scan ends as soon as the Writer is full.
 */
#include "Models/Layout/ZVRHtmlText.h"

#include <algorithm>
#include <cstring>

namespace {

// namedCharacter searches the table with lower_bound and strcmp, so any entry added must keep
// strcmp order, upper-case names before lower-case ones.
struct Entity {
    const char *name;
    char16_t value;
};

// The HTML 4 character reference names and "apos", sorted by their bytes.
constexpr Entity kEntities[] = {
    {"AElig", 0x00C6},   {"Aacute", 0x00C1},  {"Acirc", 0x00C2},    {"Agrave", 0x00C0},
    {"Alpha", 0x0391},   {"Aring", 0x00C5},   {"Atilde", 0x00C3},   {"Auml", 0x00C4},
    {"Beta", 0x0392},    {"Ccedil", 0x00C7},  {"Chi", 0x03A7},      {"Dagger", 0x2021},
    {"Delta", 0x0394},   {"ETH", 0x00D0},     {"Eacute", 0x00C9},   {"Ecirc", 0x00CA},
    {"Egrave", 0x00C8},  {"Epsilon", 0x0395}, {"Eta", 0x0397},      {"Euml", 0x00CB},
    {"Gamma", 0x0393},   {"Iacute", 0x00CD},  {"Icirc", 0x00CE},    {"Igrave", 0x00CC},
    {"Iota", 0x0399},    {"Iuml", 0x00CF},    {"Kappa", 0x039A},    {"Lambda", 0x039B},
    {"Mu", 0x039C},      {"Ntilde", 0x00D1},  {"Nu", 0x039D},       {"OElig", 0x0152},
    {"Oacute", 0x00D3},  {"Ocirc", 0x00D4},   {"Ograve", 0x00D2},   {"Omega", 0x03A9},
    {"Omicron", 0x039F}, {"Oslash", 0x00D8},  {"Otilde", 0x00D5},   {"Ouml", 0x00D6},
    {"Phi", 0x03A6},     {"Pi", 0x03A0},      {"Prime", 0x2033},    {"Psi", 0x03A8},
    {"Rho", 0x03A1},     {"Scaron", 0x0160},  {"Sigma", 0x03A3},    {"THORN", 0x00DE},
    {"Tau", 0x03A4},     {"Theta", 0x0398},   {"Uacute", 0x00DA},   {"Ucirc", 0x00DB},
    {"Ugrave", 0x00D9},  {"Upsilon", 0x03A5}, {"Uuml", 0x00DC},     {"Xi", 0x039E},
    {"Yacute", 0x00DD},  {"Yuml", 0x0178},    {"Zeta", 0x0396},     {"aacute", 0x00E1},
    {"acirc", 0x00E2},   {"acute", 0x00B4},   {"aelig", 0x00E6},    {"agrave", 0x00E0},
    {"alefsym", 0x2135}, {"alpha", 0x03B1},   {"amp", 0x0026},      {"and", 0x2227},
    {"ang", 0x2220},     {"apos", 0x0027},    {"aring", 0x00E5},    {"asymp", 0x2248},
    {"atilde", 0x00E3},  {"auml", 0x00E4},    {"bdquo", 0x201E},    {"beta", 0x03B2},
    {"brvbar", 0x00A6},  {"bull", 0x2022},    {"cap", 0x2229},      {"ccedil", 0x00E7},
    {"cedil", 0x00B8},   {"cent", 0x00A2},    {"chi", 0x03C7},      {"circ", 0x02C6},
    {"clubs", 0x2663},   {"cong", 0x2245},    {"copy", 0x00A9},     {"crarr", 0x21B5},
    {"cup", 0x222A},     {"curren", 0x00A4},  {"dArr", 0x21D3},     {"dagger", 0x2020},
    {"darr", 0x2193},    {"deg", 0x00B0},     {"delta", 0x03B4},    {"diams", 0x2666},
    {"divide", 0x00F7},  {"eacute", 0x00E9},  {"ecirc", 0x00EA},    {"egrave", 0x00E8},
    {"empty", 0x2205},   {"emsp", 0x2003},    {"ensp", 0x2002},     {"epsilon", 0x03B5},
    {"equiv", 0x2261},   {"eta", 0x03B7},     {"eth", 0x00F0},      {"euml", 0x00EB},
    {"euro", 0x20AC},    {"exist", 0x2203},   {"fnof", 0x0192},     {"forall", 0x2200},
    {"frac12", 0x00BD},  {"frac14", 0x00BC},  {"frac34", 0x00BE},   {"frasl", 0x2044},
    {"gamma", 0x03B3},   {"ge", 0x2265},      {"gt", 0x003E},       {"hArr", 0x21D4},
    {"harr", 0x2194},    {"hearts", 0x2665},  {"hellip", 0x2026},   {"iacute", 0x00ED},
    {"icirc", 0x00EE},   {"iexcl", 0x00A1},   {"igrave", 0x00EC},   {"image", 0x2111},
    {"infin", 0x221E},   {"int", 0x222B},     {"iota", 0x03B9},     {"iquest", 0x00BF},
    {"isin", 0x2208},    {"iuml", 0x00EF},    {"kappa", 0x03BA},    {"lArr", 0x21D0},
    {"lambda", 0x03BB},  {"lang", 0x2329},    {"laquo", 0x00AB},    {"larr", 0x2190},
    {"lceil", 0x2308},   {"ldquo", 0x201C},   {"le", 0x2264},       {"lfloor", 0x230A},
    {"lowast", 0x2217},  {"loz", 0x25CA},     {"lrm", 0x200E},      {"lsaquo", 0x2039},
    {"lsquo", 0x2018},   {"lt", 0x003C},      {"macr", 0x00AF},     {"mdash", 0x2014},
    {"micro", 0x00B5},   {"middot", 0x00B7},  {"minus", 0x2212},    {"mu", 0x03BC},
    {"nabla", 0x2207},   {"nbsp", 0x00A0},    {"ndash", 0x2013},    {"ne", 0x2260},
    {"ni", 0x220B},      {"not", 0x00AC},     {"notin", 0x2209},    {"nsub", 0x2284},
    {"ntilde", 0x00F1},  {"nu", 0x03BD},      {"oacute", 0x00F3},   {"ocirc", 0x00F4},
    {"oelig", 0x0153},   {"ograve", 0x00F2},  {"oline", 0x203E},    {"omega", 0x03C9},
    {"omicron", 0x03BF}, {"oplus", 0x2295},   {"or", 0x2228},       {"ordf", 0x00AA},
    {"ordm", 0x00BA},    {"oslash", 0x00F8},  {"otilde", 0x00F5},   {"otimes", 0x2297},
    {"ouml", 0x00F6},    {"para", 0x00B6},    {"part", 0x2202},     {"permil", 0x2030},
    {"perp", 0x22A5},    {"phi", 0x03C6},     {"pi", 0x03C0},       {"piv", 0x03D6},
    {"plusmn", 0x00B1},  {"pound", 0x00A3},   {"prime", 0x2032},    {"prod", 0x220F},
    {"prop", 0x221D},    {"psi", 0x03C8},     {"quot", 0x0022},     {"rArr", 0x21D2},
    {"radic", 0x221A},   {"rang", 0x232A},    {"raquo", 0x00BB},    {"rarr", 0x2192},
    {"rceil", 0x2309},   {"rdquo", 0x201D},   {"real", 0x211C},     {"reg", 0x00AE},
    {"rfloor", 0x230B},  {"rho", 0x03C1},     {"rlm", 0x200F},      {"rsaquo", 0x203A},
    {"rsquo", 0x2019},   {"sbquo", 0x201A},   {"scaron", 0x0161},   {"sdot", 0x22C5},
    {"sect", 0x00A7},    {"shy", 0x00AD},     {"sigma", 0x03C3},    {"sigmaf", 0x03C2},
    {"sim", 0x223C},     {"spades", 0x2660},  {"sub", 0x2282},      {"sube", 0x2286},
    {"sum", 0x2211},     {"sup", 0x2283},     {"sup1", 0x00B9},     {"sup2", 0x00B2},
    {"sup3", 0x00B3},    {"supe", 0x2287},    {"szlig", 0x00DF},    {"tau", 0x03C4},
    {"there4", 0x2234},  {"theta", 0x03B8},   {"thetasym", 0x03D1}, {"thinsp", 0x2009},
    {"thorn", 0x00FE},   {"tilde", 0x02DC},   {"times", 0x00D7},    {"trade", 0x2122},
    {"uArr", 0x21D1},    {"uacute", 0x00FA},  {"uarr", 0x2191},     {"ucirc", 0x00FB},
    {"ugrave", 0x00F9},  {"uml", 0x00A8},     {"upsih", 0x03D2},    {"upsilon", 0x03C5},
    {"uuml", 0x00FC},    {"weierp", 0x2118},  {"xi", 0x03BE},       {"yacute", 0x00FD},
    {"yen", 0x00A5},     {"yuml", 0x00FF},    {"zeta", 0x03B6},     {"zwj", 0x200D},
    {"zwnj", 0x200C}};

// Only the HTML white space characters count. A no-break space is not among them.
bool isSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// A tag name must start with an ASCII letter, so text such as "a < 1" stays text.
bool isAsciiAlpha(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Letters, digits and - _ : . are read as part of a tag name or a reference name.
bool isNameChar(QChar c) {
    return isAsciiAlpha(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_' || c == u':' ||
           c == u'.';
}

enum class Kind { Inline, Block, LineBreak, Skip, Pre, Head, Body };

// Names arrive lower-cased, so the comparisons are exact. Any name not listed, unknown ones
// included, is inline and adds no break.
Kind kindOf(const QString &name) {
    static const char *const blocks[] = {
        "address", "article", "aside",    "blockquote", "caption", "center",  "dd",    "div",
        "dl",      "dt",      "fieldset", "figcaption", "figure",  "footer",  "form",  "h1",
        "h2",      "h3",      "h4",       "h5",         "h6",      "header",  "hr",    "html",
        "li",      "main",    "nav",      "ol",         "p",       "section", "table", "tbody",
        "td",      "tfoot",   "th",       "thead",      "tr",      "ul"};
    if (name == QLatin1String("br"))
        return Kind::LineBreak;
    if (name == QLatin1String("pre"))
        return Kind::Pre;
    if (name == QLatin1String("head"))
        return Kind::Head;
    if (name == QLatin1String("body"))
        return Kind::Body;
    if (name == QLatin1String("script") || name == QLatin1String("style") ||
        name == QLatin1String("title") || name == QLatin1String("template"))
        return Kind::Skip;
    for (const char *b : blocks)
        if (name == QLatin1String(b))
            return Kind::Block;
    return Kind::Inline;
}

// Collects the text: white space collapses, line ends are written only before further text.
class Writer {
public:
    // The reserve is capped by the limit, so a small maxLength does not allocate for the whole
    // page.
    Writer(qsizetype capacityHint, qsizetype maxLength) : m_max(maxLength) {
        m_out.reserve(std::min(capacityHint, maxLength));
    }
    bool full() const { return m_full; }
    // A space at a line start is dropped, and a run of spaces becomes one pending flag.
    void space() {
        if (!m_lineStart)
            m_space = true;
    }
    // Asks for a line end only when text has been written since the last one. Nested blocks such
    // as <div><p> therefore give one line end, not two.
    void blockBoundary() {
        if (!m_lineStart && m_breaks == 0)
            m_breaks = 1;
        m_space = false;
        m_lineStart = true;
    }
    // Breaks add up: two <br> in a row give two line ends before the next text.
    void lineBreak() {
        ++m_breaks;
        m_space = false;
        m_lineStart = true;
    }
    void character(char32_t c) {
        if (m_full)
            return;
        // Pending line ends are dropped at the start of the output and never written at its end,
        // so the text neither begins nor ends with a line end.
        if (m_breaks > 0 && !m_out.isEmpty())
            for (int i = 0; i < m_breaks; ++i)
                put(u'\n');
        m_breaks = 0;
        if (m_space)
            put(u' ');
        m_space = false;
        m_lineStart = false;
        // A character above U+FFFF takes two UTF-16 units and is written whole or not at all. With
        // one unit left before the limit, it marks the Writer full instead.
        if (c > 0xFFFF) {
            if (m_out.size() + 2 > m_max) {
                m_full = true;
                return;
            }
            m_out.append(QChar(QChar::highSurrogate(c)));
            m_out.append(QChar(QChar::lowSurrogate(c)));
        } else {
            put(char16_t(c));
        }
    }
    // Pre-formatted text: every character as it is, line ends included.
    void preCharacter(QChar c) {
        // A line end inside pre is a counted break, so blank lines in pre are kept, except before
        // the first text.
        if (c == u'\n') {
            lineBreak();
            return;
        }
        m_lineStart = false;
        character(c.unicode());
    }
    QString take() { return std::move(m_out); }

private:
    void put(char16_t c) {
        // Reaching the limit marks the Writer full, and plainText's loop stops at its next check.
        if (m_out.size() >= m_max) {
            m_full = true;
            return;
        }
        m_out.append(QChar(c));
    }
    QString m_out;
    qsizetype m_max;
    int m_breaks = 0;
    bool m_space = false;
    bool m_lineStart = true;
    bool m_full = false;
};

// Decodes the character reference at html[i] == '&'. Returns the character (U+FFFD for a
// number that names none) and moves `i` past the reference, or returns 0 and leaves `i` when
// there is no reference there.
char32_t reference(const QString &html, qsizetype &i) {
    const qsizetype n = html.size();
    qsizetype j = i + 1;
    if (j < n && html.at(j) == u'#') {
        ++j;
        // Both x and X mark a hexadecimal reference.
        const bool hex = j < n && (html.at(j) == u'x' || html.at(j) == u'X');
        if (hex)
            ++j;
        const qsizetype digitsStart = j;
        char32_t value = 0;
        bool tooBig = false;
        for (; j < n; ++j) {
            const char16_t c = html.at(j).unicode();
            int d = -1;
            if (c >= u'0' && c <= u'9')
                d = c - u'0';
            else if (hex && c >= u'a' && c <= u'f')
                d = c - u'a' + 10;
            else if (hex && c >= u'A' && c <= u'F')
                d = c - u'A' + 10;
            if (d < 0)
                break;
            // Above U+10FFFF the value stops growing, so a long run of digits cannot overflow,
            // though every digit is still consumed.
            if (!tooBig) {
                value = value * (hex ? 16 : 10) + char32_t(d);
                tooBig = value > 0x10FFFF;
            }
        }
        // "&#;" or "&#x" with no digits is no reference, and the '&' is written as text.
        if (j == digitsStart)
            return 0;
        // The ';' is optional for numeric references: "&#65 " decodes to 'A' and leaves the space.
        if (j < n && html.at(j) == u';')
            ++j;
        i = j;
        // Zero, surrogate values and values above U+10FFFF decode to U+FFFD; "&#xD800;" is one
        // example.
        if (tooBig || value == 0 || (value >= 0xD800 && value <= 0xDFFF))
            return 0xFFFD;
        return value;
    }
    const qsizetype nameStart = j;
    // At most 32 name characters are read. A longer run then fails the ';' test.
    while (j < n && j - nameStart < 32 && isNameChar(html.at(j)))
        ++j;
    // Named references need the ';', so "&amp" without it stays as typed.
    if (j == nameStart || j >= n || html.at(j) != u';')
        return 0;
    const QChar c = ZVRHtmlText::namedCharacter(QStringView(html).mid(nameStart, j - nameStart));
    if (c.isNull())
        return 0;
    i = j + 1;
    return c.unicode();
}

// Moves `i` from the character after a tag's name to the character after the tag's '>'; an
// attribute value in quotes may hold '>'. Tells whether the tag ended with "/>".
bool skipTagRest(const QString &html, qsizetype &i) {
    const qsizetype n = html.size();
    bool selfClosing = false;
    while (i < n) {
        const QChar c = html.at(i);
        if (c == u'>') {
            ++i;
            return selfClosing;
        }
        // A quoted value is jumped over whole, so a '>' or '/' inside it neither ends the tag nor
        // marks it self-closing.
        if (c == u'=') {
            ++i;
            while (i < n && isSpace(html.at(i)))
                ++i;
            if (i < n && (html.at(i) == u'"' || html.at(i) == u'\'')) {
                const qsizetype close = html.indexOf(html.at(i), i + 1);
                // An unclosed quote runs to the end of the input.
                i = close < 0 ? n : close + 1;
            }
            selfClosing = false;
            continue;
        }
        // Only a '/' right before the '>' counts. In "<br/ x>", the flag is reset at the next
        // character.
        selfClosing = c == u'/';
        ++i;
    }
    return selfClosing;
}

} // namespace

QChar ZVRHtmlText::namedCharacter(QStringView name) {
    // Longer names are rejected before the lookup, and the key has room for 16 bytes plus the
    // terminating zero.
    if (name.isEmpty() || name.size() > 16)
        return QChar();
    char key[17] = {};
    for (qsizetype k = 0; k < name.size(); ++k) {
        const char16_t c = name.at(k).unicode();
        // A non-ASCII character cannot match any name.
        if (c > 0x7F)
            return QChar();
        key[k] = char(c);
    }
    const auto *end = std::end(kEntities);
    const auto *it =
        std::lower_bound(std::begin(kEntities), end, key,
                         [](const Entity &e, const char *k) { return std::strcmp(e.name, k) < 0; });
    // lower_bound gives the first name not below the key, and only an exact match counts, so case
    // matters: "Eacute" and "eacute" are different entries.
    if (it == end || std::strcmp(it->name, key) != 0)
        return QChar();
    return QChar(it->value);
}

QString ZVRHtmlText::plainText(const QString &html, qsizetype maxLength) {
    const qsizetype n = html.size();
    // The reserve is estimated at half the markup. A negative maxLength is treated as 0 and yields
    // empty text.
    Writer out(n / 2, std::max<qsizetype>(0, maxLength));
    // Text between <head> and </head> is dropped; a <body> tag also ends it.
    bool inHead = false;
    // A depth rather than a flag, so nested pre elements stay preformatted until the last one
    // closes.
    int inPre = 0;
    qsizetype i = 0;
    while (i < n && !out.full()) {
        const QChar c = html.at(i);
        if (c == u'<') {
            // At the end of the input, next is a null QChar, which matches none of the tests
            // below.
            const QChar next = i + 1 < n ? html.at(i + 1) : QChar();
            // A comment runs to the next "-->". An unclosed comment drops the rest of the input.
            if (next == u'!' && QStringView(html).mid(i, 4) == u"<!--") {
                const qsizetype close = html.indexOf(QLatin1String("-->"), i + 4);
                i = close < 0 ? n : close + 3;
                continue;
            }
            // Declarations and processing instructions, such as <!DOCTYPE …> or <?xml …?>, end at
            // the first '>'.
            if (next == u'!' || next == u'?') {
                const qsizetype close = html.indexOf(u'>', i + 2);
                i = close < 0 ? n : close + 1;
                continue;
            }
            const bool endTag = next == u'/';
            const qsizetype nameStart = i + (endTag ? 2 : 1);
            // A '<' not followed by a letter is kept as text, except inside head.
            if (nameStart >= n || !isAsciiAlpha(html.at(nameStart))) {
                if (!inHead)
                    out.character(c.unicode());
                ++i;
                continue;
            }
            qsizetype j = nameStart;
            while (j < n && isNameChar(html.at(j)))
                ++j;
            // Lower-cased so that <P> and <p> are treated alike.
            const QString name = html.mid(nameStart, j - nameStart).toLower();
            i = j;
            // Attributes are skipped before the kind is looked at, so every tag leaves i just past
            // its '>'.
            const bool selfClosing = skipTagRest(html, i);
            switch (kindOf(name)) {
            case Kind::Head:
                inHead = !endTag;
                break;
            case Kind::Body:
                inHead = false;
                out.blockBoundary();
                break;
            case Kind::Skip:
                // An end tag or a self-closing tag of a skipped element skips only itself.
                if (!endTag && !selfClosing) {
                    // Everything up to the element's end tag is left out.
                    const QString close = QStringLiteral("</") + name;
                    qsizetype k = i;
                    // Accepts "</name" only when a non-name character follows, so "</scripts" does
                    // not close a <script>.
                    for (;;) {
                        k = html.indexOf(close, k, Qt::CaseInsensitive);
                        if (k < 0 || k + close.size() >= n ||
                            !isNameChar(html.at(k + close.size())))
                            break;
                        k += close.size();
                    }
                    // Without a matching end tag, the rest of the input is dropped.
                    if (k < 0) {
                        i = n;
                    } else {
                        i = k + close.size();
                        skipTagRest(html, i);
                    }
                }
                break;
            case Kind::LineBreak:
                if (!inHead)
                    out.lineBreak();
                break;
            case Kind::Pre:
                // An end tag lowers the depth but never below 0, and <pre/> opens nothing.
                inPre = endTag ? std::max(0, inPre - 1) : inPre + (selfClosing ? 0 : 1);
                out.blockBoundary();
                break;
            case Kind::Block:
                out.blockBoundary();
                break;
            case Kind::Inline:
                break;
            }
            continue;
        }
        // Inside head, text and references are dropped, but tags are still read so that </head>
        // and <body> are seen.
        if (inHead) {
            ++i;
            continue;
        }
        // An '&' that starts no reference falls through and is written as an ordinary character.
        if (c == u'&') {
            const char32_t r = reference(html, i);
            if (r != 0) {
                // A no-break space shows as a space, but one that never collapses.
                out.character(r == 0xA0 ? U' ' : r);
                continue;
            }
        }
        if (inPre > 0) {
            // A CR LF pair or a lone CR inside pre becomes one line end.
            if (c == u'\r') {
                if (i + 1 < n && html.at(i + 1) == u'\n')
                    ++i;
                out.preCharacter(u'\n');
            } else {
                out.preCharacter(c);
            }
        } else if (isSpace(c)) {
            out.space();
        } else {
            out.character(c.unicode());
        }
        ++i;
    }
    QString text = out.take();
    // A cut never leaves half of a surrogate pair.
    if (!text.isEmpty() && text.back().isHighSurrogate())
        text.chop(1);
    return text;
}
