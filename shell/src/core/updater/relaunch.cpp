/*
 * Remembers how the process was started and works out what to start after an update. The path and
 * arguments come from /proc/self once and are then kept, while relaunchPlan reads the bundle's
 * Info.plist when it is called, so it sees the updated one.
 */
#include "core/updater/relaunch.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace velmo {
namespace fs = std::filesystem;

const fs::path& startedExecutable() {
    // Later calls return this first result even if the file has moved since. A link that cannot be
    // read gives an empty path.
    static const fs::path path = [] {
        std::error_code e;
        fs::path p = fs::read_symlink("/proc/self/exe", e);
        return e ? fs::path() : p;
    }();
    return path;
}

const std::vector<std::string>& startedArguments() {
    static const std::vector<std::string> args = [] {
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> out;
        size_t start = 0;
        // Arguments are separated by zero bytes, and an empty one is kept: "app", "" and "-x" give
        // three entries, of which the first is dropped below.
        while (start < all.size()) {
            size_t end = all.find('\0', start);
            if (end == std::string::npos) end = all.size();
            out.push_back(all.substr(start, end - start));
            start = end + 1;
        }
        if (!out.empty()) out.erase(out.begin());
        return out;
    }();
    return args;
}

std::optional<std::string> plistBundleExecutable(std::string_view plist) {
    constexpr std::string_view kKey = "<key>CFBundleExecutable</key>";
    size_t at = plist.find(kKey);
    if (at == std::string_view::npos) return std::nullopt;
    size_t open = plist.find("<string>", at + kKey.size());
    if (open == std::string_view::npos) return std::nullopt;
    // Only white space may stand between the key and its value.
    for (size_t i = at + kKey.size(); i < open; ++i)
        if (plist[i] != ' ' && plist[i] != '\t' && plist[i] != '\n' && plist[i] != '\r') return std::nullopt;
    // The length of "<string>".
    open += 8;
    size_t close = plist.find("</string>", open);
    if (close == std::string_view::npos || close == open) return std::nullopt;
    std::string name(plist.substr(open, close - open));
    // The name is appended to the executable's folder, so it must not lead anywhere else.
    if (name.find('/') != std::string::npos || name == "." || name == "..") return std::nullopt;
    return name;
}

RelaunchPlan relaunchPlan(const fs::path& executable, const std::vector<std::string>& args) {
    fs::path folder = executable.parent_path();
    if (folder.filename() == "MacOS" && folder.parent_path().filename() == "Contents") {
        std::ifstream in(folder.parent_path() / "Info.plist", std::ios::binary);
        std::string plist((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A missing or unreadable Info.plist reads as empty text and falls through to the same
        // executable.
        if (auto name = plistBundleExecutable(plist)) return {folder / *name, args};
    }
    return {executable, args};
}

}  // namespace velmo
