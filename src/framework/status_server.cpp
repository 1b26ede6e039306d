/*
 * Joins the event server to the status tables. The constructor gives the tables a publish function
 * that forwards to the server's bus; Run adds the WebSocket route, follows the "disconnected"
 * topic and then listens. Each message reaches the tables through a StatusSocket, an adapter
 * holding the framework client.
 */
#include "framework/status_server.hpp"

#include "framework/ws_client.hpp"

namespace kodrun::framework {
namespace {

// A WebSocket client as the status tables see it.
class StatusSocket final : public StatusClient {
  public:
    explicit StatusSocket(std::shared_ptr<Client> client) : client_(std::move(client)) {}
    const std::string& Token() const override { return client_->Token(); }
    void Emit(std::string message) override { client_->Emit(std::move(message)); }
    void EmitFrame(const std::shared_ptr<const ws::SharedFrame>& frame) override {
        client_->EmitFrame(frame);
    }
    void Close() override { client_->Close(); }
    bool Ended() const override { return client_->Ended(); }

  private:
    std::shared_ptr<Client> client_;
};

}  // namespace

Result<std::unique_ptr<StatusServer>> StatusServer::NewServer(Config config) {
    auto server = EventServer::New(std::move(config));
    if (!server) return fail(server.error());
    return std::unique_ptr<StatusServer>(new StatusServer(std::move(*server)));
}

StatusServer::StatusServer(EventServer server)
    : url_(server.GetConfig().URL), server_(server), v1_(server.Group("v1")) {
    auto bus = server_.Bus();
    tables_ = std::make_unique<StatusTables>(
        [bus](const std::string& topic, std::any payload) { bus->Publish(topic, std::move(payload)); });
}

StatusServer::~StatusServer() {
    // Run makes the subscription, so a server that never ran has nothing to remove. The callback
    // uses tables_, hence the removal before the members go.
    if (disconnected_) server_.Bus()->Unsubscribe(disconnected_);
}

Result<void> StatusServer::Run() {
    v1_.WS("/status", [this](Context&, ClientContext& message) {
        // Every message gets a new adapter, so the tables must tell clients apart by token, not by
        // pointer.
        tables_->HandleMessage(std::make_shared<StatusSocket>(message.Client), message.Msg);
    });
    disconnected_ = server_.Bus()->Subscribe("disconnected", [this](const std::any& payload) {
        if (const auto* token = std::any_cast<std::string>(&payload)) tables_->Disconnect(*token);
    });
    return server_.Listen();
}

}  // namespace kodrun::framework
