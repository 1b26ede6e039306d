#pragma once
// The parse tree of a template. Trees are built once by the parser and only read afterwards, so one
// parsed template can be executed from several threads at a time.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "templating/value.hpp"

namespace kodrun::templating {

struct Function;

enum class NodeType : std::uint8_t {
    Text,
    Action,
    If,
    Range,
    With,
    Template,
    Break,
    Continue,
    List,
    Pipe,
    Command,
    Field,
    Chain,
    Variable,
    Identifier,
    Dot,
    Nil,
    Bool,
    Number,
    String,
};

struct Node {
    Node(NodeType t, std::size_t p) : type(t), pos(p) {}
    virtual ~Node() = default;
    NodeType type;
    std::size_t pos;  // byte offset in the template text, for error locations
};

using NodePtr = std::unique_ptr<Node>;

struct ListNode : Node {
    explicit ListNode(std::size_t p) : Node(NodeType::List, p) {}
    std::vector<NodePtr> nodes;
};

struct TextNode : Node {
    TextNode(std::size_t p, std::string_view t) : Node(NodeType::Text, p), text(t) {}
    std::string_view text;  // a view into the tree's source text
};

// A variable declared or assigned by a pipeline: $x := ... or $x = ...
struct VariableTarget {
    std::string name;
    int slot;
};

struct CommandNode : Node {
    explicit CommandNode(std::size_t p) : Node(NodeType::Command, p) {}
    std::vector<NodePtr> args;  // args[0] is the operator: a function, field, variable, literal, ...
};

struct FieldNode;

struct PipeNode : Node {
    explicit PipeNode(std::size_t p) : Node(NodeType::Pipe, p) {}
    bool is_assign = false;
    std::vector<VariableTarget> decls;
    std::vector<std::unique_ptr<CommandNode>> cmds;
    // Set when the pipeline is nothing but one field of dot, {{.Name}}: the executor's short way.
    const FieldNode* single_field = nullptr;
};

struct ActionNode : Node {
    ActionNode(std::size_t p, std::unique_ptr<PipeNode> pp)
        : Node(NodeType::Action, p), pipe(std::move(pp)) {}
    std::unique_ptr<PipeNode> pipe;
};

// if, range and with.
struct BranchNode : Node {
    BranchNode(NodeType t, std::size_t p) : Node(t, p) {}
    std::unique_ptr<PipeNode> pipe;
    std::unique_ptr<ListNode> list;
    std::unique_ptr<ListNode> else_list;  // may be empty
};

struct TemplateNode : Node {
    TemplateNode(std::size_t p, std::string n, std::unique_ptr<PipeNode> pp)
        : Node(NodeType::Template, p), name(std::move(n)), pipe(std::move(pp)) {}
    std::string name;
    std::unique_ptr<PipeNode> pipe;  // may be empty: the template then runs with nil
};

// The name of a field or method, hashed once for the record lookups of every execution.
struct Ident {
    explicit Ident(std::string_view n);
    std::string name;
    std::size_t hash;
};

using Idents = std::vector<Ident>;

// .A.B: fields (or methods) of dot.
struct FieldNode : Node {
    FieldNode(std::size_t p, Idents i) : Node(NodeType::Field, p), idents(std::move(i)) {}
    Idents idents;
};

// (pipeline).A.B and other operands followed by fields.
struct ChainNode : Node {
    ChainNode(std::size_t p, NodePtr n) : Node(NodeType::Chain, p), node(std::move(n)) {}
    NodePtr node;
    Idents fields;
};

// $x.A.B: the variable's slot in its tree's frame and the fields that follow.
struct VariableNode : Node {
    VariableNode(std::size_t p, std::string n, int s)
        : Node(NodeType::Variable, p), name(std::move(n)), slot(s) {}
    std::string name;
    int slot;
    Idents fields;
};

// A call of a function, found when the template was parsed.
enum class BuiltinKind : std::uint8_t { None, And, Or, Html };

struct IdentifierNode : Node {
    IdentifierNode(std::size_t p, std::string n, const Function* f, BuiltinKind k)
        : Node(NodeType::Identifier, p), name(std::move(n)), function(f), builtin(k) {}
    std::string name;
    const Function* function;
    BuiltinKind builtin;
};

// true, false, nil, numbers and quoted texts: their values are computed once, when parsed.
struct LiteralNode : Node {
    LiteralNode(NodeType t, std::size_t p, std::string_view source) : Node(t, p), text(source) {}
    std::string_view text;  // as written
    Value value;
    std::string error;  // set when the literal cannot be used as a value (a number beyond int64)
};

// The text a node was written as, for error messages ("<.Name>").
std::string NodeText(const Node& node);

}  // namespace kodrun::templating
