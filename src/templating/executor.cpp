/*
 * Executes a parsed template by walking its tree and appending text to the caller's string. Walk
 * and its helpers handle the structure and return a Flow, while EvalPipeline and the Eval methods
 * turn expressions into Values that Print writes out, HTML-escaped if the template set asks for
 * it. Variables sit in numbered slots of the current Frame, which a template call swaps for its
 * own and puts back afterwards. Errors are thrown by Fail as an ExecFailure and become an error
 * result in RunTree. Run has to set frame_ first, since variables and Fail both go through it.
 */
#include "templating/executor.hpp"

#include <fmt/format.h>

#include <array>
#include <exception>
#include <span>
#include <vector>

#include "templating/builtins.hpp"
#include "templating/escape.hpp"
#include "templating/format.hpp"
#include "templating/quote.hpp"
#include "templating/record.hpp"
#include "templating/utf8.hpp"

namespace kodrun::templating {
namespace {

// Execution errors unwind to RunTree, which returns them as an error value.
struct ExecFailure {
    // The struct does not derive from std::exception, so the handler in Call does not catch it and
    // wrap it a second time.
    std::string message;
};

// Break and Continue travel up as return values through the enclosing lists, if and with, until
// WalkRange takes them.
enum class Flow { Normal, Break, Continue };

using Args = std::span<const NodePtr>;

// Arguments of one call; most calls have few, so they live on the stack.
class ArgBuffer {
  public:
    void Push(Value v) {
        if (size_ < inline_.size()) {
            inline_[size_] = std::move(v);
        } else {
            // The seventh value moves the buffer to the heap: the first six are copied over so
            // that Span can still hand out one contiguous run.
            if (size_ == inline_.size()) heap_.assign(inline_.begin(), inline_.end());
            heap_.push_back(std::move(v));
        }
        ++size_;
    }
    // The span points into this object, so it has to be taken from the buffer in its final place
    // and not outlive it. With exactly six values it still refers to the inline array.
    std::span<const Value> Span() const {
        if (size_ <= inline_.size()) return {inline_.data(), size_};
        return {heap_.data(), heap_.size()};
    }

  private:
    std::array<Value, 6> inline_;
    std::vector<Value> heap_;
    std::size_t size_ = 0;
};

// The text of node as error messages quote it, cut after 20 characters.
std::string ErrorContext(const Node& node) {
    std::string text = NodeText(node);
    if (text.size() <= 20) return text;
    // The cut counts decoded characters, not bytes, so it never splits a UTF-8 sequence: 30
    // two-byte characters are cut to 40 bytes plus "...".
    std::size_t end = 0;
    for (int n = 0; n < 20 && end < text.size(); ++n) {
        std::size_t width = 1;
        DecodeRune(std::string_view(text).substr(end), width);
        end += width;
    }
    text.resize(end);
    return text + "...";
}

class Executor {
  public:
    Executor(const Template& set, const ExecuteOptions& options, std::string& out)
        : set_(set), options_(options), out_(out), out_start_(out.size()) {}

    void Run(const Tree& tree, const Value& data) {
        // Slot 0 is written unconditionally, so slot_count must be at least 1 even for a tree
        // without variables.
        Frame frame{&tree, std::vector<Value>(static_cast<std::size_t>(tree.slot_count))};
        Value dot = data.Settled();
        frame.slots[0] = dot;
        // Set before walking because Fail reads the tree name and the source through frame_.
        frame_ = &frame;
        WalkList(dot, *tree.root);
    }

  private:
    // The variables of one run of a tree; slot 0 is $.
    struct Frame {
        const Tree* tree;
        std::vector<Value> slots;
    };

    // Counts nesting of template calls and structures; the limit keeps the stack bounded.
    class Depth {
      public:
        Depth(Executor& executor, const Node& node) : executor_(executor) {
            // With max_depth 3, three nested levels pass at depths 0, 1 and 2, and the fourth
            // fails. A throw here leaves the count untouched, matching the destructor, which does
            // not run for a guard that was not fully constructed.
            if (executor_.depth_ >= executor_.options_.max_depth) {
                executor_.Fail(
                    node, fmt::format("exceeded maximum template depth ({})", executor_.options_.max_depth));
            }
            ++executor_.depth_;
        }
        ~Depth() { --executor_.depth_; }
        // A copy would decrement the count twice for one increment.
        Depth(const Depth&) = delete;
        Depth& operator=(const Depth&) = delete;

      private:
        Executor& executor_;
    };

    // Names the tree of the current frame, so an error raised before WalkTemplate switches frames
    // is reported at the place of the call.
    [[noreturn]] void Fail(const Node& node, std::string_view message) {
        const Tree& tree = *frame_->tree;
        const SourceText& source = *tree.source;
        throw ExecFailure{fmt::format("template: {}:{}:{}: executing {} at <{}>: {}", source.Name(),
                                      source.Line(node.pos), source.Column(node.pos), Quote(tree.name),
                                      ErrorContext(node), message)};
    }

    void CheckOutput(const Node& node) {
        // Runs after the text was appended, so out_ may already be past the limit when it fails.
        // If out_ held 100 bytes at the start and the limit is 50, 150 bytes pass and 151 fail.
        if (out_.size() - out_start_ > options_.max_output_bytes) {
            Fail(node, fmt::format("output exceeds the limit of {} bytes", options_.max_output_bytes));
        }
    }

    // ---- structure ----

    Flow Walk(const Value& dot, const Node& node) {
        switch (node.type) {
            case NodeType::Text:
                out_ += static_cast<const TextNode&>(node).text;
                CheckOutput(node);
                return Flow::Normal;
            case NodeType::Action: {
                const auto& action = static_cast<const ActionNode&>(node);
                Value value = EvalPipeline(dot, *action.pipe);
                // A pipeline that declares or assigns a variable, such as {{$x := 1}}, prints
                // nothing.
                if (action.pipe->decls.empty()) Print(action, value);
                return Flow::Normal;
            }
            case NodeType::If:
            case NodeType::With:
                return WalkIfOrWith(dot, static_cast<const BranchNode&>(node));
            case NodeType::Range:
                return WalkRange(dot, static_cast<const BranchNode&>(node));
            case NodeType::Template:
                WalkTemplate(dot, static_cast<const TemplateNode&>(node));
                return Flow::Normal;
            case NodeType::List:
                return WalkList(dot, static_cast<const ListNode&>(node));
            case NodeType::Break:
                return Flow::Break;
            case NodeType::Continue:
                return Flow::Continue;
            default:
                Fail(node, "unknown node");
        }
    }

    Flow WalkList(const Value& dot, const ListNode& list) {
        for (const auto& node : list.nodes) {
            Flow flow = Walk(dot, *node);
            // Anything but Normal skips the remaining nodes and is handed to the caller unchanged.
            if (flow != Flow::Normal) return flow;
        }
        return Flow::Normal;
    }

    Flow WalkIfOrWith(const Value& dot, const BranchNode& branch) {
        Depth depth(*this, branch);
        Value value = EvalPipeline(dot, *branch.pipe);
        // Only with changes dot, and only for its main list; the else list below keeps the outer
        // dot.
        if (IsTrue(value)) return WalkList(branch.type == NodeType::With ? value : dot, *branch.list);
        if (branch.else_list) return WalkList(dot, *branch.else_list);
        return Flow::Normal;
    }

    Flow WalkRange(const Value& dot, const BranchNode& range) {
        Depth depth(*this, range);
        // The loop runs over its own Value, so a body that assigns a new value to the variable it
        // came from does not change what is iterated.
        Value value = EvalPipeline(dot, *range.pipe);
        const auto& decls = range.pipe->decls;
        // One variable takes the element; two take the index (or key) and the element.
        auto iterate = [&](const Value& index, const Value& element) {
            if (decls.size() == 1) frame_->slots[static_cast<size_t>(decls[0].slot)] = element;
            if (decls.size() == 2) {
                frame_->slots[static_cast<size_t>(decls[0].slot)] = index;
                frame_->slots[static_cast<size_t>(decls[1].slot)] = element;
            }
            // Continue has already cut the body short by ending WalkList, so here it counts like
            // Normal and the loop goes on. Only Break yields false.
            return WalkList(element, *range.list) != Flow::Break;
        };
        bool iterated = false;
        switch (value.kind()) {
            case Value::Kind::List: {
                std::size_t size = value.Size();
                for (std::size_t i = 0; i < size; ++i) {
                    iterated = true;
                    if (!iterate(Value(static_cast<std::int64_t>(i)), value.At(i))) break;
                }
                break;
            }
            case Value::Kind::Map:
                for (const auto& [key, element] : value.Entries()) {
                    iterated = true;
                    // The key is passed as a reference to the map's text together with the map's
                    // owner, so a variable that keeps the key beyond the loop carries that owner
                    // too.
                    if (!iterate(Value::StringRef(key, value.GetOwner()), element)) break;
                }
                break;
            case Value::Kind::Int:
            case Value::Kind::Uint: {
                // Checked before the first round, so two variables fail even for a count of 0.
                if (decls.size() > 1) {
                    Fail(range,
                         fmt::format("can't use {} to iterate over more than one variable", Text(value)));
                }
                std::int64_t count = value.kind() == Value::Kind::Int
                                         ? value.AsInt()
                                         : static_cast<std::int64_t>(value.AsUint());
                // A count of 3 yields 0, 1 and 2, each as both index and element. Zero or a
                // negative number yields nothing and leads to the else list.
                for (std::int64_t i = 0; i < count; ++i) {
                    iterated = true;
                    if (!iterate(Value(i), Value(i))) break;
                }
                break;
            }
            // No value behaves like an empty list and leads to the else list, whereas a NilPointer
            // falls to the default case and fails.
            case Value::Kind::Nil:
            case Value::Kind::Null:
                break;
            default:
                Fail(range, fmt::format("range can't iterate over {}", Text(value)));
        }
        // The else list runs outside the loop, with the outer dot, so a break or continue in it is
        // returned to an enclosing range.
        if (!iterated && range.else_list) return WalkList(dot, *range.else_list);
        return Flow::Normal;
    }

    void WalkTemplate(const Value& dot, const TemplateNode& call) {
        const Tree* tree = set_.Find(call.name);
        if (!tree) Fail(call, fmt::format("template {} not defined", Quote(call.name)));
        Depth depth(*this, call);
        // Evaluated while frame_ is still the caller's, because the argument may read the caller's
        // variables. Without an argument the called template gets Nil as dot.
        Value new_dot = call.pipe ? EvalPipeline(dot, *call.pipe) : Value();
        // A template sees only its argument, as dot and $.
        Frame frame{tree, std::vector<Value>(static_cast<std::size_t>(tree->slot_count))};
        frame.slots[0] = new_dot;
        Frame* caller = frame_;
        frame_ = &frame;
        // The Flow is dropped, so a break cannot pass from a called template into a loop of its
        // caller.
        WalkList(new_dot, *tree->root);
        // Not reached when something throws, which does no harm as an ExecFailure ends the whole
        // execution.
        frame_ = caller;
    }

    // Pipelines hand on Nil (no value) or NilPointer; the first prints "<no value>", in the HTML
    // variant nothing, the second "<nil>".
    void Print(const ActionNode& action, const Value& value) {
        if (!set_.Html()) {
            if (value.kind() == Value::Kind::Nil) {
                out_ += "<no value>";
            } else {
                AppendValueText(out_, value);
            }
        } else if (value.kind() != Value::Kind::Nil) {
            switch (value.kind()) {
                case Value::Kind::String:
                    if (EndsWithHtmlEscaper(*action.pipe)) {
                        out_ += value.AsString();
                    } else {
                        AppendHtmlEscaped(out_, value.AsString(), true);
                    }
                    break;
                // The text of these kinds holds only digits, a minus sign or the words true and
                // false, so there is nothing to escape. The kinds in the default case can contain
                // markup characters or a '+'.
                case Value::Kind::Int:
                case Value::Kind::Uint:
                case Value::Kind::Bool:
                    AppendValueText(out_, value);
                    break;
                default:
                    AppendHtmlEscaped(out_, Text(value), true);
            }
        }
        CheckOutput(action);
    }

    // {{.X | html}} in the HTML variant is escaped once, not twice.
    static bool EndsWithHtmlEscaper(const PipeNode& pipe) {
        // Only the last command counts: {{.X | html | printf "%s"}} ends in printf, so its result
        // is escaped again. The pipe must have at least one command.
        const Node& first = *pipe.cmds.back()->args[0];
        return first.type == NodeType::Identifier &&
               static_cast<const IdentifierNode&>(first).builtin == BuiltinKind::Html;
    }

    static std::string Text(const Value& value) {
        std::string text;
        AppendValueText(text, value);
        return text;
    }

    // ---- evaluation ----

    Value EvalPipeline(const Value& dot, const PipeNode& pipe) {
        // Shortcut for a pipe that is just one field name: it reads the field from dot without
        // going through EvalCommand, and returns before the loop that stores declarations.
        if (pipe.single_field) {
            const FieldNode& field = *pipe.single_field;
            Value value = EvalField(dot, field.idents[0], field, {}, nullptr, dot);
            if (value.kind() == Value::Kind::Null) return Value();
            return value;
        }
        Value value;
        // Kept apart from value because a command that yields Nil still passes it on as an
        // argument to the next one.
        bool has_final = false;
        for (const auto& command : pipe.cmds) {
            // Each command's result is the last argument of the next; a stored nil settles to no value.
            Value result = EvalCommand(dot, *command, has_final ? &value : nullptr);
            if (result.kind() == Value::Kind::Null) result = Value();
            value = std::move(result);
            has_final = true;
        }
        // For a range this first puts the whole collection into the loop variables; WalkRange then
        // overwrites them for each element.
        for (const auto& decl : pipe.decls) frame_->slots[static_cast<std::size_t>(decl.slot)] = value;
        return value;
    }

    // Throughout the Eval methods args[0] is the callee itself and the operands start at args[1];
    // final is the piped value, or null for the first command. An empty args together with a null
    // final means a plain read without a call.
    Value EvalCommand(const Value& dot, const CommandNode& command, const Value* final) {
        const Node& first = *command.args[0];
        Args args(command.args);
        switch (first.type) {
            case NodeType::Field:
                return EvalFieldChain(dot, dot, first, static_cast<const FieldNode&>(first).idents, args,
                                      final);
            case NodeType::Chain:
                return EvalChain(dot, static_cast<const ChainNode&>(first), args, final);
            case NodeType::Identifier:
                return EvalFunction(dot, static_cast<const IdentifierNode&>(first), command, args, final);
            case NodeType::Pipe:
                // Arguments are rejected before the parenthesised pipeline runs, so none of its
                // functions are called in that case.
                NotAFunction(args, final);
                return EvalPipeline(dot, static_cast<const PipeNode&>(first));
            case NodeType::Variable:
                return EvalVariable(dot, static_cast<const VariableNode&>(first), args, final);
            case NodeType::Dot:
                NotAFunction(args, final);
                return dot;
            case NodeType::Nil:
                NotAFunction(args, final);
                Fail(first, "nil is not a command");
            case NodeType::Bool:
            case NodeType::Number:
            case NodeType::String:
                NotAFunction(args, final);
                return Literal(static_cast<const LiteralNode&>(first));
            default:
                Fail(first, fmt::format("can't evaluate command {}", Quote(NodeText(first))));
        }
    }

    // Reads args[0], so a caller with an empty span has to skip this check, as EvalVariable does.
    void NotAFunction(Args args, const Value* final) {
        if (args.size() > 1 || final) {
            Fail(*args[0], fmt::format("can't give argument to non-function {}", NodeText(*args[0])));
        }
    }

    Value Literal(const LiteralNode& literal) {
        // An error stored in the literal surfaces only when it is evaluated, so a bad literal in a
        // branch that is not taken does not stop the template.
        if (!literal.error.empty()) Fail(literal, literal.error);
        return literal.value;
    }

    Value EvalVariable(const Value& dot, const VariableNode& variable, Args args, const Value* final) {
        // The reference stays valid while operands are evaluated because slots is not resized
        // after the frame is built, though its content may be reassigned.
        const Value& value = frame_->slots[static_cast<std::size_t>(variable.slot)];
        if (variable.fields.empty()) {
            if (!args.empty()) NotAFunction(args, final);
            return value;
        }
        return EvalFieldChain(dot, value, variable, variable.fields, args, final);
    }

    Value EvalChain(const Value& dot, const ChainNode& chain, Args args, const Value* final) {
        if (chain.node->type == NodeType::Nil) {
            Fail(chain, fmt::format("indirection through explicit nil in {}", NodeText(chain)));
        }
        Value receiver = EvalArg(dot, *chain.node);
        return EvalFieldChain(dot, receiver, chain, chain.fields, args, final);
    }

    // .A.B.C: A and B are read without arguments; C gets the command's arguments if it is a method.
    Value EvalFieldChain(const Value& dot, const Value& receiver, const Node& node, const Idents& idents,
                         Args args, const Value* final) {
        // idents must not be empty. A lone name takes the arguments at once; with two names the
        // loop below does not run, and with three it handles just the middle one.
        if (idents.size() == 1) return EvalField(dot, idents[0], node, args, final, receiver);
        Value step = EvalField(dot, idents[0], node, {}, nullptr, receiver);
        for (std::size_t i = 1; i + 1 < idents.size(); ++i) {
            step = EvalField(dot, idents[i], node, {}, nullptr, step);
        }
        return EvalField(dot, idents.back(), node, args, final, step);
    }

    Value EvalField(const Value& dot, const Ident& ident, const Node& node, Args args, const Value* final,
                    const Value& receiver) {
        const std::string& name = ident.name;
        bool has_args = args.size() > 1 || final;
        // Null and Nil differ within a chain. If .A is missing, .A.B yields Nil under
        // MissingKey::Default, but under Zero the first step gives Null and the second fails. In
        // (.A).B the parentheses settle Null to Nil first.
        switch (receiver.kind()) {
            case Value::Kind::Nil:
                if (options_.missing_key == MissingKey::Error) {
                    Fail(node, fmt::format("nil data; no entry for key {}", Quote(name)));
                }
                return Value();
            case Value::Kind::Null:
                Fail(node, fmt::format("nil pointer evaluating interface {{}}.{}", name));
            case Value::Kind::NilPointer:
                Fail(node, fmt::format("nil pointer evaluating {}.{}", TypeName(receiver), name));
            case Value::Kind::Record: {
                const RecordType::Member* member = receiver.Type()->Find(name, ident.hash);
                // Leaves the switch for the "can't evaluate field" error at the end.
                if (!member) break;
                if (member->IsMethod()) return CallMethod(dot, *member, receiver, node, args, final);
                if (has_args) {
                    Fail(node, fmt::format("{} has arguments but cannot be invoked as function", name));
                }
                // The accessor gets the record's owner and mutability along with the record, so it
                // can pass both on to the value it returns.
                return member->field(
                    RecordSelf{receiver.Record(), receiver.GetOwner(), receiver.IsMutable()});
            }
            case Value::Kind::Map: {
                if (has_args) Fail(node, fmt::format("{} is not a method but has arguments", name));
                Value found;
                // The hash comes with the parsed name and must belong to it, because the lookup
                // uses it instead of computing one.
                if (receiver.Find(name, ident.hash, found)) return found;
                switch (options_.missing_key) {
                    case MissingKey::Default:
                        return Value();
                    case MissingKey::Zero:
                        return Value::Null();
                    case MissingKey::Error:
                        Fail(node, fmt::format("map has no entry for key {}", Quote(name)));
                }
                return Value();
            }
            default:
                break;
        }
        Fail(node, fmt::format("can't evaluate field {} in type {}", name, TypeName(receiver)));
    }

    // The arguments of a call: the command's operands after the first, then the piped value.
    ArgBuffer EvalArgs(const Value& dot, Args args, const Value* final) {
        ArgBuffer buffer;
        // Operands are evaluated left to right, so {{3 | f 1 2}} calls f with 1, 2, 3.
        for (std::size_t i = 1; i < args.size(); ++i) buffer.Push(EvalArg(dot, *args[i]));
        if (final) buffer.Push(*final);
        return buffer;
    }

    void CheckArgCount(const Node& node, std::string_view name, int min_args, int max_args, Args args,
                       const Value* final) {
        // The callee in args[0] is not counted: for {{"x" | f 1 2}} args has three entries, giving
        // 2 operands plus the piped value, 3 in all. A function named as an argument comes with an
        // empty span and counts 0.
        int given = static_cast<int>(args.empty() ? 0 : args.size() - 1) + (final ? 1 : 0);
        if (max_args < 0) {
            if (given < min_args) {
                Fail(node, fmt::format("wrong number of args for {}: want at least {} got {}", name, min_args,
                                       given));
            }
        } else if (given < min_args || given > max_args) {
            Fail(node, fmt::format("wrong number of args for {}: want {} got {}", name, max_args, given));
        }
    }

    // receiver is a copy: evaluating the arguments may assign the variable it came from.
    Value CallMethod(const Value& dot, const RecordType::Member& method, Value receiver, const Node& node,
                     Args args, const Value* final) {
        // The count and the mutability are checked before the operands are evaluated, so a
        // rejected call has no side effects from them.
        CheckArgCount(node, method.name, method.min_args, method.max_args, args, final);
        if (method.needs_mutable && !receiver.IsMutable()) {
            Fail(node, fmt::format("can't call {}: it changes a read-only {}", method.name,
                                   receiver.Type()->Name()));
        }
        // Kept in a local because the span handed to the method points into it for the whole call.
        ArgBuffer values = EvalArgs(dot, args, final);
        RecordSelf self{receiver.Record(), receiver.GetOwner(), receiver.IsMutable()};
        return Call(node, method.name, [&] { return method.call(self, values.Span()); });
    }

    // A method's or function's result; its error, or an exception it throws, ends the execution.
    template <typename Invoke>
    Value Call(const Node& node, std::string_view name, Invoke&& invoke) {
        Result<Value> result;
        try {
            result = invoke();
        } catch (const std::exception& e) {
            Fail(node, fmt::format("error calling {}: {}", name, e.what()));
        }
        if (!result) Fail(node, fmt::format("error calling {}: {}", name, result.error().text));
        return std::move(*result);
    }

    // command serves only to locate errors; EvalArg passes the identifier itself there.
    Value EvalFunction(const Value& dot, const IdentifierNode& identifier, const Node& command, Args args,
                       const Value* final) {
        const Function& function = *identifier.function;
        CheckArgCount(command, identifier.name, function.min_args, function.max_args, args, final);
        if (identifier.builtin == BuiltinKind::And || identifier.builtin == BuiltinKind::Or) {
            // Operands are evaluated only up to the one that decides; that operand is the result.
            bool is_or = identifier.builtin == BuiltinKind::Or;
            Value value;
            for (std::size_t i = 1; i < args.size(); ++i) {
                value = EvalArg(dot, *args[i]);
                // For or, the first true operand decides; for and, the first false one. {{and 1 0
                // 2}} returns 0 and never evaluates 2.
                if (IsTrue(value) == is_or) return value;
            }
            // The piped value was computed before this call, so it cannot be skipped, but it comes
            // last: {{5 | and 1}} gives 5, while {{0 | or 5}} gives 5 without looking at the 0.
            if (final) value = *final;
            return value;
        }
        ArgBuffer values = EvalArgs(dot, args, final);
        if (identifier.builtin == BuiltinKind::Html && set_.Html()) {
            // In the HTML variant html is the variant's own escaper, which also escapes '+'.
            std::string escaped;
            AppendHtmlEscaped(escaped, EscaperInput(values.Span()), true);
            return Value(std::move(escaped));
        }
        Value result = Call(command, identifier.name, [&] { return function.call(values.Span()); });
        // Strings that go into variables or further functions do not pass CheckOutput, so without
        // this check they could grow from call to call before anything is printed. A result of
        // exactly the limit is accepted.
        if (result.kind() == Value::Kind::String && result.Size() > options_.max_output_bytes) {
            Fail(command, fmt::format("result of {} exceeds the output limit of {} bytes", identifier.name,
                                      options_.max_output_bytes));
        }
        return result;
    }

    // Unlike EvalCommand it accepts a bare nil, and it passes no arguments on: a method at the end
    // of a field chain or a function named here is called with none. A Null from a field is handed
    // over as it is, since only pipelines settle it.
    Value EvalArg(const Value& dot, const Node& node) {
        switch (node.type) {
            case NodeType::Dot:
                return dot;
            case NodeType::Nil:
                return Value();
            case NodeType::Field:
                return EvalFieldChain(dot, dot, node, static_cast<const FieldNode&>(node).idents, {},
                                      nullptr);
            case NodeType::Variable:
                return EvalVariable(dot, static_cast<const VariableNode&>(node), {}, nullptr);
            case NodeType::Pipe:
                return EvalPipeline(dot, static_cast<const PipeNode&>(node));
            case NodeType::Identifier:
                return EvalFunction(dot, static_cast<const IdentifierNode&>(node), node, {}, nullptr);
            case NodeType::Chain:
                return EvalChain(dot, static_cast<const ChainNode&>(node), {}, nullptr);
            case NodeType::Bool:
            case NodeType::Number:
            case NodeType::String:
                return Literal(static_cast<const LiteralNode&>(node));
            default:
                Fail(node, fmt::format("can't handle {} as an argument", NodeText(node)));
        }
    }

    const Template& set_;
    // Held by reference like set_ and out_, so all three must outlive the execution.
    const ExecuteOptions& options_;
    std::string& out_;
    std::size_t out_start_;  // what out_ held before: the limit counts this execution's output
    // Points to a Frame on the stack of Run or WalkTemplate and is valid only while that call is
    // active.
    Frame* frame_ = nullptr;
    int depth_ = 0;
};

}  // namespace

// Each call builds a fresh Executor, so depth and output count start anew. On failure, the text
// appended so far stays in out.
Result<void> RunTree(const Template& set, const Tree& tree, const Value& data, const ExecuteOptions& options,
                     std::string& out) {
    try {
        Executor(set, options, out).Run(tree, data);
        return {};
    } catch (const ExecFailure& failure) {
        // The message goes in as an argument, not as the format, because it may itself contain
        // braces, as in "interface {}.Name".
        return fail(ErrorKind::InvalidInput, "{}", failure.message);
    }
}

}  // namespace kodrun::templating
