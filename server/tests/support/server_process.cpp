/*
 * Runs the server binary as a child process for a test. The constructor forks and waits for the
 * child's first output line, which carries the port; standard error goes to a log file. stop()
 * ends the child and collects its exit status.
 */
#include "support/server_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace velmo::test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmo-server-test-XXXXXX").string();
    // mkdtemp() overwrites the X's in place, so the string must be writable.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

ServerProcess::ServerProcess(std::vector<std::string> extra, std::filesystem::path data) {
    own_ = std::make_unique<TempDir>();
    // A folder given by the caller isn't removed here, so another server can be started on it.
    data_ = data.empty() ? own_->path() / "data" : std::move(data);
    log_ = own_->path() / "server.log";

    std::vector<std::string> args{
        VELMO_SERVER_BIN, "--host", "127.0.0.1", "--port",         "0",         "--data",
        data_.string(),   "--seed", "demo",      "--test-control", "--threads", "3"};
    args.insert(args.end(), extra.begin(), extra.end());

    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        const int log_fd = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (log_fd >= 0) ::dup2(log_fd, STDERR_FILENO);
        ::close(out[0]);
        // The pointers lead into `args`, which stays alive until execv(). If that fails, the child
        // exits with 127 and the parent reads an empty line.
        std::vector<char*> argv;
        argv.reserve(args.size() + 1);
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    // The first line on standard output is "listening on http://127.0.0.1:PORT".
    std::string line;
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    const auto colon = line.rfind(':');
    if (line.rfind("listening on http://", 0) != 0 || colon == std::string::npos) {
        // The destructor doesn't run when the constructor throws, so the child is ended here,
        // before its log is read.
        stop();
        throw std::runtime_error("server did not start: " + line + "\n" + log());
    }
    port_ = static_cast<unsigned short>(std::stoi(line.substr(colon + 1)));
}

// The child is gone before own_ deletes the folder with its log.
ServerProcess::~ServerProcess() { stop(); }

int ServerProcess::stop() {
    // Makes a second call harmless; kill() with 0 or -1 would signal a whole group of processes.
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    // A child killed by SIGTERM (15) gives 143.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string ServerProcess::log() const {
    std::ifstream in(log_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace velmo::test
