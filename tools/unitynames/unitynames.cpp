// zvr-unity-names: finds the file-scope names that would clash when a library's sources are
// compiled as one unity batch.
//
// A unity build pastes several .cpp files of one target into one translation unit, so a name
// each file keeps to itself (in an anonymous namespace, `static`, a const variable, a type, an
// alias or a macro defined in the .cpp) meets the same name of another file of the target:
// a redefinition, or worse an overload that a call may pick silently. Whether two such files
// land in the same batch depends on their places in the target's list, so a clash can hide in
// every build but the one with the unlucky order. This tool reads every source of every unity
// target and reports each such name kept by more than one file of a target, whatever the
// batches.
//
// Input: a list file written by CMake (see the top CMakeLists.txt):
//     build <build dir>          (generated sources under it are left out)
//     target <name> <source dir>
//     <source>
//     ...
// where a relative source is read from the source dir. Exit code 0 when no name repeats,
// 1 when one does (each is printed), 2 when the list or a source cannot be read.
// `--list` prints every name found, file by file (to see what the reader makes of a file).

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Token {
    enum Kind { Identifier, Number, Punct } kind;
    std::string text;
    int line;
};

struct Lexed {
    std::vector<Token> tokens;
    // Macros the file defines and does not undefine again, with their lines.
    std::map<std::string, int> macros;
};

bool identStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool identChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Reads one file into tokens: comments, string and character literals (raw ones included) are
// dropped, preprocessor lines are read for #define and #undef only.
Lexed lex(const std::string &src) {
    Lexed out;
    size_t i = 0;
    const size_t n = src.size();
    int line = 1;
    bool lineStart = true; // only blanks since the last line break
    auto advance = [&](size_t count) {
        for (size_t k = 0; k < count && i < n; ++k, ++i)
            if (src[i] == '\n')
                ++line;
    };
    while (i < n) {
        const char c = src[i];
        if (c == '\n') {
            lineStart = true;
            advance(1);
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            advance(1);
            continue;
        }
        if (c == '/' && i + 1 < n && src[i + 1] == '/') {
            while (i < n && src[i] != '\n')
                advance(1);
            continue;
        }
        if (c == '/' && i + 1 < n && src[i + 1] == '*') {
            advance(2);
            while (i < n && !(src[i] == '*' && i + 1 < n && src[i + 1] == '/'))
                advance(1);
            advance(2);
            continue;
        }
        if (c == '#' && lineStart) {
            // The directive with its continuation lines, comments dropped.
            std::string directive;
            const int at = line;
            while (i < n && src[i] != '\n') {
                if (src[i] == '\\' && i + 1 < n && src[i + 1] == '\n') {
                    advance(2);
                    directive += ' ';
                    continue;
                }
                if (src[i] == '/' && i + 1 < n && src[i + 1] == '/')
                    break;
                if (src[i] == '/' && i + 1 < n && src[i + 1] == '*') {
                    advance(2);
                    while (i < n && !(src[i] == '*' && i + 1 < n && src[i + 1] == '/'))
                        advance(1);
                    advance(2);
                    directive += ' ';
                    continue;
                }
                directive += src[i];
                advance(1);
            }
            while (i < n && src[i] != '\n')
                advance(1);
            std::istringstream words(directive.substr(1));
            std::string what, name;
            words >> what >> name;
            if (!name.empty()) {
                const size_t paren = name.find('(');
                if (paren != std::string::npos)
                    name.resize(paren);
            }
            if (what == "define" && !name.empty())
                out.macros[name] = at;
            else if (what == "undef" && !name.empty())
                out.macros.erase(name);
            continue;
        }
        lineStart = false;
        // String and character literals, with their prefixes (u8, u, U, L, R).
        if (identStart(c)) {
            size_t j = i;
            while (j < n && identChar(src[j]))
                ++j;
            const std::string word = src.substr(i, j - i);
            const bool prefix = word == "R" || word == "u8R" || word == "uR" || word == "UR" ||
                                word == "LR" || word == "u8" || word == "u" || word == "U" ||
                                word == "L";
            if (prefix && j < n && (src[j] == '"' || (src[j] == '\'' && word.back() != 'R'))) {
                if (word.back() == 'R' && src[j] == '"') {
                    // R"delim( ... )delim"
                    size_t open = src.find('(', j);
                    if (open == std::string::npos) {
                        advance(n - i);
                        break;
                    }
                    const std::string close = ")" + src.substr(j + 1, open - j - 1) + "\"";
                    size_t end = src.find(close, open);
                    end = end == std::string::npos ? n : end + close.size();
                    advance(end - i);
                    continue;
                }
                advance(j - i); // the prefix; the literal follows
                continue;
            }
            out.tokens.push_back({Token::Identifier, word, line});
            advance(j - i);
            continue;
        }
        if (c == '"' || c == '\'') {
            advance(1);
            while (i < n && src[i] != c && src[i] != '\n') {
                if (src[i] == '\\')
                    advance(1);
                advance(1);
            }
            advance(1);
            continue;
        }
        // Numbers, with digit separators and exponents.
        if (std::isdigit(static_cast<unsigned char>(c)) ||
            (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(src[i + 1])))) {
            size_t j = i + 1;
            while (j < n) {
                const char d = src[j];
                if (identChar(d) || d == '.' || d == '\'') {
                    ++j;
                } else if ((d == '+' || d == '-') && (src[j - 1] == 'e' || src[j - 1] == 'E' ||
                                                      src[j - 1] == 'p' || src[j - 1] == 'P')) {
                    ++j;
                } else {
                    break;
                }
            }
            out.tokens.push_back({Token::Number, src.substr(i, j - i), line});
            advance(j - i);
            continue;
        }
        if (c == ':' && i + 1 < n && src[i + 1] == ':') {
            out.tokens.push_back({Token::Punct, "::", line});
            advance(2);
            continue;
        }
        if (c == '-' && i + 1 < n && src[i + 1] == '>') {
            out.tokens.push_back({Token::Punct, "->", line});
            advance(2);
            continue;
        }
        out.tokens.push_back({Token::Punct, std::string(1, c), line});
        advance(1);
    }
    return out;
}

struct Name {
    std::string key; // namespace path and name, as "a::b::name"
    int line;
};

bool isKeyword(const std::string &s) {
    static const std::set<std::string> keywords = {
        "alignas",  "auto",      "bool",      "char",         "char8_t",  "char16_t", "char32_t",
        "const",    "constexpr", "consteval", "constinit",    "decltype", "double",   "explicit",
        "extern",   "float",     "inline",    "int",          "long",     "mutable",  "noexcept",
        "short",    "signed",    "static",    "thread_local", "typename", "unsigned", "void",
        "volatile", "wchar_t",   "operator",  "const_cast",   "sizeof",   "template", "return",
        "new",      "delete",    "this",      "nullptr",      "true",     "false",    "override",
        "final"};
    return keywords.count(s) > 0;
}

class Reader {
public:
    Reader(const std::vector<Token> &t) : m_t(t) {}

    std::vector<Name> names() {
        size_t i = 0;
        // A '}' the file scope does not expect ends nothing: reading goes on after it.
        while (i < m_t.size())
            scope(i, {}, false);
        return m_names;
    }

private:
    const std::vector<Token> &m_t;
    std::vector<Name> m_names;

    bool is(size_t i, const char *text) const { return i < m_t.size() && m_t[i].text == text; }

    // Skips a balanced group opened at `i` (one of "([{<"); returns the index after it.
    size_t skipGroup(size_t i) const {
        const size_t start = i;
        const std::string open = m_t[i].text;
        const std::string close = open == "(" ? ")" : open == "[" ? "]" : open == "{" ? "}" : ">";
        int depth = 0;
        for (; i < m_t.size(); ++i) {
            const std::string &s = m_t[i].text;
            if (open == "<") {
                // Template arguments: brackets inside are balanced on their own; a ';' means the
                // '<' was a comparison after all.
                if (s == "(" || s == "[" || s == "{") {
                    i = skipGroup(i) - 1;
                    continue;
                }
                if (s == ";")
                    return start + 1;
            } else if (s != open && s != close && (s == "(" || s == "[" || s == "{")) {
                i = skipGroup(i) - 1;
                continue;
            }
            if (s == open)
                ++depth;
            else if (s == close && --depth == 0)
                return i + 1;
        }
        return m_t.size();
    }

    void record(const std::vector<std::string> &path, const std::string &name, int line) {
        std::string key;
        for (const auto &p : path)
            key += p + "::";
        m_names.push_back({key + name, line});
    }

    // Declarations up to the end of the file or the '}' that closes this scope.
    void scope(size_t &i, const std::vector<std::string> &path, bool anonymous) {
        while (i < m_t.size()) {
            const std::string &s = m_t[i].text;
            if (s == "}") {
                ++i;
                return;
            }
            if (s == ";") {
                ++i;
                continue;
            }
            if (s == "namespace" || (s == "inline" && is(i + 1, "namespace"))) {
                if (s == "inline")
                    ++i;
                ++i;
                std::vector<std::string> inner = path;
                bool named = false;
                while (i < m_t.size() && !is(i, "{") && !is(i, ";") && !is(i, "=")) {
                    if (m_t[i].kind == Token::Identifier && m_t[i].text != "inline") {
                        inner.push_back(m_t[i].text);
                        named = true;
                    }
                    ++i;
                }
                if (is(i, "{")) {
                    ++i;
                    scope(i, inner, anonymous || !named);
                } else {
                    // A namespace alias: the same alias to the same namespace may repeat.
                    while (i < m_t.size() && !is(i, ";"))
                        ++i;
                }
                continue;
            }
            if (s == "extern" && is(i + 1, "{")) {
                // extern "C" { ... } (the literal is gone): the same scope.
                i += 2;
                scope(i, path, anonymous);
                continue;
            }
            declaration(i, path, anonymous);
        }
    }

    // One declaration at namespace scope, from `i` to past its ';' or its body.
    void declaration(size_t &i, const std::vector<std::string> &path, bool anonymous) {
        const size_t start = i;
        size_t head = m_t.size(); // the end of the part before a body or an initializer
        bool initialised = false;
        bool typeBody = false;
        const bool typeKey = startsWithClassKey(start);
        while (i < m_t.size()) {
            const std::string &s = m_t[i].text;
            if (s == ";") {
                head = std::min(head, i);
                ++i;
                break;
            }
            if (s == "}") {
                // Unbalanced: leave it to the scope that owns it.
                head = std::min(head, i);
                break;
            }
            if (s == "(" || s == "[") {
                i = skipGroup(i);
                continue;
            }
            if (s == "namespace" && i > start) {
                // A macro's call without a ';' before it: the namespace is read by the scope.
                head = std::min(head, i);
                break;
            }
            if (s == "<" && !initialised && i > start && !is(i - 1, "operator") &&
                (m_t[i - 1].kind == Token::Identifier || is(i - 1, "template"))) {
                i = skipGroup(i);
                continue;
            }
            if (s == "=" && !initialised && !is(i - 1, "operator")) {
                initialised = true;
                head = std::min(head, i);
                ++i;
                continue;
            }
            if (s == ":" && !initialised && !typeKey && i > start && is(i - 1, ")")) {
                // A constructor's member initialisers, then its body.
                head = std::min(head, i);
                i = skipInitialisers(i + 1);
                continue;
            }
            if (s == "{") {
                head = std::min(head, i);
                if (initialised || (typeKey && typeBody)) {
                    // A braced initialiser (or one after a type's body).
                    i = skipGroup(i);
                    continue;
                }
                if (typeKey) {
                    typeBody = true;
                    i = skipGroup(i);
                    continue; // declarators may follow up to the ';'
                }
                // A function's body ends the declaration.
                i = skipGroup(i);
                break;
            }
            ++i;
        }
        if (i == start) // a stray '}' belongs to the caller
            return;
        name(start, std::min(head, i), path, anonymous, typeBody);
    }

    size_t skipInitialisers(size_t i) const {
        while (i < m_t.size()) {
            const std::string &s = m_t[i].text;
            if (s == "(" || s == "<") {
                i = skipGroup(i);
                continue;
            }
            if (s == "{") {
                // A braced member initialiser follows a name; the body follows ')' or '}'.
                if (i > 0 && (m_t[i - 1].kind == Token::Identifier || is(i - 1, ">"))) {
                    i = skipGroup(i);
                    continue;
                }
                return i;
            }
            if (s == ";")
                return i;
            ++i;
        }
        return i;
    }

    size_t skipPrefix(size_t i, size_t end) const {
        while (i < end) {
            if (is(i, "template") && is(i + 1, "<")) {
                i = skipGroup(i + 1);
            } else if (is(i, "[") && is(i + 1, "[")) {
                i = skipGroup(i);
            } else if (is(i, "alignas") && is(i + 1, "(")) {
                i = skipGroup(i + 1);
            } else if (is(i, "export")) {
                ++i;
            } else {
                break;
            }
        }
        return i;
    }

    bool startsWithClassKey(size_t i) const {
        i = skipPrefix(i, m_t.size());
        while (i < m_t.size() && (is(i, "static") || is(i, "inline") || is(i, "constexpr") ||
                                  is(i, "const") || is(i, "typedef")))
            ++i;
        return is(i, "class") || is(i, "struct") || is(i, "union") || is(i, "enum");
    }

    // The name a declaration [start, end) gives, recorded when it stays inside its file.
    void name(size_t start, size_t end, const std::vector<std::string> &path, bool anonymous,
              bool typeBody) {
        size_t i = skipPrefix(start, end);
        if (i >= end)
            return;
        // A template defined in the file (an explicit specialisation, "template <>", belongs to
        // a template declared elsewhere).
        const bool templated = i != start && is(start, "template") && !is(start + 2, ">");
        if (is(i, "static_assert") || is(i, "friend"))
            return;
        if (is(i, "extern"))
            return; // names an entity defined elsewhere
        if (is(i, "using")) {
            // using X = ...; (an alias). using namespace / using A::b name nothing new here.
            if (i + 2 < m_t.size() && m_t[i + 1].kind == Token::Identifier && is(i + 2, "="))
                record(path, m_t[i + 1].text, m_t[i + 1].line);
            return;
        }
        bool local = anonymous;
        bool typedefed = false;
        for (size_t k = i; k < end; ++k) {
            const std::string &s = m_t[k].text;
            if (s == "static" || s == "constexpr" || s == "thread_local")
                local = true;
            if (s == "typedef")
                typedefed = true;
        }
        // class/struct/union/enum NAME with a body: a type of this file.
        size_t k = i;
        while (k < end && (is(k, "static") || is(k, "inline") || is(k, "constexpr") ||
                           is(k, "const") || is(k, "typedef")))
            ++k;
        if (is(k, "class") || is(k, "struct") || is(k, "union") || is(k, "enum")) {
            ++k;
            if (is(k, "class") || is(k, "struct"))
                ++k;
            while (k < end && ((is(k, "[") && is(k + 1, "[")) || is(k, "alignas"))) {
                k = is(k, "alignas") ? skipGroup(k + 1) : skipGroup(k);
            }
            if (typeBody && k < end && m_t[k].kind == Token::Identifier && !is(k + 1, "::") &&
                !is(k + 1, "<"))
                record(path, m_t[k].text, m_t[k].line);
            return; // declarators after a body are rare at file scope: not read
        }
        if (typedefed) {
            // typedef ... NAME;  or  typedef R (*NAME)(...);
            for (size_t m = i; m + 2 < end; ++m)
                if (is(m, "(") && is(m + 1, "*") && m_t[m + 2].kind == Token::Identifier) {
                    record(path, m_t[m + 2].text, m_t[m + 2].line);
                    return;
                }
            for (size_t m = end; m > i; --m)
                if (m_t[m - 1].kind == Token::Identifier) {
                    record(path, m_t[m - 1].text, m_t[m - 1].line);
                    return;
                }
            return;
        }
        // A function or a variable: the declarator's name is the identifier before the first
        // '(' (a function, or a variable initialised with parentheses) or, without one, the
        // last identifier of the declaration's head (before '[' for an array).
        size_t nameAt = end;
        for (size_t m = i; m < end; ++m) {
            if (is(m, "<") && m > i && m_t[m - 1].kind == Token::Identifier &&
                !is(m - 1, "operator")) {
                m = skipGroup(m) - 1;
                continue;
            }
            if (is(m, "operator")) {
                // operator==, operator(), operator new, operator"" _x ...
                std::string op = "operator";
                size_t q = m + 1;
                if (is(q, "(") && is(q + 1, ")")) {
                    op += "()";
                    q += 2;
                }
                while (q < end && !is(q, "("))
                    op += m_t[q++].text;
                if (m > i && is(m - 1, "::"))
                    return; // a member's
                if (local || templated)
                    record(path, op, m_t[m].line);
                return;
            }
            if (is(m, "(") || is(m, "[")) {
                if (m > i && m_t[m - 1].kind == Token::Identifier && !isKeyword(m_t[m - 1].text)) {
                    nameAt = m - 1;
                } else if (is(m, "(") && is(m + 1, "*") && m + 2 < end &&
                           m_t[m + 2].kind == Token::Identifier) {
                    nameAt = m + 2; // R (*name)(...)
                }
                break;
            }
            if (m_t[m].kind == Token::Identifier && !isKeyword(m_t[m].text))
                nameAt = m;
        }
        if (nameAt >= end)
            return;
        if (nameAt > i && is(nameAt - 1, "::"))
            return; // defines something declared elsewhere (a member, a qualified name)
        // Only names the file keeps to itself: anonymous namespaces, `static`, constexpr, and
        // const variables; function templates defined in the file.
        bool constVariable = false;
        const bool function = is(nameAt + 1, "(") && nameAt + 2 < m_t.size();
        for (size_t m = i; m < nameAt; ++m)
            if (is(m, "const") && !(m + 1 < nameAt && (is(m + 1, "*") || is(m + 1, "&"))))
                constVariable = true;
        if (local || templated || (constVariable && !function))
            record(path, m_t[nameAt].text, m_t[nameAt].line);
    }
};

struct Target {
    std::string name;
    std::vector<std::string> files;
};

std::string relativeName(const std::string &file, const std::string &root) {
    std::error_code ec;
    const fs::path rel = fs::relative(file, root, ec);
    if (ec || rel.empty() || rel.native().rfind("..", 0) == 0)
        return file;
    return rel.string();
}

} // namespace

int main(int argc, char **argv) {
    bool list = false;
    std::string listFile;
    for (int a = 1; a < argc; ++a) {
        const std::string arg = argv[a];
        if (arg == "--list")
            list = true;
        else
            listFile = arg;
    }
    if (listFile.empty()) {
        std::cerr << "usage: zvr-unity-names [--list] <sources list>\n";
        return 2;
    }
    std::ifstream in(listFile);
    if (!in) {
        std::cerr << "cannot read " << listFile << "\n";
        return 2;
    }
    std::vector<Target> targets;
    std::string sourceDir, buildDir, line;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        if (line.rfind("build ", 0) == 0) {
            buildDir = fs::absolute(line.substr(6)).lexically_normal().string();
            continue;
        }
        if (line.rfind("target ", 0) == 0) {
            std::istringstream words(line.substr(7));
            Target t;
            words >> t.name;
            std::getline(words >> std::ws, sourceDir);
            targets.push_back(t);
            continue;
        }
        if (targets.empty())
            continue;
        fs::path p(line);
        if (p.is_relative())
            p = fs::path(sourceDir) / p;
        const std::string ext = p.extension().string();
        if (ext != ".cpp" && ext != ".cc" && ext != ".cxx")
            continue;
        const std::string file = p.lexically_normal().string();
        if (!buildDir.empty() &&
            fs::absolute(p).lexically_normal().string().rfind(buildDir + "/", 0) == 0)
            continue;
        targets.back().files.push_back(file);
    }

    int clashes = 0;
    for (const Target &t : targets) {
        std::string root;
        // Names in the report are relative to the folder all the target's sources share.
        for (const auto &f : t.files) {
            const std::string dir = fs::path(f).parent_path().string();
            if (root.empty()) {
                root = dir;
                continue;
            }
            while (!root.empty() && dir.rfind(root, 0) != 0)
                root = fs::path(root).parent_path().string();
        }
        // key -> (file, line) of every file keeping it
        std::map<std::string, std::vector<std::pair<std::string, int>>> kept;
        for (const auto &f : t.files) {
            std::ifstream source(f, std::ios::binary);
            if (!source) {
                std::cerr << "cannot read " << f << "\n";
                return 2;
            }
            std::ostringstream text;
            text << source.rdbuf();
            const Lexed lexed = lex(text.str());
            std::vector<Name> names = Reader(lexed.tokens).names();
            for (const auto &[macro, at] : lexed.macros)
                names.push_back({"#define " + macro, at});
            std::set<std::string> seen;
            const std::string shown = relativeName(f, root);
            for (const auto &n : names) {
                if (list)
                    std::cout << t.name << " " << shown << ":" << n.line << " " << n.key << "\n";
                if (seen.insert(n.key).second)
                    kept[n.key].push_back({shown, n.line});
            }
        }
        for (const auto &[key, where] : kept) {
            if (where.size() < 2)
                continue;
            ++clashes;
            std::cout << t.name << ": \"" << key << "\" is kept at file scope by " << where.size()
                      << " files, which clash when a unity batch takes them together:\n";
            for (const auto &[file, at] : where)
                std::cout << "    " << file << ":" << at << "\n";
        }
    }
    if (clashes) {
        std::cout << clashes
                  << " name(s) repeat within a library: give each a name of its file's concern, "
                     "or share one from a header (docs/architecture.md, \"Building\").\n";
        return 1;
    }
    std::cout << "no file-scope name repeats within a unity target (" << targets.size()
              << " targets)\n";
    return 0;
}
