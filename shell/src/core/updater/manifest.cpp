/*
 * Turns the body of a release feed into a ReleaseManifest and picks the archive to fetch from it.
 * parseReleaseManifest checks the fields it reads in turn and throws UpdateError at the first
 * fault, so a manifest it returns has a parsed version, and its platform entries have both a url
 * and a signature. The top-level pair may still be half present at that point; chooseArchive is
 * where its absence is reported.
 */
#include "core/updater/manifest.h"

#include "core/updater/update_error.h"

namespace velmo {
namespace {

constexpr const char* kPrefix = "the release JSON is not valid: ";

// A missing field and an explicit null both give nothing. A value of another type throws, so
// `"notes": 5` is an error and is not taken for a manifest without notes.
std::optional<std::string> optionalText(const nlohmann::json& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw UpdateError(std::string(kPrefix) + "`" + name + "` must be a string");
    return it->get<std::string>();
}

// The length test comes before any indexing, so a caller may ask for a range past the end and gets
// false.
bool digits(std::string_view s, size_t from, size_t count) {
    if (from + count > s.size()) return false;
    for (size_t i = from; i < from + count; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// Checks nothing itself: digits() must have accepted the same range first.
int number(std::string_view s, size_t from, size_t count) {
    int n = 0;
    for (size_t i = from; i < from + count; ++i) n = n * 10 + (s[i] - '0');
    return n;
}

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

// Works by fixed offsets: date at 0 to 9, separator at 10, time at 11 to 18. The size test stands
// before the first direct index, and 20 is the shortest valid form, 19 characters and a "Z".
bool isRfc3339(std::string_view s) {
    // YYYY-MM-DD T hh:mm:ss [.frac] (Z | +hh:mm | -hh:mm)
    if (!digits(s, 0, 4) || s.size() < 20 || s[4] != '-' || !digits(s, 5, 2) || s[7] != '-' ||
        !digits(s, 8, 2))
        return false;
    if (s[10] != 'T' && s[10] != 't' && s[10] != ' ') return false;
    if (!digits(s, 11, 2) || s[13] != ':' || !digits(s, 14, 2) || s[16] != ':' || !digits(s, 17, 2))
        return false;
    int year = number(s, 0, 4), month = number(s, 5, 2), day = number(s, 8, 2);
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1) return false;
    // 2024-02-29 passes because 28 + 1 = 29; 1900-02-29 fails, since 1900 divides by 100 but not
    // by 400.
    if (day > kDays[month - 1] + (month == 2 && leapYear(year) ? 1 : 0)) return false;
    // Second 60 is let through for leap seconds.
    if (number(s, 11, 2) > 23 || number(s, 14, 2) > 59 || number(s, 17, 2) > 60) return false;
    size_t i = 19;
    if (i < s.size() && s[i] == '.') {
        size_t start = ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        // A dot needs at least one digit after it.
        if (i == start) return false;
    }
    if (i < s.size() && (s[i] == 'Z' || s[i] == 'z')) return i + 1 == s.size();
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        // The offset must end the text: "+03:00" is exactly six characters from `i`.
        return i + 6 == s.size() && digits(s, i + 1, 2) && s[i + 3] == ':' && digits(s, i + 4, 2) &&
               number(s, i + 1, 2) <= 23 && number(s, i + 4, 2) <= 59;
    }
    return false;
}

ReleaseManifest parseReleaseManifest(std::string_view body) {
    nlohmann::json json;
    try {
        json = nlohmann::json::parse(body);
    } catch (const nlohmann::json::parse_error& e) {
        throw UpdateError(std::string(kPrefix) + e.what());
    }
    if (!json.is_object()) throw UpdateError(std::string(kPrefix) + "expected an object");
    ReleaseManifest m;
    m.raw = json;
    auto version = optionalText(json, "version");
    if (!version) throw UpdateError(std::string(kPrefix) + "missing field `version`");
    // Errors quote the feed's own text, while versionText keeps the stripped form: "v1.3.0"
    // becomes "1.3.0", which is what the signed version is later compared with.
    std::string_view text = *version;
    while (text.starts_with('v')) text.remove_prefix(1);
    auto parsed = SemVer::parse(text);
    if (!parsed)
        throw UpdateError(std::string(kPrefix) + "`version` \"" + *version + "\" is not a semantic version");
    m.version = *parsed;
    m.versionText = std::string(text);
    m.notes = optionalText(json, "notes");
    m.pubDate = optionalText(json, "pub_date");
    if (m.pubDate && !isRfc3339(*m.pubDate))
        throw UpdateError(std::string(kPrefix) + "`pub_date` \"" + *m.pubDate +
                          "\" is not an RFC 3339 date-time");
    // A null `platforms` counts as absent and leads to the top-level pair; an empty object counts
    // as present, so that pair is then ignored.
    if (auto it = json.find("platforms"); it != json.end() && !it->is_null()) {
        if (!it->is_object()) throw UpdateError(std::string(kPrefix) + "`platforms` must be an object");
        m.platforms.emplace();
        // Entries for other systems are checked too, so one malformed entry refuses the whole
        // manifest.
        for (auto& [key, entry] : it->items()) {
            if (!entry.is_object())
                throw UpdateError(std::string(kPrefix) + "platform `" + key + "` must be an object");
            auto url = optionalText(entry, "url");
            auto signature = optionalText(entry, "signature");
            if (!url) throw UpdateError(std::string(kPrefix) + "platform `" + key + "`: missing field `url`");
            if (!signature)
                throw UpdateError(std::string(kPrefix) + "platform `" + key + "`: missing field `signature`");
            (*m.platforms)[key] = PlatformEntry{*url, *signature, key};
        }
    } else {
        m.url = optionalText(json, "url");
        m.signature = optionalText(json, "signature");
    }
    return m;
}

PlatformEntry chooseArchive(const ReleaseManifest& manifest, const std::vector<std::string>& targets) {
    if (manifest.platforms) {
        // The order of `targets` is the order of preference.
        for (const std::string& target : targets) {
            auto it = manifest.platforms->find(target);
            if (it != manifest.platforms->end()) return it->second;
        }
        if (targets.size() == 1)
            throw UpdateError("the platform `" + targets.front() +
                              "` was not found in the response `platforms` object");
        std::string list;
        for (const std::string& target : targets) list += (list.empty() ? "`" : ", `") + target + "`";
        throw UpdateError("None of the fallback platforms [" + list +
                          "] were found in the response `platforms` object");
    }
    if (!manifest.url) throw UpdateError("the `url` field was not set on the updater response");
    if (!manifest.signature) throw UpdateError("the `signature` field was not set on the updater response");
    return PlatformEntry{*manifest.url, *manifest.signature,
                         targets.empty() ? std::string() : targets.back()};
}

}  // namespace velmo
