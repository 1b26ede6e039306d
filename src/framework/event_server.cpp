/*
 * Builds the server core that copies and groups of an EventServer share, and drives one run of it
 * from binding the address to joining the last thread. Listen takes the calling thread through the
 * states Created, Starting, Serving and ShutDown, or to Failed, and leaves the serving to the io
 * threads and the worker pool it starts. state_mutex guards the state and what Shutdown and
 * WaitServing use to talk to Listen from other threads. A separate idle_mutex_ guards the count of
 * running requests and the table of WebSocket clients, which the graceful shutdown waits on.
 */
#include "framework/event_server.hpp"

#include <algorithm>
#include <thread>

#include <fmt/format.h>
#include <asio/executor_work_guard.hpp>
#include <asio/post.hpp>
#include <asio/strand.hpp>

#include "common/duration.hpp"
#include "framework/discovery_registration.hpp"
#include "framework/event_emitter.hpp"
#include "framework/event_server_core.hpp"
#include "framework/logger.hpp"
#include "framework/signals.hpp"
#include "framework/ws_send_budget.hpp"

#pragma push_macro("DELETE")
#undef DELETE

namespace kodrun::framework {

// The initialisers run in the order the header declares the members: root needs routes to exist,
// and send_budget reads the member config because config_in has been moved from by then.
EventServerCore::EventServerCore(std::shared_ptr<const Config> config_in, std::shared_ptr<Logger> log_in,
                                 std::shared_ptr<EventEmitter> bus_in, std::optional<CorsPolicy> cors_in)
    : config(std::move(config_in)),
      log(std::move(log_in)),
      bus(std::move(bus_in)),
      cors(std::move(cors_in)),
      routes(std::make_shared<RouteTable>()),
      root(std::make_shared<RouteGroup>(routes, "/", std::vector<HandlerFunc>{})),
      send_budget(std::make_shared<ws::SendBudget>(config->MaxTotalSendQueueBytes)) {}

// Listen creates the pool, so this and MakeSerialRunner need it to have got that far; before that,
// workers is an empty optional.
void EventServerCore::PostWork(std::function<void()> job) {
    asio::post(*workers, std::move(job));
}

// Copies of the runner share one strand, so their jobs never overlap, though successive jobs may
// run on different pool threads.
Client::SerialRunner EventServerCore::MakeSerialRunner() {
    auto strand = asio::make_strand(workers->get_executor());
    return [strand](std::function<void()> job) { asio::post(strand, std::move(job)); };
}

// The token points to nothing and so tests as null; its use lies in the deleter, which shared_ptr
// runs even for a null pointer once the last copy is dropped. The count goes up before the token
// exists, and a waiting WaitIdle is woken when it goes down.
std::shared_ptr<void> EventServerCore::TrackRequest() {
    {
        std::lock_guard lock(idle_mutex_);
        ++in_flight_;
    }
    // Held by answers queued on io, so it must not keep the core (and with it io) alive.
    return std::shared_ptr<void>(nullptr, [weak = weak_from_this()](void*) {
        const auto self = weak.lock();
        if (!self) return;
        std::lock_guard lock(self->idle_mutex_);
        --self->in_flight_;
        self->idle_changed_.notify_all();
    });
}

// The table holds weak pointers and so does not keep a client alive, but an entry counts as open
// in WaitIdle until RemoveClient erases it.
void EventServerCore::AddClient(const std::shared_ptr<Client>& client) {
    std::lock_guard lock(idle_mutex_);
    clients_.emplace(client.get(), client);
}

void EventServerCore::RemoveClient(const std::shared_ptr<Client>& client) {
    std::lock_guard lock(idle_mutex_);
    clients_.erase(client.get());
    idle_changed_.notify_all();
}

// Returns owning pointers so that the caller can close the clients after idle_mutex_ is released;
// RemoveClient takes the same mutex.
std::vector<std::shared_ptr<Client>> EventServerCore::OpenClients() const {
    std::vector<std::shared_ptr<Client>> open;
    std::lock_guard lock(idle_mutex_);
    for (const auto& [key, weak] : clients_) {
        if (auto client = weak.lock()) open.push_back(std::move(client));
    }
    return open;
}

// Waits for both requests and clients but reports requests alone: with no request running and two
// clients still open at the limit it returns 0, which ShutDownGracefully takes as success.
int EventServerCore::WaitIdle(std::chrono::milliseconds limit) {
    std::unique_lock lock(idle_mutex_);
    idle_changed_.wait_for(lock, limit, [&] { return in_flight_ == 0 && clients_.empty(); });
    return in_flight_;
}

namespace {

// Stop accepting, close the WebSocket clients, and give running requests the time limit to finish.
// WebSocket clients that do not finish their closing handshake in time do not make the shutdown fail.
Result<void> ShutDownGracefully(EventServerCore& core) {
    // Accepting stops first, so that the list of clients and the count of requests are not fed by
    // new connections while they drain.
    core.listener->StopAccepting();
    for (const auto& client : core.OpenClients()) client->Close(1001, "server shutdown");
    const auto limit = core.config->ShutdownTimeout;
    if (const int running = core.WaitIdle(limit); running > 0) {
        return fail(ErrorKind::Timeout, "server shutdown did not finish within {}: {} {} still running",
                    FormatDuration(limit), running, running == 1 ? "request" : "requests");
    }
    return {};
}

}  // namespace

Result<EventServer> EventServer::New(Config config) {
    if (!config.Cert.empty() && !config.Key.empty()) {
        return fail(ErrorKind::InvalidInput,
                    "cannot serve https: this build serves plain http only (certificate '{}')", config.Cert);
    }
    std::optional<CorsPolicy> cors;
    if (!config.AllowOrigins.empty()) {
        auto policy = CorsPolicy::New(config.AllowOrigins);
        if (!policy) return fail(policy.error());
        cors = std::move(*policy);
    }
    auto log =
        Logger::NewLogger(config.LogPath, config.LogLevel, config.MaxSize, config.MaxBackups, config.MaxAge);
    if (!log) return fail(log.error());
    // The logger was built from config's fields above, so config may be moved only now.
    auto shared_config = std::make_shared<const Config>(std::move(config));
    auto bus = EventEmitter::NewEventEmitter(*log);
    auto core =
        std::make_shared<EventServerCore>(shared_config, std::move(*log), std::move(bus), std::move(cors));
    // Copied out first: the order in which arguments are evaluated is unspecified, and core may be
    // empty once it is moved.
    auto root = core->root;
    return EventServer(std::move(core), std::move(root));
}

EventServer::EventServer(std::shared_ptr<EventServerCore> core, std::shared_ptr<framework::RouteGroup> group)
    : core_(std::move(core)), group_(std::move(group)) {}

EventServer EventServer::GroupOf(std::string_view prefix, std::vector<HandlerFunc> handlers) const {
    return EventServer(core_, group_->Group(prefix, std::move(handlers)));
}

void EventServer::UseAll(std::vector<HandlerFunc> handlers) const {
    group_->Use(std::move(handlers));
}

void EventServer::Handle(std::string method, std::string_view path, std::vector<HandlerFunc> handlers,
                         bool quick) const {
    group_->Handle(std::move(method), path, std::move(handlers), quick);
}

void EventServer::WebSocket(std::string_view path, std::vector<ClientHandlerFunc> handlers) const {
    // The handler is stored in the route table that the core owns, and MakeUpgradeHandler takes
    // the core as a weak pointer, so the route does not keep its own core alive.
    group_->Handle("GET", path, {MakeUpgradeHandler(core_, std::move(handlers))});
}

Result<void> EventServer::Listen() const {
    auto& core = *core_;
    {
        std::lock_guard lock(core.state_mutex);
        // One run per core: a second Listen is refused even after Failed or ShutDown, since
        // nothing sets the state back to Created.
        if (core.state != EventServerCore::State::Created)
            return fail(ErrorKind::Internal, "the event server was started before");
        core.state = EventServerCore::State::Starting;
    }
    // For the final states: also drops wake_listen, so a later Shutdown merely sets its flag, and
    // wakes WaitServing.
    auto set_state = [&core](EventServerCore::State state) {
        std::lock_guard lock(core.state_mutex);
        core.state = state;
        core.wake_listen = nullptr;
        core.state_changed.notify_all();
    };
    auto refuse = [&](const Error& error) -> Result<void> {
        core.log->Error(error.text);
        core.bus->Publish("error", error);
        set_state(EventServerCore::State::Failed);
        return fail(error);
    };

    // Told of the interrupt from the start, so that none arriving while serving is lost.
    auto interrupt = InterruptNotifier::Install();
    if (!interrupt) return refuse(interrupt.error());
    // At least one thread; without the max, a negative setting would turn into a huge size_t.
    core.workers.emplace(static_cast<size_t>(std::max(1, core.config->WorkerThreads)));
    auto listener = OpenHttpListener(core_);
    if (!listener) {
        core.workers->join();
        return refuse(listener.error());
    }
    core.listener = std::move(*listener);
    const std::string origin = "http://" + core.listener->Address();
    // No network thread runs yet, so no request is served before the callback has run.
    std::function<void(const std::string&, uint16_t)> on_bound;
    {
        // Copied under the lock but called outside it, since the callback may use Origin or Port,
        // which lock the same mutex. Both still give their empty values then, hence the arguments.
        std::lock_guard lock(core.state_mutex);
        on_bound = core.on_bound;
    }
    if (on_bound) on_bound(origin, core.listener->Port());

    // Serving: the network threads, "listen", the registration.
    auto work = asio::make_work_guard(core.io);
    std::vector<std::thread> io_threads;
    for (int i = 0; i < std::max(1, core.config->IOThreads); ++i)
        io_threads.emplace_back([&core] { core.io.run(); });

    {
        std::lock_guard lock(core.state_mutex);
        core.origin = origin;
        core.port = core.listener->Port();
        core.state = EventServerCore::State::Serving;
        core.wake_listen = [notifier = interrupt->get()] { notifier->Cancel(); };
        // A Shutdown made before this point found no wake_listen and left just the flag. Listen
        // then still binds and announces itself, but goes on to shut down.
        if (core.shutdown_requested) core.wake_listen();
        core.state_changed.notify_all();
    }
    core.bus->Publish("listen", origin);
    // The bound address: with port 0 the log is where scripts and tests learn the port.
    core.log->Debug("serving on " + origin);

    std::unique_ptr<DiscoveryRegistration> registration;
    if (core.config->Service && core.config->Discovery) {
        DiscoveryBucket bucket = *core.config->Service;
        // The configured bucket is registered with the address really bound, so port 0 is replaced
        // by the port the system chose.
        bucket.URL = origin;
        registration = std::make_unique<DiscoveryRegistration>(*core.config->Discovery, std::move(bucket),
                                                               core.log, core.bus);
        registration->Start();
    }

    // Until the interrupt or Shutdown, then the graceful shutdown.
    (*interrupt)->Wait();
    // Runs while requests are still accepted and served, as does stopping the registration.
    if (core.config->BeforeShutdown) core.config->BeforeShutdown();
    if (registration) registration->Stop();
    {
        // wake_listen points into interrupt, which dies with this call. Shutdown calls it under
        // the same mutex, so after this block no call to it is running or can start.
        std::lock_guard lock(core.state_mutex);
        core.wake_listen = nullptr;
    }
    const auto shutdown = ShutDownGracefully(core);
    if (shutdown) {
        core.log->Debug("server shutdown successfull.");
    } else {
        core.log->Error(shutdown.error().text);
        core.bus->Publish("error", shutdown.error());
    }

    work.reset();
    // Makes run return even with work left. The io threads go before the pool; joining the pool
    // waits for its jobs, so a request that outlasted ShutdownTimeout can hold Listen beyond that
    // limit.
    core.io.stop();
    for (auto& thread : io_threads) thread.join();
    core.workers->join();
    set_state(EventServerCore::State::ShutDown);
    // Everything is stopped either way; a shutdown that did not finish in time is the caller's to know.
    if (!shutdown) return fail(shutdown.error());
    return {};
}

void EventServer::OnBound(std::function<void(const std::string& origin, uint16_t port)> callback) const {
    std::lock_guard lock(core_->state_mutex);
    core_->on_bound = std::move(callback);
}

void EventServer::Shutdown() const {
    std::lock_guard lock(core_->state_mutex);
    core_->shutdown_requested = true;
    if (core_->wake_listen) core_->wake_listen();
}

// Also false when the server has already shut down, or when Listen was not called within the
// limit.
bool EventServer::WaitServing(std::chrono::milliseconds limit) const {
    using State = EventServerCore::State;
    std::unique_lock lock(core_->state_mutex);
    core_->state_changed.wait_for(
        lock, limit, [&] { return core_->state != State::Created && core_->state != State::Starting; });
    return core_->state == State::Serving;
}

std::string EventServer::Origin() const {
    std::lock_guard lock(core_->state_mutex);
    return core_->origin;
}

uint16_t EventServer::Port() const {
    std::lock_guard lock(core_->state_mutex);
    return core_->port;
}

const std::shared_ptr<Logger>& EventServer::Log() const {
    return core_->log;
}

const std::shared_ptr<EventEmitter>& EventServer::Bus() const {
    return core_->bus;
}

const Config& EventServer::GetConfig() const {
    return *core_->config;
}

const std::string& EventServer::RouterGroup() const {
    return group_->Prefix();
}

// A route added with Any has an empty method here.
std::vector<std::pair<std::string, std::string>> EventServer::RegisteredRoutes() const {
    std::vector<std::pair<std::string, std::string>> routes;
    for (const Route& route : core_->routes->Routes()) routes.emplace_back(route.Method, route.Path);
    return routes;
}

}  // namespace kodrun::framework

#pragma pop_macro("DELETE")
