// The handler behind EventServer::WS: the handshake, taking the socket from the HTTP server, and starting
// the Client.
#include <fmt/format.h>

#include "framework/event_server_core.hpp"
#include "framework/http_request_state.hpp"
#include "framework/logger.hpp"
#include "framework/ws_connection.hpp"
#include "framework/ws_handshake.hpp"

namespace kodrun::framework {

namespace {

constexpr size_t kDefaultFrameBytes = 4096;

ws::ConnectionSettings SettingsFrom(const EventServerCore& core) {
    const Config& config = *core.config;
    ws::ConnectionSettings settings;
    settings.max_message_bytes = config.MaxMessageBytes;
    // The sign is tested before the cast, because a negative number turned into size_t would
    // become a huge buffer size. A FrameBytes of 0 or -1 therefore gives 4096, while 512 stays
    // 512.
    settings.read_buffer_bytes =
        config.FrameBytes > 0 ? static_cast<size_t>(config.FrameBytes) : kDefaultFrameBytes;
    settings.max_send_queue_bytes = config.MaxSendQueueBytes;
    settings.send_budget = core.send_budget;
    settings.read_deadline = config.ReadDeadline;
    settings.ping_period = config.PingPeriod;
    settings.write_deadline = config.WriteDeadline;
    return settings;
}

}  // namespace

// The returned handler keeps only a weak reference, so a registered route does not keep the core
// alive. Each request locks it anew and holds the core until the handler returns; once the core is
// gone, the answer is 503.
HandlerFunc MakeUpgradeHandler(std::weak_ptr<EventServerCore> weak_core,
                               std::vector<ClientHandlerFunc> handlers) {
    return [weak_core, handlers = std::move(handlers)](Context& ctx) {
        auto core = weak_core.lock();
        if (!core) {
            ctx.AbortWithStatus(503);
            return;
        }
        const auto& request = ctx.Request();
        // The check has to come before TakeSocket, since a refusal still needs a normal HTTP
        // answer and Reply does nothing once the socket has been claimed.
        if (auto failure = ws::CheckUpgradeRequest(request, core->config->SocketCheckOrigin)) {
            core->log->Error(failure->text);
            // Headers go in before String, because Reply copies the collected headers at the
            // moment it answers.
            for (const auto& [name, value] : failure->headers.Fields()) ctx.Header(name, value);
            ctx.String(failure->status, failure->text);
            return;
        }
        auto raw = ctx.State()->TakeSocket();
        if (!raw) {
            core->log->Error("websocket upgrade failed: the connection could not be taken over");
            return;
        }
        auto connection = std::make_shared<ws::Connection>(std::move(raw->socket), SettingsFrom(*core),
                                                           std::move(raw->slot));
        Client::Setup setup{
            core->bus,
            core->log,
            request.Headers.Get("Sec-WebSocket-Key").value_or(""),
            ctx,
            handlers,
            core->MakeSerialRunner(),
            [weak_core](const std::shared_ptr<Client>& client) {
                // The callbacks lock the weak reference on each call, so a client that is added or
                // removed after the core has gone is simply not recorded.
                if (auto owner = weak_core.lock()) owner->AddClient(client);
            },
            [weak_core](const std::shared_ptr<Client>& client) {
                if (auto owner = weak_core.lock()) owner->RemoveClient(client);
            },
            core,
        };
        Client::Start(std::move(connection), ws::BuildUpgradeResponse(request), std::move(setup));
    };
}

}  // namespace kodrun::framework
