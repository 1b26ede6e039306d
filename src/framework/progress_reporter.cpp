/*
 * Records status changes and generation states in memory and mirrors each one into two status
 * tables. UpdateStatus and AddState go through AddStateLocked, states from outside through
 * AddExternalState; both paths end in StoreLocked, which counts the bytes, keeps the state, sends
 * its row and calls the observer. One mutex covers the list, its byte count and the current
 * status, and the private Send and Locked helpers rely on the caller holding it. InitStatus
 * registers the tables before it subscribes to requests for their initial cells.
 */
#include "framework/progress_reporter.hpp"

#include <nlohmann/json.hpp>

#include "common/clock.hpp"
#include "common/time_text.hpp"

namespace kodrun::framework {

// Zero timestamps and empty texts are left out, so a default state becomes {}.
nlohmann::json StateToJson(const StateStruct& state) {
    nlohmann::json out = nlohmann::json::object();
    if (state.Timestamp != 0) out["Timestamp"] = state.Timestamp;
    if (!state.Message.empty()) out["Message"] = state.Message;
    if (!state.Error.empty()) out["Error"] = state.Error;
    return out;
}

namespace {

// A capacity above that of an empty string means a separate buffer, and the one added byte is its
// terminator.
size_t HeapBytes(const std::string& text) {
    // Short texts live inside the string object itself.
    return text.capacity() > std::string().capacity() ? text.capacity() + 1 : 0;
}

size_t StoredBytes(const StateStruct& state) {
    return sizeof(StateStruct) + HeapBytes(state.Message) + HeapBytes(state.Error) +
           HeapBytes(state.InfoStatus);
}

}  // namespace

std::string StateLine(const StateStruct& state) {
    std::string line =
        FormatClock(TimePoint(std::chrono::milliseconds(state.Timestamp))) + "  " + state.Message;
    if (!state.Error.empty()) line += ": " + state.Error;
    return line;
}

// With tables_ null and bus_ empty, InitStatus and the row senders do nothing here.
Server::Server(std::string name, std::shared_ptr<Logger> logger)
    : name_(std::move(name)), status_server_(nullptr), tables_(nullptr), logger_(std::move(logger)) {}

Server::Server(std::string name, StatusServer* status_server)
    : name_(std::move(name)),
      status_server_(status_server),
      tables_(status_server ? &status_server->Tables() : nullptr),
      logger_(status_server ? status_server->Server().Log() : nullptr),
      bus_(status_server ? status_server->Server().Bus() : nullptr) {}

Server::~Server() {
    // The handler captures this, so it must not stay subscribed after the reporter is gone.
    if (bus_ && init_subscription_) bus_->Unsubscribe(init_subscription_);
}

void Server::InitStatus() {
    if (tables_) {
        tables_->RegisterStatus(kOverviewStatusId, name_, {"Status", "Information", "Timestamp", "Detail"},
                                true);
        tables_->RegisterStatus(kGeneratorStatusId, "Generator", {"Timestamp", "Message", "Error"}, false);
    }
    if (!bus_) return;
    init_subscription_ = bus_->Subscribe("sigInitAllCells", [this](const std::any& payload) {
        // A payload that does not hold a std::string is ignored.
        if (const auto* status_id = std::any_cast<std::string>(&payload)) SendInitialCells(*status_id);
    });
}

// Takes the lock itself, so it must not be called with mutex_ held. An unknown table id sends
// nothing.
void Server::SendInitialCells(const std::string& status_id) {
    std::lock_guard lock(mutex_);
    if (status_id == kOverviewStatusId) {
        SendDetailCell();
        SendStatusRow();
    } else if (status_id == kGeneratorStatusId) {
        for (const auto& state : states_) SendStateRow(state);
    }
}

// Replaces the current status and also appends it to the states. With an error or warning word the
// info becomes the state's Error; otherwise both join into the message, as in "Generating... -
// Reading objects".
void Server::UpdateStatus(const std::string& status, const std::string& status_word, const std::string& info,
                          const std::string& info_word) {
    std::lock_guard lock(mutex_);
    // Must come before AddStateLocked, which copies current_.InfoWord into the new state.
    current_ = CurrentStatus{UnixMillis(Now()), status, status_word, info, info_word};
    SendStatusRow();
    StateStruct state;
    if (info_word == status_word::kError || info_word == status_word::kWarning) {
        state.Message = status;
        state.Error = info;
    } else {
        state.Message = status + " - " + info;
    }
    AddStateLocked(std::move(state));
}

void Server::AddState(const std::string& message, const std::string& error) {
    std::lock_guard lock(mutex_);
    AddStateLocked(StateStruct{0, message, error, ""});
}

// Stamps the state with the present time, overwriting any timestamp passed in, and with the
// information word of the latest status.
void Server::AddStateLocked(StateStruct state) {
    state.Timestamp = UnixMillis(Now());
    state.InfoStatus = current_.InfoWord;
    StoreLocked(std::move(state));
}

void Server::StoreLocked(StateStruct state) {
    // Measured before the move, which leaves the local state's texts unspecified.
    state_bytes_ += StoredBytes(state);
    states_.push_back(std::move(state));
    SendStateRow(states_.back());
    // The observer runs with mutex_ held; a call from it into a method that locks, such as
    // GetStates, would deadlock.
    if (on_state_) on_state_(states_.back());
}

// Unlike AddStateLocked this keeps the caller's timestamp. A refused state changes neither the
// list nor its byte count.
Result<void> Server::AddExternalState(StateStruct state) {
    std::lock_guard lock(mutex_);
    state.InfoStatus.clear();
    // Spare capacity is given up before measuring, because StoredBytes counts capacity and not
    // length.
    state.Message.shrink_to_fit();
    state.Error.shrink_to_fit();
    // The pipeline's own states count here too, although they are never refused themselves.
    if (states_.size() >= kMaxExternalStates) {
        return fail(ErrorKind::InvalidInput,
                    "the state list is full: it holds {} states until the next generation starts",
                    states_.size());
    }
    // A state that fills the limit exactly is still accepted.
    if (state_bytes_ + StoredBytes(state) > max_state_bytes_) {
        return fail(ErrorKind::InvalidInput,
                    "the state list is full: it holds {} of its {} bytes until the next generation starts",
                    state_bytes_, max_state_bytes_);
    }
    StoreLocked(std::move(state));
    return {};
}

// The status cell gets the warning word and the information cell the error word, so the state is
// stored with "Finished with error" as its message and the text with its cause as its error.
// UpdateStatus has released the lock by the time the log line is written.
void Server::SetError(const std::string& text, const Error& error, Where where) {
    std::string info = text + ": " + error.text;
    UpdateStatus("Finished with error", status_word::kWarning, info, status_word::kError);
    // The kind tells a reader of the log what failed (a file, the DMS, the input) without the code.
    LogErrorText("Error " + info + " (" + ErrorKindName(error.kind) + ")", where);
}

void Server::UpdateError(const std::string& text, const std::string& detail, Where where) {
    std::string info = text + ": " + detail;
    UpdateStatus("error", status_word::kWarning, info, status_word::kError);
    LogErrorText("Error " + info, where);
}

void Server::UpdateWarning(const std::string& text, const std::string& detail, Where where) {
    std::string info = text + ": " + detail;
    UpdateStatus("Warning", status_word::kWarning, info, status_word::kWarning);
    LogIWarn("Warning " + info, where);
}

// Clears the states but leaves current_ as it is, and sends no row.
void Server::ResetStates() {
    std::lock_guard lock(mutex_);
    // Gives the memory back: a full list is no reason to keep its room.
    std::deque<StateStruct>().swap(states_);
    // Has to be reset together with the list, or AddExternalState would go on refusing states for
    // bytes already freed.
    state_bytes_ = 0;
}

// Sends the stored rows again in list order, with their original timestamps.
void Server::EmitStates() {
    std::lock_guard lock(mutex_);
    for (const auto& state : states_) SendStateRow(state);
}

void Server::EmitCurrentStatus() {
    std::lock_guard lock(mutex_);
    SendStatusRow();
}

// Returns a copy, so the caller can read it without the lock while new states arrive.
std::vector<StateStruct> Server::GetStates() const {
    std::lock_guard lock(mutex_);
    return {states_.begin(), states_.end()};
}

size_t Server::StateListBytes() const {
    std::lock_guard lock(mutex_);
    return state_bytes_;
}

std::string Server::StatesJson() const {
    std::string out = R"({"Result":[)";
    std::lock_guard lock(mutex_);
    for (const auto& state : states_) {
        // Only before the first state does the text end in "["; after that it ends in the "}" of
        // the previous object, and a comma is due.
        if (out.back() != '[') out += ',';
        // The replace handler substitutes invalid UTF-8 in a text, where the default handler would
        // throw and lose the whole answer.
        out += StateToJson(state).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    out += "]}";
    return out;
}

CurrentStatus Server::GetCurrentStatus() const {
    std::lock_guard lock(mutex_);
    return current_;
}

void Server::SendStateRow(const StateStruct& state) {
    if (!tables_) return;
    // Cell numbers follow the column order registered in InitStatus. The stored InfoStatus goes
    // with the error cell, so a row sent again keeps its original word.
    tables_->ChangeRowValues(kGeneratorStatusId, "",
                             {Cell{0, "timestamp", status_word::kNone, {Content{state.Timestamp, ""}}},
                              Cell{1, "string", status_word::kNone, {Content{state.Message, ""}}},
                              Cell{2, "string", state.InfoStatus, {Content{state.Error, ""}}}});
}

void Server::SendStatusRow() {
    if (!tables_) return;
    tables_->ChangeRowValues(kOverviewStatusId, name_,
                             {Cell{0, "string", current_.StatusWord, {Content{current_.Status, ""}}},
                              Cell{1, "string", current_.InfoWord, {Content{current_.Info, ""}}},
                              Cell{2, "timestamp", status_word::kNone, {Content{current_.Timestamp, ""}}}});
}

void Server::SendDetailCell() {
    if (!tables_) return;
    // Fills the fourth overview column, which SendStatusRow leaves alone; "generator" is the id of
    // the table with the states.
    tables_->ChangeRowValues(
        kOverviewStatusId, name_,
        {Cell{3, "subStates", status_word::kNone, {Content{"Show process output", "generator"}}}});
}

void Server::LogInfo(const std::string& text, Where where) {
    if (logger_) logger_->Info(text, where);
}
void Server::LogIWarn(const std::string& text, Where where) {
    if (logger_) logger_->Warn(text, where);
}
void Server::LogErrorText(const std::string& text, Where where) {
    if (logger_) logger_->Error(text, where);
}
void Server::LogDebug(const std::string& text, Where where) {
    if (logger_) logger_->Debug(text, where);
}

}  // namespace kodrun::framework
