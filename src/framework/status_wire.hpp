#pragma once
// The messages of the status channel: client requests and the server's event lists.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.hpp"

namespace kodrun::framework {

struct Content {
    nlohmann::json Text;  // any JSON value
    std::string Id;
};

// What a producer sends for one column of a row.
struct Cell {
    int Column = 0;
    std::string Format;
    std::string Status;
    std::vector<Content> Contents;
};

struct StatusConfig {
    std::string StatusTitle;
    std::vector<std::string> ColumnTitles;
    bool IsStatic = false;
};

// Client to server.
struct StatusRequest {
    std::string command;
    std::string statusId;
    std::string actionId;
};

// Bus payload of "sigAction".
struct ActionSignal {
    std::string StatusId;
    std::string ActionId;
};

// A request must be a JSON object; the three keys are optional texts.
Result<StatusRequest> ParseStatusRequest(const std::string& text);

// Each event is one encoded JSON object; a batch joins them into {"events":[...]}.
std::string EncodeInitEvent(const std::string& status_id, const StatusConfig& config);
std::string EncodeRowsEvent(const std::string& status_id, const std::string& row_id,
                            const std::vector<Cell>& cells);
std::string EncodeErrorEvent(const std::string& message);
std::string EncodeEventsResponse(const std::vector<std::string>& encoded_events);

}  // namespace kodrun::framework
