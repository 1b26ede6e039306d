/*
 * Translates between the status channel's JSON text and C++ values. Incoming text goes through
 * ParseStatusRequest, which turns malformed JSON into an error result instead of an exception. The
 * event encoders build an ordered_json tree, whose keys keep their insertion order, and dump it on
 * one line. EncodeEventsResponse joins strings that are already encoded, so it comes last. No
 * state is kept between calls.
 */
#include "framework/status_wire.hpp"

#include "common/json_depth.hpp"

namespace kodrun::framework {

using ordered_json = nlohmann::ordered_json;

Result<StatusRequest> ParseStatusRequest(const std::string& text) {
    // Runs on the raw text before any document is built, so input that fails the nesting check
    // never reaches the parser.
    if (auto shallow = CheckJsonNesting(text, "status request"); !shallow) return fail(shallow.error());
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        return fail(ErrorKind::InvalidInput, "{}", e.what());
    }
    if (!doc.is_object())
        return fail(ErrorKind::InvalidInput, "cannot read a request from a JSON value that is not an object");
    StatusRequest request;
    const std::pair<const char*, std::string*> fields[] = {
        {"command", &request.command}, {"statusId", &request.statusId}, {"actionId", &request.actionId}};
    for (const auto& [key, target] : fields) {
        auto it = doc.find(key);
        // A missing key and an explicit null both leave the field empty, so callers cannot tell
        // them apart: {"command":"x","statusId":null} gives command "x" and two empty ids.
        if (it == doc.end() || it->is_null()) continue;
        if (!it->is_string())
            return fail(ErrorKind::InvalidInput, "the value of key '{}' is not a text", key);
        *target = it->get<std::string>();
    }
    return request;
}

std::string EncodeInitEvent(const std::string& status_id, const StatusConfig& config) {
    ordered_json headers = ordered_json::array();
    for (size_t i = 0; i < config.ColumnTitles.size(); ++i) {
        headers.push_back(ordered_json{{"title", config.ColumnTitles[i]}, {"index", i}});
    }
    ordered_json event{{"event", "init"},
                       {"statusId", status_id},
                       {"statusTitle", config.StatusTitle},
                       {"isStatic", config.IsStatic},
                       {"columnHeaders", headers}};
    // The replace handler swaps invalid UTF-8 for U+FFFD, where the default one would throw out of
    // dump. The other event encoders dump the same way.
    return event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string EncodeRowsEvent(const std::string& status_id, const std::string& row_id,
                            const std::vector<Cell>& cells) {
    ordered_json encoded_cells = ordered_json::array();
    for (const auto& cell : cells) {
        ordered_json options = nullptr;
        ordered_json content;
        // These two formats carry their choices in options, and content is a fixed word. Any other
        // format leaves options null and sends only the first content's Text, or an empty string
        // when there is none.
        if (cell.Format == "subStates" || cell.Format == "actions") {
            options = ordered_json::array();
            for (const auto& c : cell.Contents)
                options.push_back(ordered_json{{"text", c.Text}, {"id", c.Id}});
            content = "Select";
        } else {
            content = cell.Contents.empty() ? ordered_json("") : ordered_json(cell.Contents.front().Text);
        }
        encoded_cells.push_back(ordered_json{{"columnIndex", cell.Column},
                                             {"format", cell.Format},
                                             {"status", cell.Status},
                                             {"options", options},
                                             {"content", content}});
    }
    ordered_json row{{"rowId", row_id}, {"cells", encoded_cells}};
    ordered_json event{{"event", "rows"}, {"statusId", status_id}, {"rows", ordered_json::array({row})}};
    return event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string EncodeErrorEvent(const std::string& message) {
    ordered_json event{{"event", "error"}, {"message", message}};
    return event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string EncodeEventsResponse(const std::vector<std::string>& encoded_events) {
    // The pieces are pasted in unparsed, so each must be one complete JSON value. Events A and B
    // give {"events":[A,B]}, and an empty list gives {"events":[]}.
    std::string out = "{\"events\":[";
    for (size_t i = 0; i < encoded_events.size(); ++i) {
        if (i) out += ',';
        out += encoded_events[i];
    }
    out += "]}";
    return out;
}

}  // namespace kodrun::framework
