/*
 * Takes one request body from text to answer: decode, handle in the simulator, log, save if the
 * plant changed, encode. A body that fails to decode is logged too but never reaches the
 * simulator. save_mutex_ guards the unsaved flag and the file write together, and the same save
 * routine serves both a changing request and shutdown.
 */
#include "kodrunx-dms-sim/json_data_endpoint.hpp"

#include <iostream>

#include "common/json_depth.hpp"

namespace kodrun::dmssim {

namespace {

std::string ErrorBody(const std::string& message) {
    return dms::Any{{"error", message}}.dump(-1, ' ', false, dms::Any::error_handler_t::replace);
}

// The body as the client sent it, for the log; null when it is not JSON or nested too deep to print.
dms::Any ParsedForLog(const std::string& body) {
    if (NestsDeeperThan(body)) return nullptr;
    try {
        return dms::Any::parse(body);
    } catch (const dms::Any::exception&) {
        return nullptr;
    }
}

}  // namespace

JsonDataEndpoint::JsonDataEndpoint(Simulator& simulator, RequestLog* log, std::filesystem::path save_file)
    : simulator_(simulator), log_(log), save_file_(std::move(save_file)) {}

HttpAnswer JsonDataEndpoint::Post(const std::string& body) {
    const dms::Any logged = log_ ? ParsedForLog(body) : dms::Any();
    dms::Request request;
    if (auto decoded = request.Decode(body); !decoded) {
        const std::string message = "not a DMS request: " + decoded.error().text;
        if (log_) log_->Write(logged, body, nullptr, message);
        return {400, ErrorBody(message)};
    }
    auto answer = simulator_.Handle(request);
    if (log_) log_->Write(logged, body, &answer.Response, "");
    if (answer.Changed && !save_file_.empty()) {
        {
            // Held only for this block, because SaveIfChanged locks the same non-recursive mutex.
            std::lock_guard lock(save_mutex_);
            unsaved_ = true;
        }
        // A failed save is only reported here; the client still gets its answer, and unsaved_
        // stays true for the next attempt.
        if (auto saved = SaveIfChanged(); !saved) std::cerr << saved.error().text << std::endl;
    }
    auto encoded = answer.Response.Encode();
    if (!encoded) return {400, ErrorBody(encoded.error().text)};
    return {200, std::move(*encoded)};
}

Result<void> JsonDataEndpoint::SaveIfChanged() {
    std::lock_guard lock(save_mutex_);
    if (!unsaved_ || save_file_.empty()) return {};
    // The dump is taken under the lock, so an older state cannot overwrite a newer one in the
    // file.
    auto written = Plant::Write(save_file_, simulator_.Dump());
    if (!written) return written;
    unsaved_ = false;
    return {};
}

}  // namespace kodrun::dmssim
