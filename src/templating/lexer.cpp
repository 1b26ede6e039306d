/*
 * Splits a template into tokens in one forward pass that alternates between LexText, which takes
 * text up to the next left delimiter, and LexAction, which takes one action or comment up to its
 * right delimiter. Both work on start_, where the current token begins, and pos_, the reading
 * position; Emit makes a token of the span between them. Comments and trimmed blanks are passed
 * over by moving start_ without a token. The list ends with Eof on success or with Error at the
 * first failure, whose message is in the result.
 */
#include "templating/lexer.hpp"

#include <fmt/format.h>

#include "templating/quote.hpp"
#include "templating/utf8.hpp"

namespace kodrun::templating {
namespace {

constexpr std::string_view kLeftDelim = "{{";
constexpr std::string_view kRightDelim = "}}";
constexpr std::string_view kLeftComment = "/*";
constexpr std::string_view kRightComment = "*/";
constexpr std::size_t kTrimMarkerLength = 2;  // the marker and the blank beside it

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Letters, digits and '_'; any byte of a multi-byte character counts as a letter.
bool IsAlphaNumeric(char c) {
    auto u = static_cast<unsigned char>(c);
    return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           u >= 0x80;
}

// The blank is what makes the marker: after a left delimiter "- 3" trims the text before, while
// "-3" is a negative number.
bool HasLeftTrimMarker(std::string_view s) {
    return s.size() >= 2 && s[0] == '-' && IsSpace(s[1]);
}
bool HasRightTrimMarker(std::string_view s) {
    return s.size() >= 2 && IsSpace(s[0]) && s[1] == '-';
}

std::size_t LeadingSpaces(std::string_view s) {
    std::size_t n = 0;
    while (n < s.size() && IsSpace(s[n])) ++n;
    return n;
}

std::size_t TrailingSpaces(std::string_view s) {
    std::size_t n = 0;
    while (n < s.size() && IsSpace(s[s.size() - 1 - n])) ++n;
    return n;
}

// word must not be empty, since its first character is read. With its option off, break or
// continue is an identifier like any other name.
TokenType KeywordType(std::string_view word, const LexOptions& options) {
    if (word == ".") return TokenType::Dot;
    if (word == "block") return TokenType::Block;
    if (word == "break") return options.break_is_keyword ? TokenType::Break : TokenType::Identifier;
    if (word == "continue") return options.continue_is_keyword ? TokenType::Continue : TokenType::Identifier;
    if (word == "define") return TokenType::Define;
    if (word == "else") return TokenType::Else;
    if (word == "end") return TokenType::End;
    if (word == "if") return TokenType::If;
    if (word == "range") return TokenType::Range;
    if (word == "nil") return TokenType::Nil;
    if (word == "template") return TokenType::Template;
    if (word == "with") return TokenType::With;
    if (word == "true" || word == "false") return TokenType::Bool;
    if (word[0] == '.') return TokenType::Field;
    return TokenType::Identifier;
}

// Serves a single Run, which moves the result out. The options are held by reference and must
// outlive the object.
class Lexer {
  public:
    Lexer(std::string_view input, const LexOptions& options) : input_(input), options_(options) {}

    LexResult Run() {
        while (LexText()) {
            if (!LexAction()) break;
        }
        return std::move(result_);
    }

  private:
    // Gives '\0' past the end, as a zero byte in the input does too; where the difference counts,
    // AtEnd decides.
    char Peek(std::size_t ahead = 0) const {
        return pos_ + ahead < input_.size() ? input_[pos_ + ahead] : '\0';
    }
    bool AtEnd() const { return pos_ >= input_.size(); }
    std::string_view Rest() const { return input_.substr(std::min(pos_, input_.size())); }

    void Emit(TokenType type) {
        result_.tokens.push_back({type, start_, input_.substr(start_, pos_ - start_)});
        // The next token begins where this one ended; code that skips input has to move start_
        // itself.
        start_ = pos_;
    }

    template <typename... Args>
    bool Fail(fmt::format_string<Args...> format, Args&&... args) {
        // The false returned below travels up through the callers to Run and stops it, so there is
        // at most one Error token. It has no text and its position is the start of the token that
        // failed.
        result_.error = fmt::format(format, std::forward<Args>(args)...);
        result_.tokens.push_back({TokenType::Error, start_, {}});
        return false;
    }

    // A right delimiter at pos_, perhaps with its trim marker: {found, trimmed}.
    std::pair<bool, bool> AtRightDelim() const {
        std::string_view rest = Rest();
        if (HasRightTrimMarker(rest) && rest.substr(kTrimMarkerLength).starts_with(kRightDelim))
            return {true, true};
        return {rest.starts_with(kRightDelim), false};
    }

    // Tells whether a name may end here. '=' is not in the list, so "$x=1" is a bad character
    // error, while "$x = 1" and "$x:=1" pass.
    bool AtTerminator() const {
        char c = Peek();
        if (AtEnd() || IsSpace(c)) return true;
        switch (c) {
            case '.':
            case ',':
            case '|':
            case ':':
            case ')':
            case '(':
                return true;
            default:
                return Rest().starts_with(kRightDelim);
        }
    }

    // Text up to the next action; false at the end of the input (Eof emitted).
    bool LexText() {
        std::size_t found = input_.find(kLeftDelim, pos_);
        if (found == std::string_view::npos) {
            pos_ = input_.size();
            if (pos_ > start_) Emit(TokenType::Text);
            Emit(TokenType::Eof);
            return false;
        }
        pos_ = found;
        std::size_t text_end = pos_;
        if (HasLeftTrimMarker(input_.substr(pos_ + kLeftDelim.size()))) {
            // Counts only blanks since start_, so trimming cannot reach into the action before.
            // For "a  {{- x}}" the text is "a"; text made of blanks alone gives no token.
            text_end -= TrailingSpaces(input_.substr(start_, pos_ - start_));
        }
        if (text_end > start_)
            result_.tokens.push_back({TokenType::Text, start_, input_.substr(start_, text_end - start_)});
        start_ = pos_;
        return true;
    }

    // One action or comment, from its left delimiter; false after an error.
    bool LexAction() {
        pos_ += kLeftDelim.size();
        bool trim = HasLeftTrimMarker(Rest());
        std::size_t after_marker = trim ? kTrimMarkerLength : 0;
        // Comments are recognized before LeftDelim is emitted, because they leave no token at all,
        // with or without a trim marker in front.
        if (input_.substr(pos_ + after_marker).starts_with(kLeftComment)) {
            pos_ += after_marker;
            start_ = pos_;
            return LexComment();
        }
        Emit(TokenType::LeftDelim);
        pos_ += after_marker;
        start_ = pos_;
        int paren_depth = 0;
        while (true) {
            // Tested before single characters, so the '-' of a trim marker is not read as a
            // number. Braces inside quotes do not end the action, because LexQuote and LexRawQuote
            // consume the whole literal.
            auto [at_delim, trimmed] = AtRightDelim();
            if (at_delim) {
                if (paren_depth != 0) return Fail("unclosed left paren");
                LexRightDelim(trimmed);
                return true;
            }
            if (AtEnd()) return Fail("unclosed action");
            char c = input_[pos_];
            if (IsSpace(c)) {
                LexSpace();
                continue;
            }
            // Consumed ahead so that Emit covers it; branches that need to see the character again
            // step back by one.
            ++pos_;
            switch (c) {
                case '=':
                    Emit(TokenType::Assign);
                    break;
                case ':':
                    if (Peek() != '=') return Fail("expected :=");
                    ++pos_;
                    Emit(TokenType::Declare);
                    break;
                case '|':
                    Emit(TokenType::Pipe);
                    break;
                case '"':
                    if (!LexQuote('"', TokenType::String, "unterminated quoted string")) return false;
                    break;
                case '\'':
                    if (!LexQuote('\'', TokenType::CharConstant, "unterminated character constant"))
                        return false;
                    break;
                case '`':
                    if (!LexRawQuote()) return false;
                    break;
                case '$':
                    if (!LexFieldOrVariable(TokenType::Variable)) return false;
                    break;
                case '(':
                    ++paren_depth;
                    Emit(TokenType::LeftParen);
                    break;
                case ')':
                    // A surplus right paren fails at once; a missing one shows only when the right
                    // delimiter is reached.
                    if (--paren_depth < 0) return Fail("unexpected right paren");
                    Emit(TokenType::RightParen);
                    break;
                default:
                    // A dot before a digit starts a number such as .5; before anything else it is
                    // a field or the bare dot.
                    if (c == '.' && !(Peek() >= '0' && Peek() <= '9')) {
                        if (!LexFieldOrVariable(TokenType::Field)) return false;
                    } else if (c == '.' || c == '+' || c == '-' || (c >= '0' && c <= '9')) {
                        --pos_;
                        if (!LexNumber()) return false;
                    } else if (IsAlphaNumeric(c)) {
                        --pos_;
                        if (!LexIdentifier()) return false;
                    } else if (c > ' ' && c < 0x7F) {
                        Emit(TokenType::Char);
                    } else {
                        --pos_;
                        std::size_t width = 1;
                        return Fail("unrecognized character in action: {}",
                                    DescribeRune(DecodeRune(Rest(), width)));
                    }
            }
        }
    }

    bool LexComment() {
        pos_ += kLeftComment.size();
        std::size_t close = input_.find(kRightComment, pos_);
        if (close == std::string_view::npos) return Fail("unclosed comment");
        pos_ = close + kRightComment.size();
        auto [at_delim, trimmed] = AtRightDelim();
        if (!at_delim) return Fail("comment ends before closing delimiter");
        if (trimmed) pos_ += kTrimMarkerLength;
        pos_ += kRightDelim.size();
        if (trimmed) pos_ += LeadingSpaces(Rest());
        start_ = pos_;
        return true;
    }

    void LexRightDelim(bool trimmed) {
        if (trimmed) {
            pos_ += kTrimMarkerLength;
            // Leaves the trim marker out of the token, whose text is then just "}}".
            start_ = pos_;
        }
        pos_ += kRightDelim.size();
        Emit(TokenType::RightDelim);
        if (trimmed) {
            // Skips the trimmed blanks now, so the next LexText begins at the first character that
            // is not blank.
            pos_ += LeadingSpaces(Rest());
            start_ = pos_;
        }
    }

    void LexSpace() {
        std::size_t spaces = 0;
        while (!AtEnd() && IsSpace(input_[pos_])) ++pos_, ++spaces;
        // The blank before a trim-marked right delimiter belongs to the delimiter.
        std::string_view last = input_.substr(pos_ - 1);
        if (HasRightTrimMarker(last) && last.substr(kTrimMarkerLength).starts_with(kRightDelim)) {
            // Gives the blank back for AtRightDelim to find. In "x -}}" it was the only one, so no
            // Space is emitted; in "x  -}}" the first of the two still makes a Space token.
            --pos_;
            if (spaces == 1) return;
        }
        Emit(TokenType::Space);
    }

    bool LexQuote(char quote, TokenType type, std::string_view unterminated) {
        while (true) {
            if (AtEnd()) return Fail("{}", unterminated);
            char c = input_[pos_++];
            if (c == '\\') {
                // The character after a backslash is passed over, so an escaped quote does not end
                // the literal, but a line break there is still an error. Escapes are not decoded;
                // the token keeps them as written.
                if (AtEnd() || input_[pos_] == '\n') return Fail("{}", unterminated);
                ++pos_;
            } else if (c == '\n') {
                return Fail("{}", unterminated);
            } else if (c == quote) {
                break;
            }
        }
        Emit(type);
        return true;
    }

    bool LexRawQuote() {
        // Backslashes and line breaks mean nothing special here; the next backquote ends the
        // literal.
        std::size_t close = input_.find('`', pos_);
        if (close == std::string_view::npos) return Fail("unterminated raw quoted string");
        pos_ = close + 1;
        Emit(TokenType::RawString);
        return true;
    }

    // After '.' or '$': the name that follows, or the bare dot or dollar.
    bool LexFieldOrVariable(TokenType type) {
        if (AtTerminator()) {
            Emit(type == TokenType::Variable ? TokenType::Variable : TokenType::Dot);
            return true;
        }
        while (!AtEnd() && IsAlphaNumeric(input_[pos_])) ++pos_;
        // A chain gives one token per name: "$x.y" becomes "$x" and then ".y", since '.' is a
        // terminator.
        if (!AtTerminator()) return BadCharacter();
        Emit(type);
        return true;
    }

    bool LexIdentifier() {
        while (!AtEnd() && IsAlphaNumeric(input_[pos_])) ++pos_;
        if (!AtTerminator()) return BadCharacter();
        std::string_view word = input_.substr(start_, pos_ - start_);
        Emit(KeywordType(word, options_));
        return true;
    }

    bool BadCharacter() {
        std::size_t width = 1;
        return Fail("bad character {}", DescribeRune(DecodeRune(Rest(), width)));
    }

    bool Accept(std::string_view valid) {
        if (!AtEnd() && valid.find(input_[pos_]) != std::string_view::npos) {
            ++pos_;
            return true;
        }
        return false;
    }

    void AcceptRun(std::string_view valid) {
        while (Accept(valid)) {
        }
    }

    // The characters a number may be made of; the parser checks the syntax.
    bool ScanNumber() {
        Accept("+-");
        std::string_view digits = "0123456789_";
        if (Accept("0")) {
            if (Accept("xX")) {
                digits = "0123456789abcdefABCDEF_";
            } else if (Accept("oO")) {
                digits = "01234567_";
            } else if (Accept("bB")) {
                digits = "01_";
            }
        }
        AcceptRun(digits);
        if (Accept(".")) AcceptRun(digits);
        // The size of the digit set tells the base: 11 is decimal, 23 hexadecimal. Hexadecimal has
        // 'e' among its digits, so its exponent is marked by 'p': 1e5, but 0x1p4.
        if (digits.size() == 11 && Accept("eE")) {
            Accept("+-");
            AcceptRun("0123456789_");
        }
        if (digits.size() == 23 && Accept("pP")) {
            Accept("+-");
            AcceptRun("0123456789_");
        }
        Accept("i");
        if (!AtEnd() && IsAlphaNumeric(input_[pos_])) {
            // Takes in the offending character so that the message shows it: "12ab" is reported as
            // "12a".
            ++pos_;
            return false;
        }
        return true;
    }

    bool LexNumber() {
        if (!ScanNumber()) return Fail("bad number syntax: {}", Quote(input_.substr(start_, pos_ - start_)));
        if (Peek() == '+' || Peek() == '-') {  // complex: 1+2i
            // A sign right behind a number can only begin an imaginary part, so "1+2i" is one
            // token and "1+2" is an error. start_ has not moved, so the token covers both parts.
            if (!ScanNumber() || input_[pos_ - 1] != 'i') {
                return Fail("bad number syntax: {}", Quote(input_.substr(start_, pos_ - start_)));
            }
        }
        Emit(TokenType::Number);
        return true;
    }

    std::string_view input_;
    const LexOptions& options_;
    std::size_t pos_ = 0;
    std::size_t start_ = 0;
    LexResult result_;
};

}  // namespace

LexResult Lex(std::string_view input, const LexOptions& options) {
    return Lexer(input, options).Run();
}

std::string DescribeToken(const Token& token) {
    switch (token.type) {
        case TokenType::Eof:
            return "EOF";
        case TokenType::Block:
        case TokenType::Break:
        case TokenType::Continue:
        case TokenType::Dot:
        case TokenType::Define:
        case TokenType::Else:
        case TokenType::End:
        case TokenType::If:
        case TokenType::Nil:
        case TokenType::Range:
        case TokenType::Template:
        case TokenType::With:
            return fmt::format("<{}>", token.text);
        default:
            break;
    }
    // Counted and cut by characters, not bytes, so a multi-byte one is not split. "identifiername"
    // is shown as its first ten letters, identifier, with the dots outside the quotes.
    if (RuneCount(token.text) > 10) {
        std::size_t end = 0;
        for (int n = 0; n < 10; ++n) {
            std::size_t width = 1;
            DecodeRune(token.text.substr(end), width);
            end += width;
        }
        return Quote(token.text.substr(0, end)) + "...";
    }
    return Quote(token.text);
}

}  // namespace kodrun::templating
