#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace velmo::test {

// A temporary folder removed at the end of the test.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// The built velmo-server on a free loopback port with its own data folder; stopped with SIGTERM at the end.
class ServerProcess {
  public:
    // Starts with --seed demo --test-control plus `extra`; `data` defaults to a fresh folder.
    explicit ServerProcess(std::vector<std::string> extra = {}, std::filesystem::path data = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    unsigned short port() const { return port_; }
    const std::filesystem::path& data_dir() const { return data_; }
    pid_t pid() const { return pid_; }
    // Sends SIGTERM and waits; returns the exit status.
    int stop();
    // What the server wrote to standard error so far.
    std::string log() const;

  private:
    std::unique_ptr<TempDir> own_;
    std::filesystem::path data_;
    std::filesystem::path log_;
    pid_t pid_ = -1;
    unsigned short port_ = 0;
};

}  // namespace velmo::test
