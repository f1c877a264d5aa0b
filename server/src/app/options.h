#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace velmo {

struct Options {
    std::string host = "127.0.0.1";
    unsigned short port = 8787;
    std::string data_dir;
    std::optional<std::string> seed;  // "demo"
    std::string demo_password = "velmo-demo";
    std::optional<std::string> web_dir;
    std::vector<std::string> web_origins;
    std::int64_t access_ttl = 900;
    std::int64_t refresh_grace = 5;  // a spent refresh token still gets its successor back this long
    int threads = 2;  // network threads
    int workers = 4;  // handler threads; 0: handlers run on the network threads
    std::size_t upload_limit_mb = 64;
    bool resumable_uploads = true;
    std::int64_t upload_session_ttl = std::int64_t{24} * 3600;
    bool test_control = false;
    bool test_providers = false;
    // Registration of accounts and new companies; on by default with the demo seed.
    bool registration = false;
    // Origin of the web client in e-mailed links; empty: this server's own address.
    std::string link_origin;
    bool refuse_websocket = false;  // tests: clients must fall back to long polling
    // Tests: the clock starts at this instant (unix milliseconds) instead of the system's time.
    std::optional<std::int64_t> clock_start;
};

struct ShowHelp {};
struct OptionError {
    std::string message;
};

std::variant<Options, ShowHelp, OptionError> parse_options(const std::vector<std::string>& args);

std::string help_text();

}  // namespace velmo
