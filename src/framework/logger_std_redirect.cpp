#include "framework/logger_std_redirect.hpp"

#include <iostream>
#include <mutex>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include <spdlog/common.h>

#include "common/source_location.hpp"
#include "framework/logger.hpp"

namespace kodrun::framework {
namespace {

// Unbuffered, so every write reaches it; each thread gathers its own line, so concurrent writers do not
// mix their text.
class LinesToLogger final : public std::streambuf {
  public:
    explicit LinesToLogger(std::weak_ptr<Logger> logger) : logger_(std::move(logger)) {}

  protected:
    int_type overflow(int_type ch) override {
        if (!traits_type::eq_int_type(ch, traits_type::eof())) {
            char c = traits_type::to_char_type(ch);
            xsputn(&c, 1);
        }
        return traits_type::not_eof(ch);
    }

    std::streamsize xsputn(const char* text, std::streamsize count) override {
        std::string& line = PendingLine();
        for (std::streamsize i = 0; i < count; ++i) {
            if (text[i] == '\n') {
                Emit(line);
                line.clear();
            } else {
                line += text[i];
            }
        }
        return count;
    }

    int sync() override {
        std::string& line = PendingLine();
        if (!line.empty()) Emit(line);
        line.clear();
        return 0;
    }

  private:
    static std::string& PendingLine() {
        thread_local std::string line;
        return line;
    }

    void Emit(const std::string& line) {
        if (auto logger = logger_.lock()) logger->Log(spdlog::level::info, line, SourceLocation::current());
    }

    std::weak_ptr<Logger> logger_;
};

struct Redirects {
    std::mutex mutex;
    std::streambuf* original = nullptr;
    // Kept for the whole process: a buffer undone out of order may still be restored by a later undo, and
    // another thread may still be inside one.
    std::vector<std::unique_ptr<LinesToLogger>> buffers;

    // Runs before the standard streams' final flush, which must not meet a buffer of ours.
    ~Redirects() {
        if (original) std::clog.rdbuf(original);
    }
};

Redirects& State() {
    static Redirects redirects;
    return redirects;
}

}  // namespace

std::function<void()> RedirectStdLog(std::weak_ptr<Logger> logger) {
    Redirects& state = State();
    std::lock_guard lock(state.mutex);
    auto buffer = std::make_unique<LinesToLogger>(std::move(logger));
    LinesToLogger* installed = buffer.get();
    std::streambuf* previous = std::clog.rdbuf(installed);
    if (!state.original) state.original = previous;
    state.buffers.push_back(std::move(buffer));
    return [previous, installed] {
        Redirects& redirects = State();
        std::lock_guard held(redirects.mutex);
        if (std::clog.rdbuf() != installed) return;
        installed->pubsync();
        std::clog.rdbuf(previous);
    };
}

}  // namespace kodrun::framework
