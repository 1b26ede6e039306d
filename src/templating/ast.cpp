/*
 * Turns a parsed template node back into template text and hashes field names for lookups.
 * NodeText starts with an empty string and passes it down through Write, which picks the form by
 * node type and recurses into children, each step appending to that same string. The text is
 * rebuilt from the tree, so spacing inside actions is normalised: {{ .Name }} comes out as
 * {{.Name}}.
 */
#include "templating/ast.hpp"

#include "templating/quote.hpp"

namespace kodrun::templating {
namespace {

// Declared ahead because the helpers below and Write call each other.
void Write(std::string& out, const Node& node);

void WriteFields(std::string& out, const Idents& fields) {
    for (const auto& field : fields) {
        out += '.';
        out += field.name;
    }
}

// Nothing here adds a "$", so the variable names must carry it. Declarations $i and $x over the
// command .Items give "$i, $x := .Items", or " = " when is_assign is set; without declarations
// is_assign has no effect.
void WritePipe(std::string& out, const PipeNode& pipe) {
    for (std::size_t i = 0; i < pipe.decls.size(); ++i) {
        if (i > 0) out += ", ";
        out += pipe.decls[i].name;
    }
    if (!pipe.decls.empty()) out += pipe.is_assign ? " = " : " := ";
    for (std::size_t i = 0; i < pipe.cmds.size(); ++i) {
        if (i > 0) out += " | ";
        Write(out, *pipe.cmds[i]);
    }
}

// pipe and list must be set; only else_list may be null. An else_list that holds another If node
// is written nested, as {{else}}{{if ...}}...{{end}}{{end}}, with an end for each.
void WriteBranch(std::string& out, const BranchNode& branch, std::string_view keyword) {
    out += "{{";
    out += keyword;
    out += ' ';
    WritePipe(out, *branch.pipe);
    out += "}}";
    Write(out, *branch.list);
    if (branch.else_list) {
        out += "{{else}}";
        Write(out, *branch.else_list);
    }
    out += "{{end}}";
}

// The casts are unchecked, so a node's type must match its class. The switch has no default: a new
// NodeType without a case here would write nothing.
void Write(std::string& out, const Node& node) {
    switch (node.type) {
        case NodeType::Text:
            out += static_cast<const TextNode&>(node).text;
            return;
        case NodeType::List:
            for (const auto& child : static_cast<const ListNode&>(node).nodes) Write(out, *child);
            return;
        case NodeType::Action:
            out += "{{";
            WritePipe(out, *static_cast<const ActionNode&>(node).pipe);
            out += "}}";
            return;
        case NodeType::If:
            WriteBranch(out, static_cast<const BranchNode&>(node), "if");
            return;
        case NodeType::Range:
            WriteBranch(out, static_cast<const BranchNode&>(node), "range");
            return;
        case NodeType::With:
            WriteBranch(out, static_cast<const BranchNode&>(node), "with");
            return;
        case NodeType::Template: {
            const auto& call = static_cast<const TemplateNode&>(node);
            out += "{{template ";
            out += Quote(call.name);
            if (call.pipe) {
                out += ' ';
                WritePipe(out, *call.pipe);
            }
            out += "}}";
            return;
        }
        case NodeType::Break:
            out += "{{break}}";
            return;
        case NodeType::Continue:
            out += "{{continue}}";
            return;
        case NodeType::Pipe:
            WritePipe(out, static_cast<const PipeNode&>(node));
            return;
        case NodeType::Command: {
            const auto& command = static_cast<const CommandNode&>(node);
            for (std::size_t i = 0; i < command.args.size(); ++i) {
                if (i > 0) out += ' ';
                const Node& arg = *command.args[i];
                // The brackets keep a nested pipeline one argument: f with the pipeline .A | g
                // gives "f (.A | g)". Without them the text would read as f .A piped into g.
                if (arg.type == NodeType::Pipe) {
                    out += '(';
                    Write(out, arg);
                    out += ')';
                } else {
                    Write(out, arg);
                }
            }
            return;
        }
        case NodeType::Field:
            WriteFields(out, static_cast<const FieldNode&>(node).idents);
            return;
        case NodeType::Chain: {
            const auto& chain = static_cast<const ChainNode&>(node);
            // Without brackets the fields would attach to the last operand: (f .X).Name would turn
            // into f .X.Name, which reads Name from .X and not from the result of f.
            if (chain.node->type == NodeType::Pipe) {
                out += '(';
                Write(out, *chain.node);
                out += ')';
            } else {
                Write(out, *chain.node);
            }
            WriteFields(out, chain.fields);
            return;
        }
        case NodeType::Variable: {
            const auto& variable = static_cast<const VariableNode&>(node);
            out += variable.name;
            WriteFields(out, variable.fields);
            return;
        }
        case NodeType::Identifier:
            out += static_cast<const IdentifierNode&>(node).name;
            return;
        case NodeType::Dot:
            out += '.';
            return;
        case NodeType::Nil:
        case NodeType::Bool:
        case NodeType::Number:
        case NodeType::String:
            // Literals are copied as written, quotes included, so a number keeps its original
            // notation and one that failed to convert can still be shown.
            out += static_cast<const LiteralNode&>(node).text;
            return;
    }
}

}  // namespace

// The hash is taken once from the initial name; changing name afterwards would leave it stale.
Ident::Ident(std::string_view n) : name(n), hash(Value::KeyHash(n)) {}

// The result owns its characters, but text and literal nodes hold views, so the template source
// must still be alive during the call.
std::string NodeText(const Node& node) {
    std::string out;
    Write(out, node);
    return out;
}

}  // namespace kodrun::templating
