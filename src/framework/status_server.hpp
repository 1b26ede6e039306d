#pragma once
// The status server: owns the event server and serves the status tables on the WebSocket route
// "/v1/status". Its Run is the service's serving loop.
#include <memory>
#include <string>

#include "common/result.hpp"
#include "framework/config.hpp"
#include "framework/event_emitter.hpp"
#include "framework/event_server.hpp"
#include "framework/status_tables.hpp"

namespace kodrun::framework {

class StatusServer {
  public:
    static Result<std::unique_ptr<StatusServer>> NewServer(Config config);
    ~StatusServer();

    const std::string& Url() const { return url_; }
    EventServer& Server() { return server_; }
    const EventServer& V1() const { return v1_; }
    StatusTables& Tables() { return *tables_; }

    void RegisterStatus(const std::string& status_id, const std::string& title,
                        const std::vector<std::string>& column_titles, bool is_static) {
        tables_->RegisterStatus(status_id, title, column_titles, is_static);
    }
    void UnregisterStatus(const std::string& status_id) { tables_->UnregisterStatus(status_id); }
    void ChangeRowValues(const std::string& status_id, const std::string& row_id,
                         const std::vector<Cell>& cells) {
        tables_->ChangeRowValues(status_id, row_id, cells);
    }
    bool IsStatusSubscribed(const std::string& status_id) const {
        return tables_->IsStatusSubscribed(status_id);
    }
    size_t GetSubscriptionCount() const { return tables_->GetSubscriptionCount(); }

    // Adds "/status" to the "v1" group, follows disconnects and serves until interrupted.
    Result<void> Run();

  private:
    StatusServer(EventServer server);

    std::string url_;
    EventServer server_;
    EventServer v1_;
    std::unique_ptr<StatusTables> tables_;
    StopSignal disconnected_;
};

}  // namespace kodrun::framework
