/*
 * Turns a template's source into a map of named trees by recursive descent. The constructor splits
 * the whole text into tokens; Parse then moves index_ over them, from lists to actions, pipelines,
 * commands, operands and terms. Functions and variables are resolved on the way, so nodes hold
 * function pointers and variable slots. An {{end}} or {{else}} travels upwards as a marker in an
 * Item until the structure that it closes takes it. Errors are thrown as ParseFailure and become
 * an error value in Parse, and scope_ holds the variables of the tree being read.
 */
#include "templating/parser.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "templating/builtins.hpp"
#include "templating/lexer.hpp"
#include "templating/literal.hpp"
#include "templating/quote.hpp"

namespace kodrun::templating {
namespace {

// Structures and parentheses nest at most this deep; execution depth stays bounded with it.
constexpr int kMaxNesting = 200;

// Parse errors unwind to ParseTrees, which returns them as an error value.
struct ParseFailure {
    std::string message;
};

// What textOrAction found: a node, or the {{end}} / {{else}} that closes the list being read.
enum class Marker { None, End, Else };

// node is set only while marker is None. For a marker, pos is where it was found, and Branch uses
// it as the position of an else list made for "else if".
struct Item {
    NodePtr node;
    Marker marker = Marker::None;
    std::size_t pos = 0;
};

// Meant for End and Else only; None would read as {{else}}, so callers rule it out first.
std::string_view MarkerText(Marker marker) {
    return marker == Marker::End ? "{{end}}" : "{{else}}";
}

// In 0x1E the E is a digit and not an exponent, so such a number must not count as written as a
// float. A p exponent does make it one.
bool IsHexInt(std::string_view s) {
    return s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') &&
           s.find_first_of("pP") == std::string_view::npos;
}

class Parser {
  public:
    // functions is kept by reference and must outlive the parser. A function named break or
    // continue takes that word away from the loop keywords.
    Parser(std::shared_ptr<const SourceText> source, const FuncMap& functions)
        : source_(std::move(source)), functions_(functions) {
        LexOptions options;
        options.break_is_keyword = !functions_.contains("break");
        options.continue_is_keyword = !functions_.contains("continue");
        lex_ = Lex(source_->Text(), options);
    }

    // Good for one call: the trees are moved out at the end.
    Result<TreeMap> Parse() {
        try {
            auto top = NewTree(source_->Name());
            Scope scope{top.get()};
            scope_ = &scope;
            top->root = std::make_unique<ListNode>(0);
            while (Peek().type != TokenType::Eof) {
                if (Peek().type == TokenType::LeftDelim) {
                    // A definition is looked for only here, so {{define}} inside another structure
                    // is an unexpected token. The saved index is needed because NextNonSpace may
                    // have passed blanks, which a single Backup would not undo.
                    std::size_t at_delim = index_;
                    Next();
                    if (NextNonSpace().type == TokenType::Define) {
                        ParseDefinition();
                        continue;
                    }
                    index_ = at_delim;
                }
                Item item = TextOrAction();
                if (item.marker != Marker::None) Fail(fmt::format("unexpected {}", MarkerText(item.marker)));
                top->root->nodes.push_back(std::move(item.node));
            }
            // The top tree goes in after the definitions. If one of them bears the source's own
            // name, Add decides between the two.
            Add(std::move(top));
            return std::move(trees_);
        } catch (const ParseFailure& failure) {
            // last_pos_ belongs to the token last read or peeked at, so the error names the line
            // where parsing stopped.
            return fail(ErrorKind::InvalidInput, "template: {}:{}: {}", source_->Name(),
                        source_->Line(last_pos_), failure.message);
        }
    }

  private:
    // The variables in reach while one tree is parsed.
    struct Scope {
        // Each tree gets a fresh scope with $ in slot 0. A {{block}} body therefore sees none of
        // the variables around it, and a {{break}} in it is refused even when the block stands
        // inside a range.
        Tree* tree;
        std::vector<VariableTarget> vars{{"$", 0}};
        int range_depth = 0;
    };

    // Tracks the nesting of structures and parentheses.
    class Nesting {
      public:
        // Held by Branch and by parenthesized pipelines for as long as they recurse. When this
        // constructor throws, the destructor does not run and the count stays one too high; the
        // failure ends the parse, so that does not matter.
        explicit Nesting(Parser& parser) : parser_(parser) {
            if (++parser_.nesting_ > kMaxNesting)
                parser_.Fail(fmt::format("nesting deeper than {} levels", kMaxNesting));
        }
        ~Nesting() { --parser_.nesting_; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

      private:
        Parser& parser_;
    };

    std::shared_ptr<Tree> NewTree(std::string name) {
        auto tree = std::make_shared<Tree>();
        tree->name = std::move(name);
        tree->source = source_;
        return tree;
    }

    // ---- tokens ----

    // Past the end, the closing Eof or Error repeats.
    const Token& TokenAt(std::size_t index) const {
        return lex_.tokens[std::min(index, lex_.tokens.size() - 1)];
    }
    // The token list does not change after the constructor, so a returned reference stays valid
    // across further reads. The index moves on even past the end, which keeps Next and Backup in
    // balance.
    const Token& Next() {
        const Token& token = TokenAt(index_++);
        last_pos_ = token.pos;
        return token;
    }
    // Looking at a token also moves last_pos_, and with it the line of an error raised afterwards.
    const Token& Peek() {
        const Token& token = TokenAt(index_);
        last_pos_ = token.pos;
        return token;
    }
    // Goes back exactly one token. After NextNonSpace that is the token just returned, not the
    // blanks before it.
    void Backup() { --index_; }
    const Token& NextNonSpace() {
        while (Peek().type == TokenType::Space) Next();
        return Next();
    }
    const Token& PeekNonSpace() {
        while (Peek().type == TokenType::Space) Next();
        return Peek();
    }

    // Never returns, so functions such as ItemList and FindVariable may end in it without a return
    // value.
    [[noreturn]] void Fail(std::string message) { throw ParseFailure{std::move(message)}; }

    [[noreturn]] void Unexpected(const Token& token, std::string_view context) {
        int line = source_->Line(token.pos);
        std::string extra;
        // The start of the action is named only when it lies on another line than the token; 0
        // means no action is open.
        if (action_line_ != 0 && action_line_ != line) {
            extra = fmt::format(" in action started at {}:{}", source_->Name(), action_line_);
        }
        if (token.type == TokenType::Error) {
            // Cuts the ten characters of " in action", since the lexer's message already ends in
            // that word: "... action" is then followed by " started at name:3".
            if (std::string_view(lex_.error).ends_with(" action") && !extra.empty()) extra.erase(0, 10);
            Fail(lex_.error + extra);
        }
        Fail(fmt::format("unexpected {} in {}{}", DescribeToken(token), context, extra));
    }

    const Token& Expect(TokenType type, std::string_view context) {
        const Token& token = NextNonSpace();
        if (token.type != type) Unexpected(token, context);
        return token;
    }

    // ---- templates ----

    void Add(std::shared_ptr<Tree> tree) {
        // An empty tree gives way to a later one of the same name, and a later empty one is
        // dropped. Two that both have content are an error.
        auto it = trees_.find(tree->name);
        if (it == trees_.end() || IsEmptyTree(it->second->root.get())) {
            trees_[tree->name] = std::move(tree);
            return;
        }
        if (!IsEmptyTree(tree->root.get()))
            Fail(fmt::format("multiple definition of template {}", Quote(tree->name)));
    }

    // The name must be a quoted or raw text; its escapes are resolved, so the two spellings of one
    // name mean the same template.
    std::string TemplateName(const Token& token, std::string_view context) {
        if (token.type != TokenType::String && token.type != TokenType::RawString) Unexpected(token, context);
        auto name = UnquoteText(token.text);
        if (!name) Fail(name.error().text);
        return *name;
    }

    // A list parsed as the body of its own tree: {{define}} and {{block}}.
    std::shared_ptr<Tree> ParseBody(std::string name, std::string_view context) {
        // Reads up to and including the closing {{end}}. scope_ points at a local here, so it must
        // go back to the outer scope before returning; after a Fail it is not used again.
        auto tree = NewTree(std::move(name));
        Scope scope{tree.get()};
        Scope* outer = scope_;
        scope_ = &scope;
        Item end;
        std::tie(tree->root, end) = ItemList();
        // ItemList returns only on a marker, so what is refused here is an {{else}} that belongs
        // to no branch.
        if (end.marker != Marker::End)
            Fail(fmt::format("unexpected {} in {}", MarkerText(end.marker), context));
        scope_ = outer;
        return tree;
    }

    void ParseDefinition() {
        constexpr std::string_view kContext = "define clause";
        std::string name = TemplateName(NextNonSpace(), kContext);
        Expect(TokenType::RightDelim, kContext);
        Add(ParseBody(std::move(name), kContext));
    }

    // ---- lists and actions ----

    std::pair<std::unique_ptr<ListNode>, Item> ItemList() {
        // Collects nodes until a marker turns up and hands that to the caller, which knows whether
        // an {{else}} is allowed. Reaching the end of the input first is an error.
        auto list = std::make_unique<ListNode>(PeekNonSpace().pos);
        while (PeekNonSpace().type != TokenType::Eof) {
            Item item = TextOrAction();
            if (item.marker != Marker::None) return {std::move(list), std::move(item)};
            list->nodes.push_back(std::move(item.node));
        }
        Fail("unexpected EOF");
    }

    Item TextOrAction() {
        const Token& token = NextNonSpace();
        if (token.type == TokenType::Text) return {std::make_unique<TextNode>(token.pos, token.text)};
        if (token.type != TokenType::LeftDelim) Unexpected(token, "input");
        // Action may read whole nested bodies, whose actions set their own line; the outer one is
        // put back afterwards for later messages.
        int saved_line = action_line_;
        action_line_ = source_->Line(token.pos);
        Item item = Action();
        action_line_ = saved_line;
        return item;
    }

    Item Action() {
        const Token& token = NextNonSpace();
        switch (token.type) {
            case TokenType::Block:
                return {BlockControl()};
            case TokenType::Break:
            case TokenType::Continue:
                return {LoopControl(token)};
            case TokenType::Else:
                return ElseControl();
            case TokenType::End:
                // The marker is returned only once the closing delimiter has been read, so {{end
                // x}} fails.
                return {nullptr, Marker::End, Expect(TokenType::RightDelim, "end").pos};
            case TokenType::If:
                return {Branch(NodeType::If, "if")};
            case TokenType::Range:
                return {Branch(NodeType::Range, "range")};
            case TokenType::Template:
                return {TemplateControl()};
            case TokenType::With:
                return {Branch(NodeType::With, "with")};
            default:
                break;
        }
        // The token was no keyword, so it starts a pipeline and has to be read again there.
        Backup();
        std::size_t pos = Peek().pos;
        return {std::make_unique<ActionNode>(pos, Pipeline("command", TokenType::RightDelim))};
    }

    Item ElseControl() {
        // "{{else if ...}}" and "{{else with ...}}" leave the keyword for the enclosing branch.
        const Token& peek = PeekNonSpace();
        if (peek.type == TokenType::If || peek.type == TokenType::With)
            return {nullptr, Marker::Else, peek.pos};
        return {nullptr, Marker::Else, Expect(TokenType::RightDelim, "else").pos};
    }

    NodePtr LoopControl(const Token& keyword) {
        bool is_break = keyword.type == TokenType::Break;
        std::string_view context = is_break ? "{{break}}" : "{{continue}}";
        const Token& token = NextNonSpace();
        if (token.type != TokenType::RightDelim) Unexpected(token, context);
        // The depth belongs to the current scope, so ranges around a {{block}} do not count inside
        // its body.
        if (scope_->range_depth == 0) Fail(fmt::format("{} outside {{{{range}}}}", context));
        return std::make_unique<Node>(is_break ? NodeType::Break : NodeType::Continue, keyword.pos);
    }

    // if, range and with: the pipeline's variables are in reach in both lists.
    std::unique_ptr<BranchNode> Branch(NodeType type, std::string_view context) {
        Nesting nesting(*this);
        // Variables declared by the pipeline or in either list are pushed after this mark and
        // dropped at the end. Their slots are not given out again, so each declaration in a tree
        // keeps its own.
        std::size_t vars_before = scope_->vars.size();
        auto branch = std::make_unique<BranchNode>(type, 0);
        branch->pipe = Pipeline(context, TokenType::RightDelim);
        branch->pos = branch->pipe->pos;
        // Raised for the main list only. A {{break}} in the {{else}} of a range belongs to an
        // outer range, or is refused if there is none.
        if (type == NodeType::Range) ++scope_->range_depth;
        Item next;
        std::tie(branch->list, next) = ItemList();
        if (type == NodeType::Range) --scope_->range_depth;
        if (next.marker == Marker::Else) {
            // {{if a}}x{{else if b}}y{{end}} reads as {{if a}}x{{else}}{{if b}}y{{end}}{{end}}.
            if ((type == NodeType::If && Peek().type == TokenType::If) ||
                (type == NodeType::With && Peek().type == TokenType::With)) {
                // The inner branch reads the one {{end}} that closes the whole chain, so none is
                // looked for here. Each link of the chain also counts as one level of nesting.
                Next();
                branch->else_list = std::make_unique<ListNode>(next.pos);
                branch->else_list->nodes.push_back(Branch(type, context));
            } else {
                // A keyword left over that does not match, such as {{else with}} under an if, is
                // still the next token and is refused as unexpected input.
                Item end;
                std::tie(branch->else_list, end) = ItemList();
                if (end.marker != Marker::End)
                    Fail(fmt::format("expected end; found {}", MarkerText(end.marker)));
            }
        }
        scope_->vars.resize(vars_before);
        return branch;
    }

    NodePtr TemplateControl() {
        constexpr std::string_view kContext = "template clause";
        const Token& token = NextNonSpace();
        std::string name = TemplateName(token, kContext);
        std::unique_ptr<PipeNode> pipe;
        // Without a pipeline, as in {{template "x"}}, pipe stays null.
        if (NextNonSpace().type != TokenType::RightDelim) {
            Backup();
            pipe = Pipeline(kContext, TokenType::RightDelim);
        }
        return std::make_unique<TemplateNode>(token.pos, std::move(name), std::move(pipe));
    }

    // {{block "name" pipeline}}body{{end}}: defines "name" and runs it at once.
    NodePtr BlockControl() {
        constexpr std::string_view kContext = "block clause";
        const Token& token = NextNonSpace();
        std::string name = TemplateName(token, kContext);
        // The pipeline is read in the surrounding scope, before ParseBody opens a new one, so it
        // may use variables that the body cannot see.
        auto pipe = Pipeline(kContext, TokenType::RightDelim);
        Add(ParseBody(name, kContext));
        return std::make_unique<TemplateNode>(token.pos, std::move(name), std::move(pipe));
    }

    // ---- pipelines ----

    std::unique_ptr<PipeNode> Pipeline(std::string_view context, TokenType end) {
        // Reads up to and including the end token: the action's delimiter, or the parenthesis for
        // a nested pipeline.
        auto pipe = std::make_unique<PipeNode>(PeekNonSpace().pos);
        std::vector<std::string> declared;
        // $x := ..., $x = ..., and in range also $i, $x := ...
        while (PeekNonSpace().type == TokenType::Variable) {
            // Peeking at what follows skips blanks, so only the saved index leads back to the
            // variable. The blank must be read again, because Command tells operands apart by it.
            std::size_t at_variable = index_;
            const Token& variable = Next();
            const Token& after = PeekNonSpace();
            if (after.type == TokenType::Assign || after.type == TokenType::Declare) {
                pipe->is_assign = after.type == TokenType::Assign;
                Next();
                declared.emplace_back(variable.text);
                break;
            }
            if (after.type == TokenType::Char && after.text == ",") {
                Next();
                declared.emplace_back(variable.text);
                // In "range $i, $x := .List" the first round takes $i and the comma, and the
                // second takes $x and ends at the :=. A comma after the second name would make it
                // two already and be refused.
                if (context == "range" && declared.size() < 2) {
                    TokenType following = PeekNonSpace().type;
                    if (following == TokenType::Variable || following == TokenType::RightDelim ||
                        following == TokenType::RightParen) {
                        continue;
                    }
                    Fail("range can only initialize variables");
                }
                Fail(fmt::format("too many declarations in {}", context));
            }
            index_ = at_variable;  // an operand, not a declaration
            break;
        }
        // One command a round. Command takes the pipe sign after itself but leaves the end token,
        // which this loop then sees.
        while (true) {
            const Token& token = NextNonSpace();
            if (token.type == end) break;
            switch (token.type) {
                case TokenType::Bool:
                case TokenType::CharConstant:
                case TokenType::Dot:
                case TokenType::Field:
                case TokenType::Identifier:
                case TokenType::Number:
                case TokenType::Nil:
                case TokenType::RawString:
                case TokenType::String:
                case TokenType::Variable:
                case TokenType::LeftParen:
                    Backup();
                    pipe->cmds.push_back(Command());
                    break;
                default:
                    // Keywords, a leading pipe sign, a closing token of the wrong kind, the end of
                    // input and lexer errors all come here.
                    Unexpected(token, context);
            }
        }
        CheckPipeline(*pipe, context);
        if (declared.empty() && pipe->cmds.size() == 1 && pipe->cmds[0]->args.size() == 1) {
            const Node& only = *pipe->cmds[0]->args[0];
            if (only.type == NodeType::Field && static_cast<const FieldNode&>(only).idents.size() == 1) {
                // Set only for a bare {{.Name}}, not for .A.B or with a declaration. It points to
                // a node owned by this pipe's own commands, so it is valid only while that node
                // stays in place.
                pipe->single_field = &static_cast<const FieldNode&>(only);
            }
        }
        // Declared after the commands: "$x := $x" reads the $x declared before.
        for (auto& name : declared) {
            int slot = 0;
            if (pipe->is_assign) {
                // An assignment writes to the nearest existing variable and fails if there is
                // none; a declaration takes a new slot and hides an older variable of the same
                // name.
                slot = FindVariable(name);
            } else {
                slot = scope_->tree->slot_count++;
                scope_->vars.push_back({name, slot});
            }
            pipe->decls.push_back({std::move(name), slot});
        }
        return pipe;
    }

    void CheckPipeline(const PipeNode& pipe, std::string_view context) {
        if (pipe.cmds.empty()) Fail(fmt::format("missing value for {}", context));
        // The first command may be a plain value, so the check starts at the second, where a
        // constant has nothing to call. Command refuses to be empty, hence args[0] exists. The
        // stage in the message counts from 1.
        for (std::size_t i = 1; i < pipe.cmds.size(); ++i) {
            switch (pipe.cmds[i]->args[0]->type) {
                case NodeType::Bool:
                case NodeType::Dot:
                case NodeType::Nil:
                case NodeType::Number:
                case NodeType::String:
                    Fail(fmt::format("non executable command in pipeline stage {}", i + 1));
                default:
                    break;
            }
        }
    }

    std::unique_ptr<CommandNode> Command() {
        auto command = std::make_unique<CommandNode>(PeekNonSpace().pos);
        while (true) {
            PeekNonSpace();
            // Operand gives null for a token that starts no term and leaves it to be judged below.
            // In ".A 1 | f" the rounds read .A and a blank, 1 and a blank, then nothing and the
            // pipe sign.
            if (NodePtr operand = Operand()) command->args.push_back(std::move(operand));
            const Token& token = Next();
            if (token.type == TokenType::Space) continue;
            if (token.type == TokenType::RightDelim || token.type == TokenType::RightParen) {
                // The end token is left for Pipeline, which compares it with the one it expects. A
                // pipe sign has been used up.
                Backup();
            } else if (token.type != TokenType::Pipe) {
                // Two operands without a blank between them, such as "a""b", fail here.
                Unexpected(token, "operand");
            }
            break;
        }
        if (command->args.empty()) Fail("empty command");
        return command;
    }

    // A term and the fields that follow it without a blank: .A.B, $x.A, (pipeline).A.
    NodePtr Operand() {
        NodePtr node = Term();
        // Peek, unlike PeekNonSpace, stops at blanks: .A.B is one operand and .A .B are two.
        if (!node || Peek().type != TokenType::Field) return node;
        Idents fields;
        std::size_t chain_pos = Peek().pos;
        while (Peek().type == TokenType::Field) fields.emplace_back(Next().text.substr(1));
        switch (node->type) {
            case NodeType::Field: {
                // The chain joins the node's own names, so .A.B becomes one field node with A and
                // B.
                auto& idents = static_cast<FieldNode&>(*node).idents;
                idents.insert(idents.end(), fields.begin(), fields.end());
                return node;
            }
            case NodeType::Variable: {
                auto& more = static_cast<VariableNode&>(*node).fields;
                more.insert(more.end(), fields.begin(), fields.end());
                return node;
            }
            case NodeType::Bool:
            case NodeType::String:
            case NodeType::Number:
            case NodeType::Nil:
            case NodeType::Dot:
                Fail(fmt::format("unexpected . after term {}", Quote(NodeText(*node))));
            default: {
                // What remains, such as a parenthesized pipeline, has no place for names of its
                // own and is wrapped together with them.
                auto chain = std::make_unique<ChainNode>(chain_pos, std::move(node));
                chain->fields = std::move(fields);
                return chain;
            }
        }
    }

    NodePtr Term() {
        const Token& token = NextNonSpace();
        switch (token.type) {
            case TokenType::Identifier: {
                std::string name(token.text);
                BuiltinKind kind = BuiltinKind::None;
                const Function* function = nullptr;
                // Functions given by the caller hide builtins of the same name, and kind then
                // stays None. The node receives a pointer into the map, so the map's entries must
                // last as long as the trees are used.
                if (auto it = functions_.find(name); it != functions_.end()) {
                    function = &it->second;
                } else {
                    function = FindBuiltin(name, kind);
                }
                if (!function) Fail(fmt::format("function {} not defined", Quote(name)));
                return std::make_unique<IdentifierNode>(token.pos, std::move(name), function, kind);
            }
            case TokenType::Dot:
                return std::make_unique<Node>(NodeType::Dot, token.pos);
            case TokenType::Nil:
                return std::make_unique<LiteralNode>(NodeType::Nil, token.pos, token.text);
            case TokenType::Variable:
                return std::make_unique<VariableNode>(token.pos, std::string(token.text),
                                                      FindVariable(token.text));
            case TokenType::Field:
                return std::make_unique<FieldNode>(token.pos, Idents{Ident(token.text.substr(1))});
            case TokenType::Bool: {
                auto literal = std::make_unique<LiteralNode>(NodeType::Bool, token.pos, token.text);
                literal->value = Value(token.text == "true");
                return literal;
            }
            case TokenType::CharConstant:
            case TokenType::Number:
                return NumberLiteralNode(token);
            case TokenType::LeftParen: {
                // Pipeline reads the closing parenthesis, and the guard ends with this case.
                Nesting nesting(*this);
                return Pipeline("parenthesized pipeline", TokenType::RightParen);
            }
            case TokenType::String:
            case TokenType::RawString: {
                auto text = UnquoteText(token.text);
                if (!text) Fail(text.error().text);
                auto literal = std::make_unique<LiteralNode>(NodeType::String, token.pos, token.text);
                literal->value = Value(std::move(*text));
                return literal;
            }
            default:
                // No error yet: the token goes back, and Command decides whether it may stand
                // there.
                Backup();
                return nullptr;
        }
    }

    // A number as the value it has where no type is asked for: a float when written as one,
    // an integer otherwise.
    NodePtr NumberLiteralNode(const Token& token) {
        auto literal = std::make_unique<LiteralNode>(NodeType::Number, token.pos, token.text);
        if (token.type == TokenType::CharConstant) {
            auto rune = UnquoteRune(token.text);
            if (!rune) Fail(rune.error().text);
            // A rune constant is an integer: 'a' gives 97.
            literal->value = Value(static_cast<std::int64_t>(*rune));
            return literal;
        }
        auto number = ParseNumberLiteral(token.text);
        if (!number) Fail(number.error().text);
        // The spelling decides, not the value: 1e3 also has an integer reading but becomes the
        // float 1000, while 0x1E becomes the integer 30.
        bool written_as_float =
            !IsHexInt(token.text) && token.text.find_first_of(".eEpP") != std::string_view::npos;
        if (number->is_float && written_as_float) {
            literal->value = Value(number->float_value);
        } else if (number->is_int) {
            literal->value = Value(number->int_value);
        } else {
            // The number fits unsigned but not signed, as 9223372036854775808 does. The parse goes
            // on, and the message is kept in the node.
            literal->error = fmt::format("{} overflows int", token.text);
        }
        return literal;
    }

    int FindVariable(std::string_view name) {
        const auto& vars = scope_->vars;
        // Searched from the newest, so an inner declaration hides an outer one of the same name.
        for (auto it = vars.rbegin(); it != vars.rend(); ++it) {
            if (it->name == name) return it->slot;
        }
        Fail(fmt::format("undefined variable {}", Quote(name)));
    }

    std::shared_ptr<const SourceText> source_;
    const FuncMap& functions_;
    LexResult lex_;
    std::size_t index_ = 0;
    std::size_t last_pos_ = 0;
    int action_line_ = 0;
    int nesting_ = 0;
    // Points to a local of Parse or ParseBody, so it is valid only while one of them runs.
    Scope* scope_ = nullptr;
    TreeMap trees_;
};

}  // namespace

// The parser is a temporary, and its token list goes with it; the trees share ownership of source,
// whose text was split into those tokens.
Result<TreeMap> ParseTrees(std::shared_ptr<const SourceText> source, const FuncMap& functions) {
    return Parser(std::move(source), functions).Parse();
}

}  // namespace kodrun::templating
