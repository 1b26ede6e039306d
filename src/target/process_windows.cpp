// CODESYS runs through the command interpreter with the command line the watcher script expects; texts
// the interpreter would act on are refused before anything starts. The line reaches CreateProcessW in
// UTF-16, so a project folder with an umlaut is the folder CODESYS is told of.
#ifdef _WIN32

#include <atomic>
#include <filesystem>
#include <vector>

#include <windows.h>

#include "common/utf8_path.hpp"
#include "common/wide_text.hpp"
#include "common/windows_handle.hpp"
#include "target/output_lines.hpp"
#include "target/process.hpp"

namespace kodrun::target {
namespace {

std::string Environment(const wchar_t* name) {
    std::vector<wchar_t> value(256);
    for (;;) {
        const DWORD length = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
        if (length == 0) return {};
        if (length < value.size()) return Utf8FromWide(std::wstring_view(value.data(), length));
        value.resize(length);
    }
}

std::string Interpreter() {
    if (std::string comspec = Environment(L"COMSPEC"); !comspec.empty()) return comspec;
    return Environment(L"SystemRoot") + "\\System32\\cmd.exe";
}

std::string SystemText(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = length ? Utf8FromWide(std::wstring_view(text, length)) : "";
    if (text) LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message.empty() ? "error " + std::to_string(code) : message;
}

class WindowsChild final : public ChildProcess {
  public:
    WindowsChild(WindowsHandle job, WindowsHandle process, WindowsHandle output)
        : job_(std::move(job)), process_(std::move(process)), output_(std::move(output)) {}

    std::optional<std::string> ReadLine() override {
        return lines_.Next([this](char* block, size_t size) -> long {
            DWORD got = 0;
            // A broken pipe is the end of the output: every writer has gone.
            if (!ReadFile(output_.Get(), block, static_cast<DWORD>(size), &got, nullptr)) return -1;
            return static_cast<long>(got);
        });
    }

    int Wait() override {
        WaitForSingleObject(process_.Get(), INFINITE);
        return ExitCode();
    }

    std::optional<int> PeekExit() override {
        if (WaitForSingleObject(process_.Get(), 0) != WAIT_OBJECT_0) return std::nullopt;
        return ExitCode();
    }

    // A hidden process without a console cannot be asked to end; the whole job goes at once, CODESYS and
    // whatever it started.
    void Terminate(std::chrono::milliseconds) override {
        if (PeekExit()) return;
        TerminateJobObject(job_.Get(), 1);
        WaitForSingleObject(process_.Get(), 5000);
    }

    std::int64_t Pid() const override { return GetProcessId(process_.Get()); }

  private:
    int ExitCode() {
        DWORD code = 0;
        GetExitCodeProcess(process_.Get(), &code);
        return static_cast<int>(code);
    }

    // Closing the job ends what is left in it, also when the service itself ends without a shutdown.
    WindowsHandle job_;
    WindowsHandle process_;
    WindowsHandle output_;
    OutputLines lines_;
};

Result<WindowsHandle> KillOnCloseJob() {
    WindowsHandle job(CreateJobObjectW(nullptr, nullptr));
    if (!job) return fail(ErrorKind::IO, "create a job object: {}", SystemText(GetLastError()));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job.Get(), JobObjectExtendedLimitInformation, &limits, sizeof limits))
        return fail(ErrorKind::IO, "set up the job object: {}", SystemText(GetLastError()));
    return job;
}

// Only the two ends the child needs are inherited: the service's sockets and files stay its own.
struct ChildEnds {
    WindowsHandle input;
    WindowsHandle output_read;
    WindowsHandle output_write;
};

Result<ChildEnds> MakeChildEnds() {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    ChildEnds ends;
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (!CreatePipe(&read, &write, &inherited, 0))
        return fail(ErrorKind::IO, "create a pipe: {}", SystemText(GetLastError()));
    ends.output_read = WindowsHandle(read);
    ends.output_write = WindowsHandle(write);
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    ends.input = WindowsHandle(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           &inherited, OPEN_EXISTING, 0, nullptr));
    if (!ends.input) return fail(ErrorKind::IO, "open NUL: {}", SystemText(GetLastError()));
    return ends;
}

}  // namespace

bool ProgramExists(const std::string& path) {
    const std::filesystem::path program = PathFromUtf8(path);
    std::error_code code;
    if (std::filesystem::exists(program, code)) return true;
    if (!program.extension().empty()) return false;
    std::filesystem::path with_extension = program;
    with_extension += L".exe";
    return std::filesystem::exists(with_extension, code);
}

Result<void> CheckLaunch(const CodesysLaunch& launch) {
    return CheckInterpreterSafe(launch);
}

Result<std::unique_ptr<ChildProcess>> StartCodesys(const CodesysLaunch& launch) {
    const std::string interpreter = Interpreter();
    auto command = CodesysInterpreterCommand(launch, interpreter);
    if (!command) return fail(command.error());
    auto job = KillOnCloseJob();
    if (!job) return fail(job.error());
    auto ends = MakeChildEnds();
    if (!ends) return fail(ends.error());

    HANDLE inherit[] = {ends->input.Get(), ends->output_write.Get()};
    SIZE_T list_size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
    std::vector<char> list_bytes(list_size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_bytes.data());
    if (!InitializeProcThreadAttributeList(attributes, 1, 0, &list_size) ||
        !UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherit, sizeof inherit,
                                   nullptr, nullptr)) {
        return fail(ErrorKind::IO, "start {}: {}", interpreter, SystemText(GetLastError()));
    }
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.StartupInfo.wShowWindow = SW_HIDE;
    startup.StartupInfo.hStdInput = ends->input.Get();
    startup.StartupInfo.hStdOutput = ends->output_write.Get();
    startup.StartupInfo.hStdError = ends->output_write.Get();
    startup.lpAttributeList = attributes;

    // The line goes to the interpreter as it is, with no further quoting; CreateProcessW may write into it.
    std::wstring line = WideFromUtf8(*command);
    const std::wstring program = WideFromUtf8(interpreter);
    PROCESS_INFORMATION started{};
    // Suspended until it is in the job, so nothing it starts can escape the job; no console of its own,
    // so the service's Ctrl+C reaches it only through the service.
    const DWORD flags =
        CREATE_SUSPENDED | CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT;
    const BOOL created = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, flags, nullptr,
                                        nullptr, &startup.StartupInfo, &started);
    const DWORD start_error = GetLastError();
    DeleteProcThreadAttributeList(attributes);
    if (!created) return fail(ErrorKind::IO, "start {}: {}", interpreter, SystemText(start_error));
    WindowsHandle process(started.hProcess);
    WindowsHandle thread(started.hThread);
    if (!AssignProcessToJobObject(job->Get(), process.Get())) {
        const DWORD assign_error = GetLastError();
        TerminateProcess(process.Get(), 1);
        return fail(ErrorKind::IO, "start {}: {}", interpreter, SystemText(assign_error));
    }
    ResumeThread(thread.Get());
    // The child holds its own copies now; the pipe ends when the last writer in the job goes.
    ends->output_write = WindowsHandle();
    ends->input = WindowsHandle();
    return std::make_unique<WindowsChild>(std::move(*job), std::move(process), std::move(ends->output_read));
}

}  // namespace kodrun::target

#endif
