/*
 * Splits Structured Text into tokens and walks them once to find the assignments and calls that
 * begin statements, or the direct addresses in use. Both walks keep a flag that says whether the
 * next token may begin a statement; it is set after ";" and a label's ":" and after keywords such
 * as THEN and DO. The statement walk also counts open blocks to tell top-level statements from
 * nested ones. No state outlives a call, and incomplete code is read as far as it goes instead of
 * being rejected.
 */
#include "projectcheck/st_scan.hpp"

#include <algorithm>
#include <cctype>
#include <set>

#include "common/text_case.hpp"

namespace kodrun::projectcheck {
namespace {

// Keywords are Name tokens too; the walks tell them apart by their upper-case text.
struct Token {
    enum class Kind { Name, Address, Literal, Symbol };
    Kind kind;
    std::string text;
};

bool IsNameStart(char c) {
    // The cast is needed because isalpha is undefined for negative values, which a plain char can
    // hold for bytes outside ASCII.
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

// Letters, digits, "_" and "." make a (qualified) name; "#" keeps typed literals (T#5S, 16#FF) in one
// token, as it keeps the parts of a direct address (%QX0.1).
bool IsNamePart(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '#';
}

// Skips a comment starting at i; returns false when there is none.
bool SkipComment(std::string_view code, size_t& i) {
    // compare shortens its range at the end of the code, so a last single "(" is no match and no
    // read past the end.
    if (code.compare(i, 2, "(*") == 0) {
        const size_t end = code.find("*)", i + 2);
        // A comment that is never closed takes the rest of the code with it.
        i = end == std::string_view::npos ? code.size() : end + 2;
        return true;
    }
    if (code.compare(i, 2, "//") == 0) {
        const size_t end = code.find('\n', i);
        i = end == std::string_view::npos ? code.size() : end + 1;
        return true;
    }
    return false;
}

// A string literal from its quote to the closing one; "$'" is an escaped quote.
std::string StringLiteral(std::string_view code, size_t& i) {
    const size_t begin = i;
    const char quote = code[i];
    for (++i; i < code.size() && code[i] != quote; ++i) {
        if (code[i] == '$') ++i;
    }
    // A "$" as the last character can push i past the end. The limit brings it back, so an
    // unclosed literal simply ends with the code.
    i = std::min(i + 1, code.size());
    return std::string(code.substr(begin, i - begin));
}

// The order of the tests matters. Comments come before symbols, or "(*" would yield a "(" and
// upset the parenthesis depth. Two-character symbols come before single ones, or the ":" of ":="
// would look like the end of a case label.
std::vector<Token> Tokens(std::string_view code) {
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < code.size()) {
        const char c = code[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (SkipComment(code, i)) {
        } else if (c == '\'' || c == '"') {
            tokens.push_back({Token::Kind::Literal, StringLiteral(code, i)});
        } else if (IsNameStart(c) || c == '%' || std::isdigit(static_cast<unsigned char>(c))) {
            const size_t begin = i;
            for (++i; i < code.size() && IsNamePart(code[i]); ++i) {
            }
            std::string text(code.substr(begin, i - begin));
            // A digit at the start or a "#" anywhere makes a literal, so "16#FF" and "T#5S" are
            // never taken for a variable or a called instance.
            const bool literal = !IsNameStart(c) && c != '%';
            const bool typed = text.find('#') != std::string::npos;
            const Token::Kind kind = c == '%'           ? Token::Kind::Address
                                     : literal || typed ? Token::Kind::Literal
                                                        : Token::Kind::Name;
            tokens.push_back({kind, std::move(text)});
        } else if (code.compare(i, 2, ":=") == 0 || code.compare(i, 2, "=>") == 0 ||
                   code.compare(i, 2, "<=") == 0 || code.compare(i, 2, ">=") == 0 ||
                   code.compare(i, 2, "<>") == 0 || code.compare(i, 2, "**") == 0) {
            tokens.push_back({Token::Kind::Symbol, std::string(code.substr(i, 2))});
            i += 2;
        } else {
            tokens.push_back({Token::Kind::Symbol, std::string(1, c)});
            ++i;
        }
    }
    return tokens;
}

// Keywords after which a statement begins, keywords that open and close a nested block, and keywords
// that are followed by "(" without being calls.
const std::set<std::string> kStatementStarts{"THEN", "ELSE", "DO", "REPEAT"};
// REPEAT is in this set and in the one above, since it opens a block and its first statement
// follows at once.
const std::set<std::string> kBlockOpens{"IF", "CASE", "FOR", "WHILE", "REPEAT"};
const std::set<std::string> kBlockCloses{"END_IF", "END_CASE", "END_FOR", "END_WHILE", "END_REPEAT"};
const std::set<std::string> kNoCall{"IF", "ELSIF", "WHILE", "UNTIL", "CASE", "FOR", "TO",     "BY",
                                    "OF", "NOT",   "AND",   "OR",    "XOR",  "MOD", "RETURN", "EXIT"};

bool Is(const std::vector<Token>& tokens, size_t i, std::string_view symbol) {
    return i < tokens.size() && tokens[i].kind == Token::Kind::Symbol && tokens[i].text == symbol;
}

// The tokens from `begin` up to the ";" that ends the statement (outside parentheses and brackets).
size_t StatementEnd(const std::vector<Token>& tokens, size_t begin) {
    // The result is always greater than begin, because the first token is a name or an address and
    // cannot end the statement. The caller relies on that to move forward.
    int depth = 0;
    size_t i = begin;
    for (; i < tokens.size(); ++i) {
        if (tokens[i].kind != Token::Kind::Symbol) {
            // A statement that lacks its ";" ends where a block keyword begins.
            if (depth == 0 && tokens[i].kind == Token::Kind::Name && i > begin) {
                const std::string upper = AsciiUpper(tokens[i].text);
                // The keyword itself is not consumed: in "x := 1 END_IF" the statement is "x :=
                // 1", and the caller still sees END_IF and closes the block.
                if (kBlockCloses.contains(upper) || kStatementStarts.contains(upper) || upper == "ELSIF")
                    break;
            }
            continue;
        }
        const std::string& s = tokens[i].text;
        if (s == "(" || s == "[") ++depth;
        if (s == ")" || s == "]") --depth;
        if (s == ";" && depth <= 0) break;
    }
    return i;
}

// Blanks and comments of the source are gone by now, so "x:=1" and "x := 1" both become "x := 1"
// and compare equal. Letter case is kept.
std::string Joined(const std::vector<Token>& tokens, size_t begin, size_t end) {
    std::string text;
    for (size_t i = begin; i < end; ++i) {
        if (!text.empty()) text += ' ';
        text += tokens[i].text;
    }
    return text;
}

// The parameters a call names: at the call's own parenthesis level, a name followed by ":=" or "=>".
std::vector<std::string> BoundParameters(const std::vector<Token>& tokens, size_t open, size_t end) {
    std::vector<std::string> bound;
    // Starting at the opening parenthesis puts the call's own parameters at depth 1. In "fb(A :=
    // f(B := 1), C => y)" this finds A and C, while B sits at depth 2.
    int depth = 0;
    for (size_t i = open; i < end; ++i) {
        if (Is(tokens, i, "(")) ++depth;
        if (Is(tokens, i, ")")) --depth;
        if (depth == 1 && tokens[i].kind == Token::Kind::Name &&
            (Is(tokens, i + 1, ":=") || Is(tokens, i + 1, "=>")))
            bound.push_back(tokens[i].text);
    }
    return bound;
}

}  // namespace

// An assignment or call is taken whole and the walk resumes at its end, so calls within its
// expression are not listed. A FOR header's "i := 1" is not listed either, because FOR does not
// set the start flag.
std::vector<Statement> Statements(std::string_view code) {
    const std::vector<Token> tokens = Tokens(code);
    std::vector<Statement> statements;
    int blocks = 0;
    bool statement_start = true;
    size_t i = 0;
    while (i < tokens.size()) {
        const Token& token = tokens[i];
        if (token.kind == Token::Kind::Symbol) {
            // A statement begins after ";" and after a case label's ":".
            statement_start = token.text == ";" || token.text == ":";
            ++i;
            continue;
        }
        // Only names are looked up as keywords; the empty text of other tokens is in none of the
        // sets.
        const std::string upper = token.kind == Token::Kind::Name ? AsciiUpper(token.text) : "";
        if (kBlockOpens.contains(upper)) ++blocks;
        // Kept at 0 or above, so that after a stray END_IF the next IF still counts as nested.
        if (kBlockCloses.contains(upper)) blocks = std::max(0, blocks - 1);
        const bool starts = statement_start && token.kind != Token::Kind::Literal;
        statement_start = kStatementStarts.contains(upper);
        if (!starts) {
            ++i;
            continue;
        }
        if (Is(tokens, i + 1, ":=")) {
            const size_t end = StatementEnd(tokens, i);
            statements.push_back(
                {Statement::Kind::Assignment, token.text, Joined(tokens, i, end), blocks == 0, {}});
            i = end;
            continue;
        }
        if (token.kind == Token::Kind::Name && Is(tokens, i + 1, "(") && !kNoCall.contains(upper)) {
            const size_t end = StatementEnd(tokens, i);
            statements.push_back({Statement::Kind::Call, token.text, Joined(tokens, i, end), blocks == 0,
                                  BoundParameters(tokens, i + 1, end)});
            i = end;
            continue;
        }
        ++i;
    }
    return statements;
}

std::vector<std::string> CalledInstances(std::string_view code) {
    std::vector<std::string> calls;
    for (const Statement& statement : Statements(code)) {
        if (statement.kind == Statement::Kind::Call) calls.push_back(statement.target);
    }
    return calls;
}

std::vector<AddressUse> AddressUses(std::string_view code) {
    const std::vector<Token> tokens = Tokens(code);
    std::vector<AddressUse> uses;
    bool statement_start = true;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        if (token.kind == Token::Kind::Address) {
            // The target of an assignment counts as written, other uses as read. "IF %IX0.0 THEN
            // %QX0.1 := TRUE;" gives the first as read and the second as written.
            uses.push_back({token.text, statement_start && Is(tokens, i + 1, ":=")});
        }
        statement_start =
            Is(tokens, i, ";") || Is(tokens, i, ":") ||
            (token.kind == Token::Kind::Name && kStatementStarts.contains(AsciiUpper(token.text)));
    }
    return uses;
}

}  // namespace kodrun::projectcheck
