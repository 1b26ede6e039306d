/*
 * Ties a WebSocket connection to the handlers of its route. Start wires the connection's callbacks
 * so that each message and the end of the connection become jobs for run_serial, where
 * HandleMessage and Finish run one after the other. Sending goes the other way, straight from the
 * caller to the connection. The serial runner gives the order of "connected", messages and
 * "disconnected", and lets failed_ do without a lock.
 */
#include "framework/ws_client.hpp"

#include <cstdio>
#include <exception>

#include <fmt/format.h>

#include "framework/event_emitter.hpp"
#include "framework/logger.hpp"
#include "framework/ws_connection.hpp"

namespace kodrun::framework {

namespace {

bool IsQuietClose(uint16_t code) {
    return code == ws::close_code::kNormal || code == ws::close_code::kNoStatus;
}

}  // namespace

Client::Client(std::shared_ptr<ws::Connection> connection, Setup setup)
    : setup_(std::move(setup)), connection_(std::move(connection)) {}

std::shared_ptr<Client> Client::Start(std::shared_ptr<ws::Connection> connection,
                                      std::string handshake_answer, Setup setup) {
    auto client = std::make_shared<Client>(connection, std::move(setup));
    if (client->setup_.on_started) client->setup_.on_started(client);
    // Queued before the connection starts, so it precedes every message job.
    client->setup_.run_serial([client] { client->setup_.bus->PublishTry("connected", client->Token()); });
    ws::Connection::Callbacks callbacks;
    // The callbacks hold the client, so it lives as long as the connection keeps them.
    callbacks.on_message = [client](ws::Opcode opcode, std::string payload) {
        const int code = opcode == ws::Opcode::Binary ? 2 : 1;
        client->setup_.run_serial([client, code, payload = std::move(payload)]() mutable {
            client->HandleMessage(code, std::move(payload));
            // Reached even when a handler threw, because HandleMessage catches what handlers
            // throw. Reading waits for this call, so skipping it would stall the connection.
            client->connection_->ResumeReading();
        });
    };
    callbacks.on_end = [client](const ws::EndReason& reason) {
        client->setup_.run_serial([client, reason] { client->Finish(reason); });
    };
    connection->Start(std::move(handshake_answer), std::move(callbacks));
    return client;
}

bool Client::Emit(std::string bytes) {
    return connection_->SendText(std::move(bytes));
}

bool Client::EmitFrame(std::shared_ptr<const ws::SharedFrame> frame) {
    return connection_->SendFrame(std::move(frame));
}

void Client::Close(uint16_t code, std::string reason) {
    connection_->Close({code, std::move(reason)});
}

bool Client::Ended() const {
    return connection_->Closing();
}

// Handlers get the same message object in turn, so a change one makes is seen by the next. The
// first that throws ends the round and closes the connection; messages already on their way are
// then dropped by the failed_ check.
void Client::HandleMessage(int code, std::string payload) {
    if (failed_) return;
    ClientContext message{std::move(payload), code, {}, shared_from_this()};
    for (const auto& handler : setup_.handlers) {
        try {
            handler(setup_.upgrade_context, message);
        } catch (const std::exception& e) {
            failed_ = true;
            std::fputs(fmt::format("[recovery] panic recovered in websocket handler: {}\n", e.what()).c_str(),
                       stderr);
        } catch (...) {
            failed_ = true;
            std::fputs("[recovery] panic recovered in websocket handler\n", stderr);
        }
        if (failed_) {
            setup_.log->Error(fmt::format("websocket client {}: handler failed, closing", Token()));
            connection_->Close({ws::close_code::kInternalError, "internal error"});
            return;
        }
    }
}

// Logs by who ended the connection and why, then tells the bus and on_ended. A peer closing with
// 1000 leaves no line, one closing with 1011 an error; our own kTryAgainLater gives a warning, and
// kInternalError an error after the one HandleMessage wrote. Other kinds of end pass without a log
// line.
void Client::Finish(const ws::EndReason& reason) {
    using Kind = ws::EndReason::Kind;
    if (reason.kind == Kind::PeerClosed && !IsQuietClose(reason.close.code)) {
        setup_.log->Error(fmt::format("websocket closed by peer: code {}, reason '{}'", reason.close.code,
                                      reason.close.text));
    } else if (reason.kind == Kind::LocalClose && reason.close.code == ws::close_code::kTryAgainLater) {
        // Not this peer's fault alone: all clients together were over their budget and it was furthest
        // behind.
        setup_.log->Warn(fmt::format("websocket client {} from {} dropped: code {}, {}", Token(),
                                     setup_.upgrade_context.Request().RemoteAddress, reason.close.code,
                                     reason.close.text));
    } else if (reason.kind == Kind::LocalClose && reason.close.code != ws::close_code::kNormal &&
               reason.close.code != ws::close_code::kGoingAway) {
        // Our own refusals (oversized message, protocol error, a peer that does not keep up).
        setup_.log->Error(fmt::format("websocket client {} closed: code {}, {}", Token(), reason.close.code,
                                      reason.close.text));
    }
    setup_.bus->PublishTry("disconnected", Token());
    if (setup_.on_ended) setup_.on_ended(shared_from_this());
}

}  // namespace kodrun::framework
