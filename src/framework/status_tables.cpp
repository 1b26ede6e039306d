/*
 * Keeps a configuration, a subscriber list and an event queue per status id, and a polling thread
 * while the table is watched. Subscribe and ChangeRowValues only append to the queue; Poll wakes
 * once per tick and Flush sends the batch to everyone in the list. Disconnect takes a client out
 * and stops the pollers of tables left without subscribers. Flush calls it for clients that have
 * ended, so it also runs on polling threads.
 */
#include "framework/status_tables.hpp"

#include <algorithm>
#include <iterator>
#include <thread>

namespace kodrun::framework {

StatusTables::StatusTables(Publish publish, std::chrono::milliseconds tick)
    : publish_(std::move(publish)), tick_(tick) {}

// The detached pollers use this object, so it must outlive the last of them. Taking the tickers
// out of the map first lets each be told to quit without the map's lock; a poller inside Flush
// finishes that before it sees quit.
StatusTables::~StatusTables() {
    auto tickers = status_tickers_.UpdateAll([](auto& map) {
        auto taken = std::move(map);
        map.clear();
        return taken;
    });
    for (auto& [id, ticker] : tickers) {
        std::lock_guard lock(ticker->mutex);
        ticker->quit = true;
        ticker->wake.notify_all();
    }
    std::unique_lock lock(pollers_mutex_);
    pollers_done_.wait(lock, [this] { return running_pollers_ == 0; });
}

void StatusTables::RegisterStatus(const std::string& status_id, const std::string& title,
                                  const std::vector<std::string>& column_titles, bool is_static) {
    status_configs_.Set(status_id, StatusConfig{title, column_titles, is_static});
}

// Removes only the configuration: new subscriptions are refused, while present subscribers stay
// and still get row changes, since ChangeRowValues looks at subscriptions alone.
void StatusTables::UnregisterStatus(const std::string& status_id) {
    status_configs_.Remove(status_id);
}

bool StatusTables::IsStatusSubscribed(const std::string& status_id) const {
    auto list = subscriptions_.Get(status_id);
    return list && !list->empty();
}

// Counts watched tables, not clients: three clients on one table give 1.
size_t StatusTables::GetSubscriptionCount() const {
    return subscriptions_.Size();
}

size_t StatusTables::CountSubscribers(const std::string& status_id) const {
    auto list = subscriptions_.Get(status_id);
    return list ? list->size() : 0;
}

void StatusTables::ChangeRowValues(const std::string& status_id, const std::string& row_id,
                                   const std::vector<Cell>& cells) {
    if (!IsStatusSubscribed(status_id)) return;
    Queue(status_id, EncodeRowsEvent(status_id, row_id, cells));
}

void StatusTables::HandleMessage(const std::shared_ptr<StatusClient>& client, const std::string& message) {
    auto request = ParseStatusRequest(message);
    if (!request) {
        SendError(client, "Parse error " + request.error().text);
        return;
    }
    if (request->command == "subscribe") {
        Subscribe(client, request->statusId);
    } else if (request->command == "action") {
        publish_("sigAction", ActionSignal{request->statusId, request->actionId});
    } else {
        SendError(client, "Unknown command " + request->command);
    }
}

void StatusTables::Subscribe(const std::shared_ptr<StatusClient>& client, const std::string& status_id) {
    auto config = status_configs_.Get(status_id);
    if (!config) {
        SendError(client, "Invalid statusId '" + status_id + "'");
        return;
    }
    {
        std::lock_guard batch(batch_mutex_);
        // The queue belongs to the table, so earlier subscribers receive this init event again
        // too.
        Queue(status_id, EncodeInitEvent(status_id, *config));
        subscriptions_.Update(status_id, [&](ClientList& list) { list.push_back(client); });
    }
    client_its_status_.Set(client->Token(), status_id);
    StartTicker(status_id);
    // Comes last so that rows a producer queues in answer find the client subscribed; earlier,
    // ChangeRowValues would drop them if the table had no other subscriber.
    publish_("sigInitAllCells", status_id);
}

void StatusTables::Disconnect(const std::string& token) {
    client_its_status_.Remove(token);

    // A client may have subscribed to several tables; only the last is recorded, but the client leaves
    // them all so that no table keeps a gone client and its polling task alive.
    auto client = subscriptions_.UpdateAll([&](auto& map) {
        std::shared_ptr<StatusClient> found;
        for (auto it = map.begin(); it != map.end();) {
            auto& list = it->second;
            std::erase_if(list, [&](const auto& c) {
                if (c->Token() != token) return false;
                if (!found) found = c;
                return true;
            });
            it = list.empty() ? map.erase(it) : std::next(it);
        }
        return found;
    });
    if (client) client->Close();
    for (const auto& [id, ticker] : status_tickers_.Snapshot()) {
        if (IsStatusSubscribed(id)) continue;
        StopTicker(id);
        // A subscription that raced with the stop found the old ticker still there: start a new one.
        if (IsStatusSubscribed(id)) StartTicker(id);
    }
}

void StatusTables::SendError(const std::shared_ptr<StatusClient>& client, const std::string& message) {
    client->Emit(EncodeEventsResponse({EncodeErrorEvent(message)}));
}

void StatusTables::Queue(const std::string& status_id, std::string encoded_event) {
    msg_queue_.Update(status_id,
                      [&](std::vector<std::string>& queue) { queue.push_back(std::move(encoded_event)); });
}

void StatusTables::StartTicker(const std::string& status_id) {
    auto ticker = std::make_shared<Ticker>();
    if (!status_tickers_.Insert(status_id, ticker)) return;
    {
        // Counted before the thread exists, so the destructor cannot see zero while a poller is
        // about to start.
        std::lock_guard lock(pollers_mutex_);
        ++running_pollers_;
    }
    std::thread([this, status_id, ticker] { Poll(status_id, ticker); }).detach();
}

// Only signals and does not wait for the thread: the caller may be that very poller, through Flush
// and Disconnect, and would wait for itself.
void StatusTables::StopTicker(const std::string& status_id) {
    auto ticker = status_tickers_.Remove(status_id);
    if (!ticker) return;
    msg_queue_.Remove(status_id);  // nobody is left to receive them
    std::lock_guard lock(ticker->get()->mutex);
    (*ticker)->quit = true;
    (*ticker)->wake.notify_all();
}

void StatusTables::Poll(const std::string& status_id, std::shared_ptr<Ticker> ticker) {
    auto next = std::chrono::steady_clock::now() + tick_;
    for (;;) {
        {
            std::unique_lock lock(ticker->mutex);
            // True means quit, false that the tick is due. The lock must be released before Flush,
            // which can reach StopTicker for this same ticker and lock the mutex again.
            if (ticker->wake.wait_until(lock, next, [&] { return ticker->quit; })) break;
        }
        Flush(status_id);
        // Adding to the planned time keeps the rhythm steady: with 10 ms ticks and one due at 10,
        // a flush ending at 13 leaves 20 as the next; one ending at 35 is past 20, so the next
        // becomes 45.
        next += tick_;
        auto now = std::chrono::steady_clock::now();
        if (next < now) next = now + tick_;  // after a stall, tick again from now instead of catching up
    }
    // Notifying under the lock keeps the destructor from finishing, and the condition variable
    // from going, before notify_all has returned.
    std::lock_guard lock(pollers_mutex_);
    --running_pollers_;
    pollers_done_.notify_all();
}

void StatusTables::Flush(const std::string& status_id) {
    std::vector<std::string> events;
    std::optional<ClientList> clients;
    {
        std::lock_guard batch(batch_mutex_);
        events = msg_queue_.Update(status_id, [](std::vector<std::string>& queue) {
            auto taken = std::move(queue);
            queue.clear();
            return taken;
        });
        // Ended clients are looked for only after this point, so on a table with nothing queued
        // they stay until the next event or their disconnect.
        if (events.empty()) return;
        clients = subscriptions_.Get(status_id);
    }
    if (!clients) return;
    // Framed once: every subscriber is sent the same bytes.
    const auto frame = ws::EncodeSharedTextFrame(EncodeEventsResponse(events));
    std::vector<std::string> gone;
    for (const auto& client : *clients) {
        client->EmitFrame(frame);
        if (client->Ended()) gone.push_back(client->Token());
    }
    for (const auto& token : gone) Disconnect(token);
}

}  // namespace kodrun::framework
