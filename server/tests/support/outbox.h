#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace velmo::test {

// The messages the server wrote to `to` in its data folder's outbox, oldest first (files are named by time).
inline std::vector<nlohmann::json> outbox_to(const std::filesystem::path& data, const std::string& to) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(data / "outbox")) {
        if (entry.path().extension() == ".json" && entry.path().filename().string()[0] != '.')
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    std::vector<nlohmann::json> messages;
    for (const auto& file : files) {
        std::ifstream in(file);
        auto message = nlohmann::json::parse(in);
        if (message["to"] == to) messages.push_back(message);
    }
    return messages;
}

}  // namespace velmo::test
