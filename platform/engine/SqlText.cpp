/*
 * Reads SQL text without parsing it in full: a tokenizer yields offsets into the original string,
 * and the other routines work from those offsets or from the same quote and comment skippers. The
 * rewriter turns certain function calls into a form SQLite accepts and records each edit, so that
 * engine offsets and names can be mapped back to the SQL as written. The SELECT analysis
 * recognises a plain query on one table and cuts its parts out of the original text. Script
 * splitting and the check for trailing text scan characters directly, so semicolons within quotes
 * or comments do not count.
 */
#include "platform/engine/SqlText.h"

#include <algorithm>

namespace engine::sqltext {

namespace {

// Like SQLite, takes every character beyond ASCII as part of a word, so Chinese names need no
// quotes and surrogate halves stay together.
bool isWordStart(QChar c) { return c.isLetter() || c == u'_' || c.unicode() > 127; }
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c.unicode() > 127; }

// Offset just past a quoted run that opens at `i` and closes with `close`; a doubled closing
// character stands for itself. An unclosed run ends with the text.
int skipQuoted(const QString& s, int i, QChar close, bool doubling) {
    // With doubling, 'it''s' is one run: the second quote is followed by another, so both are
    // passed and the scan goes on. Brackets are scanned without it and end at the first ].
    const int n = s.size();
    for (++i; i < n; ++i) {
        if (s[i] == close) {
            if (doubling && i + 1 < n && s[i + 1] == close) {
                ++i;
                continue;
            }
            return i + 1;
        }
    }
    return n;
}

// Offset past a comment opening at `i`, or `i` when none opens there.
int skipComment(const QString& s, int i) {
    const int n = s.size();
    if (s[i] == u'-' && i + 1 < n && s[i + 1] == u'-') {
        // Stops on the line feed, not past it; callers then treat it as a blank, and splitScript
        // can still see the line end.
        while (i < n && s[i] != u'\n')
            ++i;
        return i;
    }
    if (s[i] == u'/' && i + 1 < n && s[i + 1] == u'*') {
        const int close = s.indexOf(QStringLiteral("*/"), i + 2);
        return close < 0 ? n : close + 2;
    }
    return i;
}

const char* const kClauseWords[] = {"WHERE", "GROUP", "HAVING", "ORDER", "LIMIT", "WINDOW",
                                    "UNION", "INTERSECT", "EXCEPT"};
// Matched by name alone, so MIN or MAX with several arguments, a scalar function in SQLite, also
// counts as an aggregate here.
const char* const kAggregates[] = {"COUNT", "SUM", "TOTAL", "AVG", "MIN", "MAX", "GROUP_CONCAT",
                                   "STRING_AGG"};

}  // namespace

// Only unquoted words match: a column written "left" or [order] is never taken for a keyword or
// function. `upper` must be ASCII, as its byte length is compared with the token's length.
bool Token::isWord(const QString& text, const char* upper) const {
    if (kind != Word)
        return false;
    const int len = int(qstrlen(upper));
    if (end - start != len)
        return false;
    return QStringView(text).mid(start, len).compare(QLatin1StringView(upper, len), Qt::CaseInsensitive) == 0;
}

bool Token::isPunct(const QString& text, char c) const {
    return kind == Punct && text[start] == QLatin1Char(c);
}

// Blanks and comments yield no token, so neighbours in the result may lie apart in the text. Every
// branch moves i forward, which guarantees an end even on malformed input; an unclosed quote
// becomes one token reaching the end.
std::vector<Token> tokenize(const QString& s) {
    std::vector<Token> out;
    const int n = s.size();
    int i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (const int past = skipComment(s, i); past != i) {
            i = past;
            continue;
        }
        const int start = i;
        Token::Kind kind;
        if (c == u'\'') {
            kind = Token::String;
            i = skipQuoted(s, i, u'\'', true);
        } else if (c == u'"') {
            kind = Token::QuotedName;
            i = skipQuoted(s, i, u'"', true);
        } else if (c == u'`') {
            kind = Token::QuotedName;
            i = skipQuoted(s, i, u'`', true);
        } else if (c == u'[') {
            kind = Token::QuotedName;
            i = skipQuoted(s, i, u']', false);
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && s[i + 1].isDigit())) {
            kind = Token::Number;
            ++i;
            while (i < n) {
                const QChar d = s[i];
                // A sign belongs to the number only straight after an e, so 1e-5 is one token
                // while 1-5 is three.
                if ((d == u'+' || d == u'-') && (s[i - 1] == u'e' || s[i - 1] == u'E'))
                    ++i;
                else if (d.isLetterOrNumber() || d == u'.' || d == u'_')
                    ++i;
                else
                    break;
            }
        } else if (c == u'?' || ((c == u':' || c == u'@' || c == u'$') && i + 1 < n && isWordChar(s[i + 1]))) {
            // Covers ?, ?1, :name, @name and $name. A lone : or @ or $ falls through to Punct.
            kind = Token::Param;
            ++i;
            while (i < n && isWordChar(s[i]))
                ++i;
        } else if (isWordStart(c)) {
            kind = Token::Word;
            while (i < n && isWordChar(s[i]))
                ++i;
        } else {
            // Always a single character, so an operator such as <= comes out as two tokens.
            kind = Token::Punct;
            ++i;
        }
        out.push_back(Token{kind, start, i});
    }
    return out;
}

QString identifier(const QString& sql, const Token& t) {
    const QString text = sql.mid(t.start, t.end - t.start);
    // Words and string literals are returned as written. A lone opening quote at the end of the
    // text is too short to strip.
    if (t.kind != Token::QuotedName || text.size() < 2)
        return text;
    const QChar open = text[0];
    QString inner = text.mid(1, text.size() - 2);
    if (open == u'"')
        inner.replace(QStringLiteral("\"\""), QStringLiteral("\""));
    else if (open == u'`')
        inner.replace(QStringLiteral("``"), QStringLiteral("`"));
    return inner;
}

// The reverse of identifier() for double quotes: a"b becomes "a""b", and identifier() turns that
// back into a"b.
QString quoteIdentifier(const QString& name) {
    QString q = name;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

// LEFT(a,2) becomes CAST(qv_left(a,2) AS TEXT). Two edits do it: the name, offsets 0 to 4, is
// replaced by "CAST(qv_left", and " AS TEXT)" goes in at offset 9. The CAST gives the expression a
// type affinity, which a bare function call lacks in SQLite. Nested calls need no special care,
// since each name is visited in its own turn and all offsets refer to the original text.
EngineSql rewriteForEngine(const QString& sql) {
    struct Insert {
        int at;
        int replaced;  // characters of the original taken out at `at`
        QString text;
    };
    std::vector<Insert> inserts;
    const auto tokens = tokenize(sql);
    static const struct {
        const char* name;
        const char* engineName;  // nullptr: as written
        const char* type;
    } functions[] = {{"LEFT", "qv_left", "TEXT"}, {"TRIM", nullptr, "TEXT"}, {"VAL", nullptr, "REAL"},
                     {"YEAR", nullptr, "INTEGER"}, {"MONTH", nullptr, "INTEGER"}};
    for (size_t k = 0; k + 1 < tokens.size(); ++k) {
        const Token& t = tokens[k];
        // The parenthesis tells the function LEFT( from the join word in LEFT JOIN.
        if (t.kind != Token::Word || !tokens[k + 1].isPunct(sql, '('))
            continue;
        if (k > 0 && tokens[k - 1].isPunct(sql, '.'))
            continue;
        for (const auto& f : functions) {
            if (!t.isWord(sql, f.name))
                continue;
            const QString name = f.engineName ? QString::fromLatin1(f.engineName) : sql.mid(t.start, t.end - t.start);
            // 0 can stand for "not found", as a closing parenthesis always comes after token k.
            size_t close = 0;
            int depth = 0;
            for (size_t m = k + 1; m < tokens.size(); ++m) {
                if (tokens[m].isPunct(sql, '('))
                    ++depth;
                else if (tokens[m].isPunct(sql, ')') && --depth == 0) {
                    close = m;
                    break;
                }
            }
            if (close == 0) {  // unbalanced: the parser will say so
                if (f.engineName)
                    inserts.push_back({t.start, t.end - t.start, name});
                break;
            }
            inserts.push_back({t.start, t.end - t.start, QStringLiteral("CAST(") + name});
            inserts.push_back({tokens[close].end, 0, QStringLiteral(" AS %1)").arg(QLatin1String(f.type))});
            break;
        }
    }
    EngineSql out;
    if (inserts.empty()) {
        out.text = sql;
        return out;
    }
    // A closing insert goes before an opening one at the same place.
    std::stable_sort(inserts.begin(), inserts.end(), [](const Insert& a, const Insert& b) {
        return a.at != b.at ? a.at < b.at : a.replaced < b.replaced;
    });
    int copied = 0;
    for (const Insert& i : inserts) {
        out.text += QStringView(sql).mid(copied, i.at - copied);
        const int engStart = int(out.text.size());
        out.text += i.text;
        // Edits are stored in ascending order with their ranges in both texts; original() relies
        // on that order.
        out.edits.push_back({i.at, i.at + i.replaced, engStart, int(out.text.size())});
        copied = i.at + i.replaced;
    }
    out.text += QStringView(sql).mid(copied);
    return out;
}

// Returns empty text when either end falls inside inserted text. For LEFT(a,2) the edits are 0-4
// to 0-12 and 9-9 to 17-26, so engine range 0 to 26 maps to 0 to 9, the whole call as typed.
QString EngineSql::original(const QString& sql, int start, int end) const {
    // An engine offset outside every change maps back by the length changes before it.
    auto map = [&](int pos) {
        int delta = 0;
        for (const Edit& e : edits) {
            if (pos <= e.engStart)
                break;
            if (pos < e.engEnd)
                return -1;
            // Assigned, not added: engEnd already includes the growth from all earlier edits.
            delta = e.origEnd - e.engEnd;
        }
        return pos + delta;
    };
    const int a = map(start);
    const int b = map(end);
    if (a < 0 || b < a)
        return QString();
    return sql.mid(a, b - a);
}

// SQLite usually names an unaliased result column after its expression text, so a rewritten call
// would show its CAST. The name is looked up in the engine text and mapped back; one that is not
// found or does not map is returned unchanged.
QString EngineSql::originalName(const QString& sql, const QString& name) const {
    if (edits.empty() || name.isEmpty())
        return name;
    const int at = int(text.indexOf(name));
    if (at < 0)
        return name;
    const QString o = original(sql, at, at + int(name.size()));
    return o.isEmpty() ? name : o;
}

QString toEngineSql(const QString& sql) { return rewriteForEngine(sql).text; }

// Each early return comes before oneTable is set, so only a query that passes every test gets it.
// hasOrderBy may already be set on a query refused later.
SelectShape analyseSelect(const QString& sql) {
    SelectShape shape;
    const auto tokens = tokenize(sql);
    size_t count = tokens.size();
    while (count > 0 && tokens[count - 1].isPunct(sql, ';'))
        --count;
    // The shortest form that can pass, SELECT a FROM t, has four tokens.
    if (count < 4 || !tokens[0].isWord(sql, "SELECT"))
        return shape;
    const int endPos = tokens[count - 1].end;

    size_t listStart = 1;
    if (tokens[1].isWord(sql, "DISTINCT"))
        return shape;
    if (tokens[1].isWord(sql, "ALL"))
        listStart = 2;

    // The top-level FROM, and whether the select list has an aggregate, window or parameter.
    int depth = 0;
    size_t from = 0;
    for (size_t k = listStart; k < count; ++k) {
        const Token& t = tokens[k];
        // Depth guards only the search for FROM, so a subquery's FROM is passed over. Parameters,
        // OVER and aggregates are refused at any depth, even within a subquery in the list.
        if (t.isPunct(sql, '('))
            ++depth;
        else if (t.isPunct(sql, ')'))
            --depth;
        else if (depth == 0 && t.isWord(sql, "FROM")) {
            from = k;
            break;
        } else if (t.kind == Token::Param || t.isWord(sql, "OVER"))
            return shape;
        else if (t.kind == Token::Word && k + 1 < count && tokens[k + 1].isPunct(sql, '(')) {
            for (const char* agg : kAggregates)
                if (t.isWord(sql, agg))
                    return shape;
        }
    }
    if (from == 0 || from == listStart)
        return shape;

    // FROM name [[AS] alias], up to the next clause.
    size_t clause = count;
    depth = 0;
    bool hasLimit = false;
    int limitPos = -1;
    for (size_t k = from + 1; k < count; ++k) {
        const Token& t = tokens[k];
        if (t.isPunct(sql, '('))
            ++depth;
        else if (t.isPunct(sql, ')'))
            --depth;
        if (depth != 0 || t.kind != Token::Word)
            continue;
        for (const char* w : kClauseWords) {
            if (!t.isWord(sql, w))
                continue;
            // The first clause word at the top level ends the FROM part; later ones only affect
            // the ORDER and LIMIT findings or refuse the query.
            if (clause == count)
                clause = k;
            if (t.isWord(sql, "GROUP") || t.isWord(sql, "HAVING") || t.isWord(sql, "WINDOW") ||
                t.isWord(sql, "UNION") || t.isWord(sql, "INTERSECT") || t.isWord(sql, "EXCEPT"))
                return shape;
            if (t.isWord(sql, "ORDER"))
                shape.hasOrderBy = true;
            if (t.isWord(sql, "LIMIT") && !hasLimit) {
                hasLimit = true;
                limitPos = t.start;
            }
        }
    }
    // One to three tokens fit: t, t x, or t AS x. "a, b" and "main.t" also have three, but their
    // middle token is not AS, so they are refused below.
    const size_t fromTokens = clause - (from + 1);
    if (fromTokens < 1 || fromTokens > 3)
        return shape;
    const Token& name = tokens[from + 1];
    if (name.kind != Token::Word && name.kind != Token::QuotedName)
        return shape;
    // An alias may follow, with or without AS; anything else (a join) makes the set read only.
    auto isAlias = [&](const Token& t) {
        if (t.kind == Token::QuotedName)
            return true;
        if (t.kind != Token::Word)
            return false;
        for (const char* bad : {"JOIN", "NATURAL", "LEFT", "RIGHT", "FULL", "INNER", "CROSS", "OUTER",
                                "ON", "USING", "INDEXED", "NOT", "AS"})
            if (t.isWord(sql, bad))
                return false;
        return true;
    };
    if (fromTokens == 2 && !isAlias(tokens[from + 2]))
        return shape;
    if (fromTokens == 3 && (!tokens[from + 2].isWord(sql, "AS") || !isAlias(tokens[from + 3])))
        return shape;

    shape.oneTable = true;
    shape.table = identifier(sql, name);
    shape.fromPos = tokens[from].start;
    // Cut from the original text between token ends, so spacing and comments inside the list
    // survive while those around it are dropped.
    shape.selectList = sql.mid(tokens[listStart].start, tokens[from - 1].end - tokens[listStart].start);
    shape.fromClause = sql.mid(name.start, tokens[clause - 1].end - name.start);
    // The place where an ORDER BY can go: in "SELECT a FROM t LIMIT 5" it is 16, the start of
    // LIMIT; without the LIMIT it is 15, just after t and ahead of any trailing semicolon or
    // comment.
    shape.orderInsertPos = hasLimit ? limitPos : endPos;
    return shape;
}

// An offset at or past the end counts as nothing left and gives true.
bool onlyTrailing(const QString& sql, int offset) {
    const int n = sql.size();
    int i = offset;
    while (i < n) {
        if (sql[i].isSpace() || sql[i] == u';') {
            ++i;
            continue;
        }
        const int past = skipComment(sql, i);
        if (past == i)
            return false;
        i = past;
    }
    return true;
}

QStringList splitScript(const QString& script) {
    QStringList out;
    const QString s = script.startsWith(QChar(0xFEFF)) ? script.mid(1) : script;
    const int n = s.size();
    int start = 0;
    auto take = [&](int end) {
        const QString stmt = s.mid(start, end - start).trimmed();
        // Pieces holding only blanks or comments are dropped, but a comment next to a real
        // statement stays in its text.
        if (!tokenize(stmt).empty())
            out << stmt;
    };
    int i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c == u'\'' || c == u'"' || c == u'`') {
            i = skipQuoted(s, i, c, true);
            continue;
        }
        if (c == u'[') {
            i = skipQuoted(s, i, u']', false);
            continue;
        }
        if (const int past = skipComment(s, i); past != i) {
            i = past;
            continue;
        }
        if (c == u';') {
            // Ends the statement only when nothing but blanks or a comment follows on its line.
            int j = i + 1;
            while (j < n && s[j] != u'\n' && s[j].isSpace())
                ++j;
            // "A; B;" on one line therefore stays a single entry, "A; B". A -- comment after the
            // semicolon ends the statement too, and its text then opens the next piece.
            const bool lineEnd = j >= n || s[j] == u'\n' ||
                                 (s[j] == u'-' && j + 1 < n && s[j + 1] == u'-');
            if (lineEnd) {
                take(i);
                start = i + 1;
            }
        }
        ++i;
    }
    // Takes a last statement that has no closing semicolon; after a closed one, the empty rest is
    // dropped by take.
    take(n);
    return out;
}

}  // namespace engine::sqltext
