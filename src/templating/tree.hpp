#pragma once
// One named template: its parse tree and the source text it came from.
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "templating/ast.hpp"

namespace kodrun::templating {

// A template source with its line starts, so that positions can be reported as line and column.
class SourceText {
  public:
    SourceText(std::string name, std::string text);

    const std::string& Name() const { return name_; }
    const std::string& Text() const { return text_; }
    int Line(std::size_t pos) const;    // from 1
    int Column(std::size_t pos) const;  // bytes from the start of the line, from 0

  private:
    std::string name_;  // the name errors give as the location, such as the file's name
    std::string text_;
    std::vector<std::size_t> line_starts_;
};

struct Tree {
    std::string name;
    std::shared_ptr<const SourceText> source;
    std::unique_ptr<ListNode> root;
    int slot_count = 1;  // variables of one run of the tree; slot 0 is $
};

using TreeMap = std::map<std::string, std::shared_ptr<const Tree>, std::less<>>;

// A tree with nothing but blank text: it does not replace a template of the same name.
bool IsEmptyTree(const Node* node);

}  // namespace kodrun::templating
