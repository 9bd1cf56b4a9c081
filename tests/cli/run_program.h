#pragma once
// Runs the command-line tool as a script would, for the tests that check what the real program
// does: in a given folder, with standard input from a string, standard output and error caught
// in files of no name (so that nothing of the test's own lands in the folders the tool works
// in), and a minute's alarm that ends a run that hangs.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "platform/file_io.h"

namespace tl::test {

// The tool as it is shipped, and the tests' own build of it, which holds before its commit when
// TESSALOOM_TEST_HOLD_BEFORE_COMMIT is set.
inline const std::string kCliProgram = TL_CLI_PROGRAM;
inline const std::string kCliWithTestHooks = TL_CLI_TEST_HOOKS_PROGRAM;

// A file's whole content; throws tl::Error when it cannot be read.
inline std::string ReadText(const std::filesystem::path& path) {
    const Bytes bytes = ReadFileBytes(path.string());
    return std::string(bytes.begin(), bytes.end());
}

// The same, but empty while there is no such file: for waiting on a file a run is to write.
inline std::string ReadTextIfAny(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return {};
    return ReadText(path);
}

struct RunResult {
    int status = -1;  // the exit status; -1 when a signal ended the run
    int signal = 0;   // the signal that ended it, else 0
    std::string out;
    std::string err;
};

struct RunSettings {
    std::string program = kCliProgram;
    std::string stdinText;
    std::vector<std::string> environment;  // NAME=value, over the test's own environment
    std::optional<mode_t> umask;           // the test's own when not given
};

// One run of the program, started by the constructor. A run still going when this is destroyed
// is killed.
class RunningProgram {
public:
    RunningProgram(const std::filesystem::path& folder, const std::vector<std::string>& args,
                   const RunSettings& settings = {}) {
        in_ = CaughtFile("stdin");
        out_ = CaughtFile("stdout");
        err_ = CaughtFile("stderr");
        std::size_t written = 0;
        while (written < settings.stdinText.size()) {
            const ssize_t n =
                ::write(in_, settings.stdinText.data() + written, settings.stdinText.size() - written);
            if (n <= 0) break;
            written += static_cast<std::size_t>(n);
        }
        ::lseek(in_, 0, SEEK_SET);
        // Everything the child needs is made before the fork, so that it only calls what is safe
        // in a child of a process with threads.
        const std::string where = folder.string();
        std::vector<char*> argv{const_cast<char*>(settings.program.c_str())};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (char** setting = environ; *setting; ++setting) {
            if (!Overridden(*setting, settings.environment)) envp.push_back(*setting);
        }
        for (const std::string& setting : settings.environment)
            envp.push_back(const_cast<char*>(setting.c_str()));
        envp.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            if (::chdir(where.c_str()) != 0) ::_exit(127);
            ::dup2(in_, STDIN_FILENO);
            ::dup2(out_, STDOUT_FILENO);
            ::dup2(err_, STDERR_FILENO);
            if (settings.umask) ::umask(*settings.umask);
            ::alarm(60);
            ::execve(settings.program.c_str(), argv.data(), envp.data());
            ::_exit(127);
        }
    }
    ~RunningProgram() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        for (const int fd : {in_, out_, err_}) {
            if (fd >= 0) ::close(fd);
        }
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    pid_t pid() const { return pid_; }
    // What the run has written so far.
    std::string out() const { return Caught(out_); }
    std::string err() const { return Caught(err_); }

    // Waits for the run to end.
    RunResult finish() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        RunResult result;
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        result.out = out();
        result.err = err();
        return result;
    }

private:
    static int CaughtFile(const char* name) { return ::memfd_create(name, MFD_CLOEXEC); }

    static std::string Caught(int fd) {
        struct stat st {};
        if (::fstat(fd, &st) != 0) return {};
        std::string text(static_cast<std::size_t>(st.st_size), '\0');
        std::size_t got = 0;
        while (got < text.size()) {
            const ssize_t n = ::pread(fd, text.data() + got, text.size() - got, static_cast<off_t>(got));
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        text.resize(got);
        return text;
    }

    static bool Overridden(std::string_view setting, const std::vector<std::string>& settings) {
        const std::string_view name = setting.substr(0, setting.find('='));
        for (const std::string& other : settings) {
            if (std::string_view(other).substr(0, other.find('=')) == name) return true;
        }
        return false;
    }

    pid_t pid_ = -1;
    int in_ = -1, out_ = -1, err_ = -1;
};

inline RunResult RunProgram(const std::filesystem::path& folder, const std::vector<std::string>& args,
                            const RunSettings& settings = {}) {
    return RunningProgram(folder, args, settings).finish();
}

}  // namespace tl::test
