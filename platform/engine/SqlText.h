#pragma once
// Reading SQL text just far enough to run it: tokens, the shape of a select, script splitting.
#include <QString>
#include <QStringList>
#include <vector>

namespace engine::sqltext {

struct Token {
    enum Kind { Word, QuotedName, String, Number, Param, Punct };
    Kind kind;
    int start;  // offsets into the text
    int end;
    bool isWord(const QString& text, const char* upper) const;
    bool isPunct(const QString& text, char c) const;
};

// Tokens of the text; blanks and comments are dropped.
std::vector<Token> tokenize(const QString& sql);

// The name a Word or QuotedName token stands for ([a b], "a""b", `a`).
QString identifier(const QString& sql, const Token& token);
QString quoteIdentifier(const QString& name);

// The text the engine runs. left(...) becomes the registered qv_left(...), since LEFT is a
// reserved word of the SQL parser. Calls of left, trim, val, year and month are wrapped in a CAST
// to their result type, so that they compare with a parameter of either type as a column does
// (year(pz_date) = '2024' matches, as does left(km_id, 3) = 101).
struct EngineSql {
    QString text;
    // One change: original text [origStart, origEnd) became engine text [engStart, engEnd).
    struct Edit {
        int origStart, origEnd, engStart, engEnd;
    };
    std::vector<Edit> edits;  // in order of position
    // The original text of the engine text [start, end); empty when the range cuts through a
    // change (then it is no whole expression of the original).
    QString original(const QString& sql, int start, int end) const;
    // A result column's name as the original statement spells it: SQLite names an expression
    // column by its engine text.
    QString originalName(const QString& sql, const QString& name) const;
};
EngineSql rewriteForEngine(const QString& sql);
QString toEngineSql(const QString& sql);

// Where a plain one-table select can take extra result columns and an ORDER BY.
struct SelectShape {
    bool oneTable = false;   // SELECT list FROM one table: no join, sub-select, grouping, DISTINCT,
                             // aggregate, compound or parameter in the select list
    QString table;           // as named in FROM, unquoted
    QString selectList;      // text between SELECT and FROM
    QString fromClause;      // the table and its alias, as written
    int fromPos = -1;        // offset of the FROM keyword
    bool hasOrderBy = false;
    int orderInsertPos = -1; // where an ORDER BY may go (before LIMIT, or at the end)
};
SelectShape analyseSelect(const QString& sql);

// True when nothing but blanks, comments and semicolons follows `offset`.
bool onlyTrailing(const QString& sql, int offset);

// Statements of a script: split at a ';' that ends a line (blanks or a comment may follow it),
// outside quotes and comments. Statements that are only comments are dropped.
QStringList splitScript(const QString& script);

}  // namespace engine::sqltext
