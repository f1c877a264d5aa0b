/*
 * Stores each message as one JSON file in a folder created on construction. A message is written
 * under a temporary name and then renamed, so a reader looking for .json files does not meet a
 * half-written one.
 */
#include "outbox/outbox.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "common/clock.h"
#include "common/crypto.h"
#include "common/encoding.h"

namespace velmo::outbox {

Outbox::Outbox(std::filesystem::path folder) : folder_(std::move(folder)) {
    std::filesystem::create_directories(folder_);
}

std::filesystem::path Outbox::write(const std::string& kind, const std::string& to,
                                    const std::string& subject, const std::string& text) {
    const std::string created = now_iso();
    std::string stamp;
    // Keeps the digits alone, so 2025-01-10T08:30:00 would become 20250110083000, with no colons
    // in the file name.
    for (char c : created) {
        if (std::isdigit(static_cast<unsigned char>(c))) stamp += c;
    }
    // Names sort by time; the random tail keeps two servers on one folder from colliding.
    const std::string name = stamp + "-" + std::to_string(++sequence_) + "-" +
                             base32_encode(random_bytes(5)) + "-" + kind + ".json";
    const nlohmann::json message = {
        {"kind", kind}, {"to", to}, {"subject", subject}, {"text", text}, {"created_at", created}};
    auto final_path = folder_ / name;
    // Placed in the same folder, so the rename stays within one file system.
    const auto temp_path = folder_ / ("." + name + ".tmp");
    {
        std::ofstream out(temp_path, std::ios::binary | std::ios::trunc);
        out << message.dump(2) << '\n';
        if (!out) throw std::runtime_error("cannot write to the outbox");
    }
    // Runs after the block above has closed the stream.
    std::filesystem::rename(temp_path, final_path);
    return final_path;
}

}  // namespace velmo::outbox
