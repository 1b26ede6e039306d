#pragma once
// Splits a JSON object's text, given in parts as it arrives, into the elements of one of its top-level
// lists and the rest: each element of the first list under the key is handed over as its own text once
// complete, and the document without them (that list left empty) is kept for reading its other members.
// Only boundaries are found here; the reader of the elements and of the rest learns of text that is no
// JSON. A key written with escapes is not recognised: its list then stays in the rest.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace kodrun::json_fields {

class JsonListSplitter {
  public:
    using ElementSink = std::function<void(std::string_view element)>;

    JsonListSplitter(std::string key, ElementSink sink) : key_(std::move(key)), sink_(std::move(sink)) {}

    void Feed(std::string_view part);
    // Ends the text; afterwards Broken tells whether the list's elements could be told apart.
    void Finish();

    // The text without the list's elements.
    std::string& Rest() { return rest_; }
    // The list was found and split.
    bool Split() const { return phase_ != Phase::Before && phase_ != Phase::AfterKey; }
    // The list's text ended early or its elements could not be told apart (a missing or extra comma,
    // brackets that close it inside an element); the elements handed over so far stand for nothing then.
    bool Broken() const { return broken_; }
    // The key came again at the top level after its list was split.
    bool KeyRepeated() const { return repeated_; }
    // The deepest nesting of arrays and objects met, counted as NestsDeeperThan counts it.
    int MaxDepth() const { return max_depth_; }

  private:
    enum class Phase { Before, AfterKey, InList, InElement, After };

    // The string at i, up to its closing quote or the part's end; the position after what was read.
    size_t PassString(std::string_view part, size_t i);
    void EndElement(std::string_view part, size_t begin, size_t end);
    bool Keeps() const {
        return !broken_ && (phase_ == Phase::Before || phase_ == Phase::AfterKey || phase_ == Phase::After);
    }

    std::string key_;
    ElementSink sink_;
    std::string rest_;
    // The start of an element that runs over from earlier parts.
    std::string carry_;
    Phase phase_ = Phase::Before;
    int depth_ = 0;
    int max_depth_ = 0;
    bool in_string_ = false;
    bool escaped_ = false;
    bool broken_ = false;
    // A top-level string is being compared with the key; it still matches so far.
    bool comparing_ = false;
    bool key_matches_ = false;
    size_t key_length_ = 0;
    bool colon_seen_ = false;
    // After the split list: the key was read again, a colon after it makes it a key.
    bool again_ = false;
    bool repeated_ = false;
    // A comma was read after an element: another must follow.
    bool need_element_ = false;
};

}  // namespace kodrun::json_fields
