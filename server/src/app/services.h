#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace velmo {

namespace store {
class Database;
}
namespace accounts {
class TokenSigner;
class Sessions;
}  // namespace accounts
namespace live {
class Hub;
class PollClients;
}  // namespace live
namespace files {
class FileStore;
}
namespace outbox {
class Outbox;
}

// What the route handlers of every area share. Built once by the application.
struct Services {
    store::Database& db;
    accounts::TokenSigner& tokens;
    accounts::Sessions& sessions;
    live::Hub& hub;
    live::PollClients& polls;
    files::FileStore& files;
    outbox::Outbox& outbox;
};

}  // namespace velmo
