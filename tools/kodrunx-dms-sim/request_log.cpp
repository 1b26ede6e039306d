/*
 * Appends one JSON line per request to a file that stays open for the life of the log. Write
 * builds and flushes the line under one lock, so lines from several threads neither mix nor leave
 * the order of "seq". The count starts at 1 for each opened log, even when the file already has
 * lines.
 */
#include "kodrunx-dms-sim/request_log.hpp"

#include "common/time_text.hpp"
#include "common/utf8_path.hpp"

namespace kodrun::dmssim {

Result<std::unique_ptr<RequestLog>> RequestLog::Open(const std::filesystem::path& file) {
    std::ofstream out(file, std::ios::binary | std::ios::app);
    if (!out) return fail(ErrorKind::IO, "cannot open request log '{}'", kodrun::Utf8Of(file));
    // The constructor is private, which rules out make_unique.
    return std::unique_ptr<RequestLog>(new RequestLog(std::move(out)));
}

void RequestLog::Write(const dms::Any& request, const std::string& body, const dms::Response* response,
                       const std::string& error) {
    dms::Any line = dms::Any::object();
    std::lock_guard lock(mutex_);
    line["seq"] = ++seq_;
    line["time"] = FormatRFC3339(Now());
    if (request.is_null())
        line["body"] = body;
    else
        line["request"] = request;
    if (!error.empty()) line["error"] = error;
    if (response) {
        const auto not_ok = [](const auto& results) {
            size_t count = 0;
            for (const auto& result : results) count += result.Code != "ok";
            return count;
        };
        line["results"] = {{"get", response->Get.size()},
                           {"set", response->Set.size()},
                           {"notOk", not_ok(response->Get) + not_ok(response->Set)}};
    }
    // A raw body may hold invalid UTF-8; replacing it keeps dump from throwing.
    out_ << line.dump(-1, ' ', false, dms::Any::error_handler_t::replace) << '\n';
    out_.flush();
}

}  // namespace kodrun::dmssim
