#pragma once
// The progress reporter: keeps the service's current status and the states of the running generation,
// shows both as status tables, and writes every log line through the logger.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "common/progress.hpp"
#include "framework/event_emitter.hpp"
#include "framework/logger.hpp"
#include "framework/status_server.hpp"

namespace kodrun::framework {

struct StateStruct {
    int64_t Timestamp = 0;
    std::string Message;
    std::string Error;
    std::string InfoStatus;  // colours the error cell; not part of the JSON form
};

nlohmann::json StateToJson(const StateStruct& state);

// One state as a line of text for a terminal: "12:01:02  Generating... - Reading objects", and after the
// message ": " and the error when there is one.
std::string StateLine(const StateStruct& state);

struct CurrentStatus {
    int64_t Timestamp = 0;
    std::string Status;
    std::string StatusWord;
    std::string Info;
    std::string InfoWord;
};

inline constexpr const char* kOverviewStatusId = "";
inline constexpr const char* kGeneratorStatusId = "generator";

class Server : public Progress {
  public:
    // Without a status server no row is sent and nothing is logged.
    Server(std::string name, StatusServer* status_server);
    // Without a server: no table, but the log lines go to the logger (a generation run without serving).
    Server(std::string name, std::shared_ptr<Logger> logger);
    ~Server() override;

    const std::string& Name() const { return name_; }

    // Registers the overview and generator tables and answers "sigInitAllCells" from the bus.
    void InitStatus();
    // Called with each state as it joins the list, in their order, under the reporter's lock. Set it
    // before the reporter is used.
    void OnState(std::function<void(const StateStruct&)> observer) { on_state_ = std::move(observer); }

    EventServer NewRouteGroup(std::string_view prefix);
    // Serves until interrupted (the status server's Run).
    Result<void> Run();

    // The external state endpoints.
    void PostState(Context& ctx);
    void GetState(Context& ctx);

    void UpdateStatus(const std::string& status, const std::string& status_word, const std::string& info,
                      const std::string& info_word) override;
    void AddState(const std::string& message, const std::string& error) override;
    void SetError(const std::string& text, const Error& error, Where where = Where::current()) override;
    void UpdateError(const std::string& text, const std::string& detail,
                     Where where = Where::current()) override;
    void UpdateWarning(const std::string& text, const std::string& detail,
                       Where where = Where::current()) override;
    void ResetStates() override;
    void EmitStates() override;
    void EmitCurrentStatus() override;

    void LogInfo(const std::string& text, Where where = Where::current()) override;
    void LogIWarn(const std::string& text, Where where = Where::current()) override;
    void LogErrorText(const std::string& text, Where where = Where::current()) override;
    void LogDebug(const std::string& text, Where where = Where::current()) override;

    // States from outside are refused once the list holds this many states, or this many bytes (see
    // LimitStateList); a generation starts it afresh. The pipeline's own states are always kept.
    static constexpr size_t kMaxExternalStates = 10'000;
    static constexpr size_t kDefaultStateListBytes = 16 * 1024 * 1024;
    // Set before the reporter is used.
    void LimitStateList(size_t bytes) { max_state_bytes_ = bytes; }
    // A state from outside (the external state endpoint): stored with an empty information status. The
    // only failure is a full list.
    Result<void> AddExternalState(StateStruct state);
    std::vector<StateStruct> GetStates() const;
    // The memory the state list holds: each state with the texts it owns (the list's own bookkeeping,
    // less than one block of states, aside).
    size_t StateListBytes() const;
    // The answer of the state endpoint, {"Result": [states]}, written straight into one text.
    std::string StatesJson() const;
    CurrentStatus GetCurrentStatus() const;

    // Answers the producer's part of a subscription: the table's current rows.
    void SendInitialCells(const std::string& status_id);

  private:
    void AddStateLocked(StateStruct state);
    void StoreLocked(StateStruct state);
    void SendStateRow(const StateStruct& state);
    void SendStatusRow();
    void SendDetailCell();

    std::string name_;
    StatusServer* status_server_;
    StatusTables* tables_;
    std::shared_ptr<Logger> logger_;
    std::shared_ptr<EventEmitter> bus_;
    StopSignal init_subscription_;
    std::function<void(const StateStruct&)> on_state_;

    // One lock for the states and the status, held while a row is queued so rows keep the order of states.
    mutable std::mutex mutex_;
    // A deque grows block by block: no spare room of the size of the list itself, as a vector's would be.
    std::deque<StateStruct> states_;
    size_t state_bytes_ = 0;  // StateListBytes of states_
    size_t max_state_bytes_ = kDefaultStateListBytes;
    CurrentStatus current_;
};

}  // namespace kodrun::framework
