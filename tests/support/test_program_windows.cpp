// Started with CreateProcessW: texts go UTF-8 to UTF-16 explicitly (the ANSI code page cannot hold them),
// the command line is quoted for the C runtime's splitting, and the program inherits exactly the three
// handles meant for it, so that another program started meanwhile cannot hold one of its pipes open.
#ifdef _WIN32

#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cwctype>
#include <string_view>

#include "common/line_split.hpp"
#include "common/utf8.hpp"
#include "common/wide_text.hpp"
#include "common/windows_handle.hpp"
#include "test_program.hpp"
#include "windows_command_line.hpp"

namespace kodrun::test_support {
namespace {

using Clock = std::chrono::steady_clock;

// How long the end waits for the killed program and the readers of its pipes.
constexpr DWORD kKillWaitMs = 10'000;

const char* StreamName(Stream stream) {
    return stream == Stream::Out ? "standard output" : "standard error";
}

// Rounds up, so that a wait with 0.4 ms left sleeps 1 ms instead of spinning with 0. A deadline
// already past gives 0. A far one is cut to 60 s, so a caller with a longer limit has to wait
// again until its deadline has passed.
DWORD WaitMs(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<DWORD>(std::clamp<decltype(left)>(left, 0, 60'000));
}

// The default argument is evaluated at the call, in no fixed order with the text for `what`. Where
// building that text could change the last error, the caller saves the code first and passes it.
std::string LastError(const std::string& what, DWORD code = ::GetLastError()) {
    return what + ": Windows error " + std::to_string(code);
}

// The system would turn bytes that are not UTF-8 into U+FFFD: a test must not pass such an argument
// unnoticed.
Result<std::wstring> Wide(std::string_view text) {
    if (!IsValidUtf8(text)) return fail(ErrorKind::InvalidInput, "not UTF-8: {}", text);
    return WideFromUtf8(text);
}

SECURITY_ATTRIBUTES Inheritable() {
    SECURITY_ATTRIBUTES attributes{};
    attributes.nLength = sizeof attributes;
    attributes.bInheritHandle = TRUE;
    return attributes;
}

Result<WindowsHandle> OpenNul(DWORD access) {
    auto inheritable = Inheritable();
    WindowsHandle nul(::CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!nul.Get()) return fail(ErrorKind::InvalidInput, "{}", LastError("open NUL"));
    return nul;
}

// The program's end of one output stream, and for a pipe this side's end.
struct ChildEnd {
    WindowsHandle handle;
    WindowsHandle read_end;
};

// Gives the inheritable handle the program gets as one of its output streams. Inherit is tried
// first and, when this process has no such stream, falls through to the switch, where it acts like
// Discard. `std_handle` matters for Inherit alone.
Result<ChildEnd> OpenChildEnd(const Output& output, DWORD std_handle) {
    ChildEnd end;
    auto inheritable = Inheritable();
    if (output.kind == Output::Kind::Inherit) {
        // An inheritable copy: this process's own handle may not be.
        HANDLE own = ::GetStdHandle(std_handle);
        // INVALID_HANDLE_VALUE has to be excluded by hand: it equals the pseudo handle of the
        // current process, so DuplicateHandle would accept it and copy a process handle.
        if (own && own != INVALID_HANDLE_VALUE) {
            HANDLE copy = nullptr;
            if (!::DuplicateHandle(::GetCurrentProcess(), own, ::GetCurrentProcess(), &copy, 0, TRUE,
                                   DUPLICATE_SAME_ACCESS)) {
                return fail(ErrorKind::InvalidInput, "{}", LastError("duplicate the standard handle"));
            }
            end.handle = WindowsHandle(copy);
            return end;
        }
    }
    switch (output.kind) {
        // Without a stream of its own to hand on, the program's goes nowhere.
        case Output::Kind::Inherit:
        case Output::Kind::Discard: {
            auto nul = OpenNul(GENERIC_WRITE);
            if (!nul) return fail(nul.error());
            end.handle = std::move(*nul);
            return end;
        }
        case Output::Kind::File:
            end.handle =
                WindowsHandle(::CreateFileW(output.file.wstring().c_str(), GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                            &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
            if (!end.handle.Get()) {
                const DWORD code = ::GetLastError();
                return fail(ErrorKind::InvalidInput, "{}", LastError("open " + output.file.string(), code));
            }
            return end;
        case Output::Kind::Pipe: {
            HANDLE read_end = nullptr;
            HANDLE write_end = nullptr;
            if (!::CreatePipe(&read_end, &write_end, nullptr, 0))
                return fail(ErrorKind::InvalidInput, "{}", LastError("create a pipe"));
            // Both ends get their owners before the next call that can fail, so that an early
            // return closes them.
            end.read_end = WindowsHandle(read_end);
            end.handle = WindowsHandle(write_end);
            if (!::SetHandleInformation(write_end, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT))
                return fail(ErrorKind::InvalidInput, "{}", LastError("make a pipe inheritable"));
            return end;
        }
    }
    return end;
}

// Reads one pipe on a thread of its own: anonymous pipes have no reads with a time limit.
class PipeReader {
  public:
    // The thread is started last, when the lock and the buffer it uses are ready. If it cannot
    // start, `ended_` is set, so that Await answers at once instead of waiting for text that
    // nobody reads.
    explicit PipeReader(WindowsHandle pipe) : pipe_(std::move(pipe)) {
        ::InitializeSRWLock(&lock_);
        ::InitializeConditionVariable(&changed_);
        thread_ = WindowsHandle(::CreateThread(nullptr, 0, &PipeReader::Run, this, 0, nullptr));
        if (!thread_.Get()) ended_ = true;
    }
    // The thread holds a raw pointer to this object, so it must stay where it is; Impl keeps it
    // behind a unique_ptr.
    PipeReader(const PipeReader&) = delete;
    PipeReader& operator=(const PipeReader&) = delete;
    // The pipe ends once every process holding its other end has ended; a reader still blocked after
    // that (a process outside the job holds it) has its read cancelled.
    ~PipeReader() {
        if (!thread_.Get()) return;
        // The thread works on the members, so it has to end before they go. Usually it does so by
        // itself, because TestProgram kills the job first. Each of the two waits is bounded by
        // kKillWaitMs.
        if (::WaitForSingleObject(thread_.Get(), kKillWaitMs) != WAIT_OBJECT_0) {
            ::CancelSynchronousIo(thread_.Get());
            ::WaitForSingleObject(thread_.Get(), kKillWaitMs);
        }
    }

    // Waits until `done(buffer, ended)` holds or the deadline passes; then hands the buffer to `take`.
    template <typename Done, typename Take>
    auto Await(Clock::time_point deadline, Done done, Take take) {
        ::AcquireSRWLockExclusive(&lock_);
        // Asked again after each wake, since a wake may be spurious, may bring text that does not
        // satisfy `done`, or may come from the 60 s cut in WaitMs. Sleeping releases the lock, so
        // the reader thread can append meanwhile.
        while (!done(buffer_, ended_) && Clock::now() < deadline) {
            ::SleepConditionVariableSRW(&changed_, &lock_, WaitMs(deadline), 0);
        }
        // Asking `done` once more tells `take` which of the two conditions ended the loop. The
        // lock is still held, so the buffer cannot change between the question and the taking.
        auto taken = take(buffer_, ended_, done(buffer_, ended_));
        ::ReleaseSRWLockExclusive(&lock_);
        return taken;
    }

  private:
    static DWORD WINAPI Run(void* self) {
        static_cast<PipeReader*>(self)->Read();
        return 0;
    }

    void Read() {
        for (;;) {
            char block[8192];
            DWORD got = 0;
            const bool read = ::ReadFile(pipe_.Get(), block, sizeof block, &got, nullptr);
            ::AcquireSRWLockExclusive(&lock_);
            if (read && got > 0) buffer_.append(block, got);
            // Only a failed read ends the loop: the other end is closed or the read was cancelled.
            // A successful read of 0 bytes comes from an empty write and is no end.
            const bool end = !read;
            if (end) ended_ = true;
            ::ReleaseSRWLockExclusive(&lock_);
            ::WakeAllConditionVariable(&changed_);
            if (end) return;
        }
    }

    WindowsHandle pipe_;
    SRWLOCK lock_;
    CONDITION_VARIABLE changed_;
    std::string buffer_;
    bool ended_ = false;
    WindowsHandle thread_;
};

// The attribute list that limits what the program inherits to `handles`.
class InheritedHandles {
  public:
    // The first call only reports the size the list needs and is expected to fail; the second sets
    // the list up in `storage_`. If a later step fails, Get() gives null and Start gives up.
    explicit InheritedHandles(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_.resize(size);
        list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
        if (!::InitializeProcThreadAttributeList(list_, 1, 0, &size)) {
            list_ = nullptr;
            return;
        }
        if (!::UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                         handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
            ::DeleteProcThreadAttributeList(list_);
            list_ = nullptr;
        }
    }
    InheritedHandles(const InheritedHandles&) = delete;
    InheritedHandles& operator=(const InheritedHandles&) = delete;
    ~InheritedHandles() {
        if (list_) ::DeleteProcThreadAttributeList(list_);
    }

    LPPROC_THREAD_ATTRIBUTE_LIST Get() const { return list_; }

  private:
    // The attribute list keeps a pointer to these handles, not a copy, so the vector must stay
    // unchanged as long as the list is in use.
    std::vector<HANDLE> handles_;
    std::vector<char> storage_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

bool EndsWithNoCase(const std::wstring& text, std::wstring_view end) {
    if (text.size() < end.size()) return false;
    return std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                      [](wchar_t a, wchar_t b) { return std::towlower(a) == std::towlower(b); });
}

// Asked without a buffer, the system counts the terminating null; the second call does not. For
// `C:\a` that is 5, then 4, and resize drops the extra character. A variable that is not set gives
// an empty text.
std::wstring Environment(const wchar_t* name) {
    const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return {};
    std::wstring value(size, L'\0');
    value.resize(::GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

// Quotes are removed and empty parts left out: `"C:\a b";;D:\c` gives `C:\a b` and `D:\c`. After
// the last part `begin` is one past the size, which ends the loop.
std::vector<std::wstring> Split(const std::wstring& text, wchar_t separator) {
    std::vector<std::wstring> parts;
    for (size_t begin = 0; begin <= text.size();) {
        size_t end = text.find(separator, begin);
        if (end == std::wstring::npos) end = text.size();
        std::wstring part = text.substr(begin, end - begin);
        part.erase(std::remove(part.begin(), part.end(), L'"'), part.end());
        if (!part.empty()) parts.push_back(std::move(part));
        begin = end + 1;
    }
    return parts;
}

}  // namespace

// The members go in reverse order, so the readers wait for their threads while the job handle is
// still open. The job must have been ended by Kill before that, or each reader would wait for a
// pipe the program keeps open.
struct TestProgram::Impl {
    WindowsHandle job;
    WindowsHandle process;
    DWORD pid = 0;
    std::array<std::unique_ptr<PipeReader>, 2> readers;

    PipeReader* Of(Stream stream) { return readers[stream == Stream::Out ? 0 : 1].get(); }
};

TestProgram::TestProgram(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
TestProgram::TestProgram(TestProgram&&) noexcept = default;
TestProgram& TestProgram::operator=(TestProgram&& other) noexcept {
    if (this != &other) {
        if (impl_) Kill();
        impl_ = std::move(other.impl_);
    }
    return *this;
}
TestProgram::~TestProgram() {
    if (impl_) Kill();
}

Result<TestProgram> TestProgram::Start(const Launch& launch) {
    std::wstring program = std::filesystem::absolute(launch.Program).wstring();
    // Named as on Linux, without the extension that CreateProcessW needs when it is given the file.
    if (launch.Program.extension().empty()) program += L".exe";
    // A batch file would run under cmd.exe, which splits the line by rules of its own.
    if (EndsWithNoCase(program, L".bat") || EndsWithNoCase(program, L".cmd"))
        return fail(ErrorKind::InvalidInput, "{} is a batch file", launch.Program.string());
    std::vector<std::string> arguments{Utf8FromWide(program)};
    arguments.insert(arguments.end(), launch.Arguments.begin(), launch.Arguments.end());
    for (const auto& argument : arguments) {
        // CreateProcessW reads the line up to the first null, so the arguments after it would be
        // lost silently.
        if (argument.find('\0') != std::string::npos)
            return fail(ErrorKind::InvalidInput, "an argument holds a NUL character");
    }
    // CreateProcessW may write into the line, so it gets the data of a string that can be changed.
    auto command_line = Wide(WindowsCommandLine(arguments));
    if (!command_line) return fail(command_line.error());

    auto input = OpenNul(GENERIC_READ);
    if (!input) return fail(input.error());
    auto out = OpenChildEnd(launch.Out, STD_OUTPUT_HANDLE);
    if (!out) return fail(out.error());
    auto err = OpenChildEnd(launch.Err, STD_ERROR_HANDLE);
    if (!err) return fail(err.error());

    // Holds plain copies of the handles; `input`, `out` and `err` own them and must outlive the
    // CreateProcessW call.
    InheritedHandles inherited({input->Get(), out->handle.Get(), err->handle.Get()});
    if (!inherited.Get())
        return fail(ErrorKind::InvalidInput, "{}", LastError("limit the inherited handles"));
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input->Get();
    startup.StartupInfo.hStdOutput = out->handle.Get();
    startup.StartupInfo.hStdError = err->handle.Get();
    startup.lpAttributeList = inherited.Get();

    WindowsHandle job(::CreateJobObjectW(nullptr, nullptr));
    if (!job.Get()) return fail(ErrorKind::InvalidInput, "{}", LastError("create a job object"));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    // The system ends everything in the job when its last handle closes, even when this process
    // dies without running a destructor.
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!::SetInformationJobObject(job.Get(), JobObjectExtendedLimitInformation, &limits, sizeof limits))
        return fail(ErrorKind::InvalidInput, "{}", LastError("set the job's limits"));

    std::wstring dir = launch.Dir.empty() ? std::wstring() : std::filesystem::absolute(launch.Dir).wstring();
    PROCESS_INFORMATION started{};
    // Suspended until it is in the job, so that nothing it starts escapes.
    if (!::CreateProcessW(program.c_str(), command_line->data(), nullptr, nullptr, TRUE,
                          CREATE_SUSPENDED | (launch.OwnGroup ? CREATE_NEW_PROCESS_GROUP : 0) |
                              CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT,
                          nullptr, dir.empty() ? nullptr : dir.c_str(), &startup.StartupInfo, &started)) {
        const DWORD code = ::GetLastError();
        return fail(ErrorKind::InvalidInput, "{}", LastError("start " + launch.Program.string(), code));
    }
    WindowsHandle process(started.hProcess);
    WindowsHandle thread(started.hThread);
    if (!::AssignProcessToJobObject(job.Get(), process.Get())) {
        // Worded before TerminateProcess can change the last error. The program is not in the job
        // here, so it is ended directly; still suspended, it has run nothing.
        const std::string why = LastError("put the program in a job object");
        ::TerminateProcess(process.Get(), 1);
        return fail(ErrorKind::InvalidInput, "{}", why);
    }
    ::ResumeThread(thread.Get());

    auto impl = std::make_unique<Impl>();
    impl->job = std::move(job);
    impl->process = std::move(process);
    impl->pid = started.dwProcessId;
    if (out->read_end.Get()) impl->readers[0] = std::make_unique<PipeReader>(std::move(out->read_end));
    if (err->read_end.Get()) impl->readers[1] = std::make_unique<PipeReader>(std::move(err->read_end));
    // The program's ends close here as `out` and `err` go, so that a pipe ends when the program does.
    return TestProgram(std::move(impl));
}

// After a timeout the buffer is left as it was, so a later call can still return the line. At the
// end of the pipe TakeLine gets the rest together with `ended`.
Result<std::optional<std::string>> TestProgram::ReadLine(std::chrono::milliseconds limit, Stream stream) {
    PipeReader* reader = impl_->Of(stream);
    if (!reader) return fail(ErrorKind::InvalidInput, "{} is not piped", StreamName(stream));
    return reader->Await(
        Clock::now() + limit,
        [](const std::string& buffer, bool ended) { return ended || buffer.find('\n') != std::string::npos; },
        [&](std::string& buffer, bool ended, bool done) -> Result<std::optional<std::string>> {
            if (!done)
                return fail(ErrorKind::Timeout, "no whole line on {} within {} ms", StreamName(stream),
                            limit.count());
            return TakeLine(buffer, ended);
        });
}

// Waits for the end of the pipe, not of the program: another process holding the write end keeps
// it open longer. Gives the text that ReadLine has not taken. A timeout loses nothing, and a
// further call after success gives an empty text.
Result<std::string> TestProgram::ReadToEnd(std::chrono::milliseconds limit, Stream stream) {
    PipeReader* reader = impl_->Of(stream);
    if (!reader) return fail(ErrorKind::InvalidInput, "{} is not piped", StreamName(stream));
    return reader->Await(
        Clock::now() + limit, [](const std::string&, bool ended) { return ended; },
        [&](std::string& buffer, bool, bool done) -> Result<std::string> {
            if (!done)
                return fail(ErrorKind::Timeout, "{} did not end within {} ms", StreamName(stream),
                            limit.count());
            return std::exchange(buffer, std::string());
        });
}

// Needs a program started with `OwnGroup`, for only then is its id also the id of a group.
// Ctrl+Break is sent because a new process group starts with Ctrl+C disabled.
Result<void> TestProgram::Interrupt() {
    if (!Running()) return fail(ErrorKind::InvalidInput, "the program has ended");
    // The group's id is its first process's id.
    if (!::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, impl_->pid))
        return fail(ErrorKind::InvalidInput, "{}", LastError("send Ctrl+Break"));
    return {};
}

std::optional<int> TestProgram::WaitExit(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    DWORD waited;
    // Runs once even with a limit of 0. A limit above 60 s takes several rounds: 150 s are waited
    // as 60, 60 and 30.
    do {
        waited = ::WaitForSingleObject(impl_->process.Get(), WaitMs(deadline));
    } while (waited == WAIT_TIMEOUT && Clock::now() < deadline);
    if (waited != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    ::GetExitCodeProcess(impl_->process.Get(), &code);
    // Codes from 0x80000000 on become negative: an access violation, 0xC0000005, comes back as
    // -1073741819.
    return static_cast<int>(code);
}

bool TestProgram::Running() {
    // A wait of 0 ms only asks. The exit code would not do, since a program may itself exit with
    // STILL_ACTIVE.
    return ::WaitForSingleObject(impl_->process.Get(), 0) == WAIT_TIMEOUT;
}

// Ends the programs this one started in the job as well, which closes the pipe ends they hold.
// TerminateJobObject does not wait for the end, so the process is waited for, at most 10 s.
void TestProgram::Kill() {
    ::TerminateJobObject(impl_->job.Get(), 1);
    ::WaitForSingleObject(impl_->process.Get(), kKillWaitMs);
}

std::int64_t TestProgram::Id() const {
    return impl_->pid;
}

// Goes through PATH in order and tries all endings in one directory before the next. Gives an
// empty path for a name that is empty, not UTF-8 or not found. A hit may be a batch file, which
// Start refuses.
std::filesystem::path FindProgram(const std::string& name) {
    auto wide = Wide(name);
    if (!wide || wide->empty()) return {};
    std::vector<std::wstring> endings = Split(Environment(L"PATHEXT"), L';');
    if (endings.empty()) endings = {L".COM", L".EXE", L".BAT", L".CMD"};
    // A name with an ending of its own is tried as it is first.
    const bool has_ending = std::filesystem::path(*wide).has_extension();
    for (const auto& dir : Split(Environment(L"PATH"), L';')) {
        const std::filesystem::path base = std::filesystem::path(dir) / *wide;
        std::error_code ignored;
        if (has_ending && std::filesystem::is_regular_file(base, ignored)) return base;
        for (const auto& ending : endings) {
            std::filesystem::path candidate = base;
            // Appended, not replaced: `tool-1.2` is looked for as `tool-1.2.EXE`.
            candidate += ending;
            if (std::filesystem::is_regular_file(candidate, ignored)) return candidate;
        }
    }
    return {};
}

}  // namespace kodrun::test_support

#endif
