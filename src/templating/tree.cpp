/*
 * Turns byte positions in a template source into lines and columns, and tells blank parse trees
 * from those with content. The constructor records the line starts once, in ascending order, and
 * Line and Column search them by bisection.
 */
#include "templating/tree.hpp"

#include <algorithm>

namespace kodrun::templating {

SourceText::SourceText(std::string name, std::string text) : name_(std::move(name)), text_(std::move(text)) {
    line_starts_.push_back(0);
    for (std::size_t i = 0; i < text_.size(); ++i) {
        if (text_[i] == '\n') line_starts_.push_back(i + 1);
    }
}

int SourceText::Line(std::size_t pos) const {
    auto it = std::upper_bound(line_starts_.begin(), line_starts_.end(), pos);
    return static_cast<int>(it - line_starts_.begin());
}

int SourceText::Column(std::size_t pos) const {
    auto it = std::upper_bound(line_starts_.begin(), line_starts_.end(), pos);
    // The first start is 0, so it - 1 exists for any pos.
    return static_cast<int>(pos - *(it - 1));
}

bool IsEmptyTree(const Node* node) {
    if (node == nullptr) return true;
    switch (node->type) {
        case NodeType::List: {
            const auto& nodes = static_cast<const ListNode*>(node)->nodes;
            return std::all_of(nodes.begin(), nodes.end(),
                               [](const NodePtr& child) { return IsEmptyTree(child.get()); });
        }
        case NodeType::Text: {
            auto text = static_cast<const TextNode*>(node)->text;
            return text.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos;
        }
        // Any other node counts as content, even if it would print nothing.
        default:
            return false;
    }
}

}  // namespace kodrun::templating
