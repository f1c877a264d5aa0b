/*
 * Finds new lifts whose numbers are already taken. Stored and sent numbers pass through the same
 * key function, so they compare in one normal form, while the answer shows the number as it was
 * sent. Stored keys map to an object title and keys from the request collect in a set; each new
 * lift is looked up in both.
 */
#include "objects/duplicates.h"

#include <map>
#include <set>

namespace velmo::objects {

std::string duplicate_number_key(std::string_view number) {
    std::string key;
    key.reserve(number.size());
    for (std::size_t i = 0; i < number.size(); ++i) {
        // Unsigned is needed: where char is signed, a byte such as 0xD0 would be negative and
        // match none of the tests below.
        const auto c = static_cast<unsigned char>(number[i]);
        // Zero at the end of the text, so a cut-off two-byte letter matches no pair and is copied
        // as it is.
        const auto next = i + 1 < number.size() ? static_cast<unsigned char>(number[i + 1]) : 0;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') continue;
        if (c == 0xC2 && next == 0xA0) {  // no-break space
            ++i;
            continue;
        }
        if (c >= 'A' && c <= 'Z') {
            key += static_cast<char>(c + ('a' - 'A'));
        } else if (c == 0xD0 && next >= 0x90 && next <= 0x9F) {  // А–П
            // The lead byte stays the same: А is D0 90 and а is D0 B0, which is 0x20 more.
            key += static_cast<char>(0xD0);
            key += static_cast<char>(next + 0x20);
            ++i;
        } else if (c == 0xD0 && next >= 0xA0 && next <= 0xAF) {  // Р–Я
            // Here the lower case moves to the next lead byte: Р is D0 A0 and р is D1 80.
            key += static_cast<char>(0xD1);
            key += static_cast<char>(next - 0x20);
            ++i;
        } else if (c == 0xD0 && next == 0x81) {  // Ё
            key += "\xD1\x91";
            ++i;
        } else {
            // Other multi-byte characters pass through here byte by byte, unchanged.
            key += static_cast<char>(c);
        }
    }
    return key;
}

nlohmann::json find_duplicates(store::Database& db, const std::string& company_id,
                               const std::vector<NewLiftNumbers>& lifts) {
    // Every number of a lift in service, with the title of its object; the first lift found wins.
    std::map<std::string, std::string> existing;
    for (const auto& row : db.query(
             "SELECT l.factory_number, l.registration_number, o.title, o.address FROM lifts l "
             "JOIN objects o ON o.id = l.object_id WHERE l.company_id = ? AND l.decommissioned_at IS NULL "
             "ORDER BY o.position, l.position, l.id",
             {company_id})) {
        std::string title = row.text(2);
        if (title.empty()) title = row.text(3);
        if (title.empty()) title = "Без названия";
        // Both columns share one map, so a new factory number also matches a stored registration
        // number.
        for (const std::size_t column : {std::size_t{0}, std::size_t{1}}) {
            const std::string key = duplicate_number_key(row.text(column));
            if (!key.empty()) existing.emplace(key, title);
        }
    }

    nlohmann::json duplicates = nlohmann::json::array();
    std::set<std::string> earlier;  // numbers of the lifts before in this request
    for (std::size_t index = 0; index < lifts.size(); ++index) {
        std::vector<std::pair<std::string, std::string>> numbers;  // key, number as sent
        for (const auto& number : {lifts[index].factory, lifts[index].registration}) {
            if (!number) continue;
            const std::string key = duplicate_number_key(*number);
            // A lift with the same number in both fields is checked once for it.
            if (key.empty() || (!numbers.empty() && numbers.front().first == key)) continue;
            numbers.emplace_back(key, *number);
        }
        for (const auto& [key, number] : numbers) {
            if (const auto found = existing.find(key); found != existing.end()) {
                duplicates.push_back({{"index", index}, {"number", number}, {"existingObjectTitle", found->second}});
                // Leaves after the first hit, so a lift gets one entry even when both its numbers
                // are taken; the factory number is tried first.
                break;
            }
            if (earlier.count(key) != 0) {
                duplicates.push_back({{"index", index}, {"number", number}});
                break;
            }
        }
        // Added only after the checks, so a lift does not match itself, and also after a hit. For
        // "A 1", "a1" and "A1" in one request, indexes 1 and 2 are reported.
        for (const auto& entry : numbers) earlier.insert(entry.first);
    }
    return duplicates;
}

}  // namespace velmo::objects
