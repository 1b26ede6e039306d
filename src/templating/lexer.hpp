#pragma once
// Splits a template into text and the tokens of its actions ({{ }}), applying the trim markers
// ("{{- " and " -}}") and dropping comments ({{/* */}}).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kodrun::templating {

enum class TokenType {
    Error,         // the lexer's message is in Token::text; no tokens follow
    Bool,          // true, false
    Char,          // a printable ASCII character of its own, such as ','
    CharConstant,  // 'a'
    Assign,        // =
    Declare,       // :=
    Eof,
    Field,       // .Name
    Identifier,  // a function name
    LeftDelim,
    LeftParen,
    Number,
    Pipe,
    RawString,  // `text`
    RightDelim,
    RightParen,
    Space,     // a run of blanks inside an action
    String,    // "text"
    Text,      // template text outside actions
    Variable,  // $ or $name
    // Keywords.
    Block,
    Break,
    Continue,
    Dot,
    Define,
    Else,
    End,
    If,
    Nil,
    Range,
    Template,
    With,
};

struct Token {
    TokenType type;
    std::size_t pos;        // byte offset in the template
    std::string_view text;  // the token's text; empty for Error
};

struct LexOptions {
    // break and continue are keywords unless a function of that name is defined.
    bool break_is_keyword = true;
    bool continue_is_keyword = true;
};

struct LexResult {
    std::vector<Token> tokens;  // ends with Eof, or with Error
    std::string error;          // the message of the Error token
};

LexResult Lex(std::string_view input, const LexOptions& options);

// How a token is quoted in parse errors: <if>, "foo", "0123456789"..., EOF.
std::string DescribeToken(const Token& token);

}  // namespace kodrun::templating
