/*
 * Turns stored maintenance data into the texts of the printed journal. The helpers clean free text
 * for one line, for several lines or for a file name, rewrite dates, and map stored work types to
 * printed labels and to the groups used for filtering. journal_row combines them into the cells of
 * one row plus a note on voiding or deletion. The functions keep no state, so their result depends
 * on the arguments.
 */
#include "maintenance_records/journal_text.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace velmo::maintenance_records {

namespace {

// UTF-8 bytes after the first one of a character have the form 10xxxxxx. "Т" is D0 A2: D0 starts
// the character and A2 continues it.
bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The lambda takes unsigned char because std::tolower is undefined for negative values, which
// bytes of Cyrillic text can be where char is signed.
std::string lower_ascii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Texts from records keep their line breaks; other control characters would only garble the print.
std::string plain_text(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        out += (u < 0x20 && c != '\n') || u == 0x7F ? ' ' : c;
    }
    return out;
}

}  // namespace

// Joins a text into one line: runs of spaces and control characters become one space and the ends
// are trimmed, so "  A\n\nB " gives "A B". The limit counts characters, not bytes, and is tested
// at the first byte of a character, so a cut does not split a Cyrillic letter.
std::string plain_line(const std::string& text, std::size_t limit) {
    std::string out;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F || c == ' ') {
            if (out.empty() || out.back() == ' ') continue;
            if (characters == limit) break;
            ++characters;
            out += ' ';
            continue;
        }
        if (!continuation(c)) {
            if (characters == limit) break;
            ++characters;
        }
        out += text[i];
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// A run of unsuitable characters becomes a single hyphen: "12/:3" gives "12-3".
std::string file_safe(const std::string& text) {
    static constexpr std::string_view kUnsafe = "\\/:*?\"<>|";
    std::string out;
    bool run = false;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || kUnsafe.find(c) != std::string_view::npos) {
            if (!run) out += '-';
            run = true;
        } else {
            out += c;
            run = false;
        }
    }
    return out;
}

// "2024-03-15" gives "15.03.2024". Shorter texts come back unchanged, so an empty date stays
// empty, and anything after the tenth byte is dropped.
std::string russian_date(const std::string& date) {
    if (date.size() < 10) return date;
    return date.substr(8, 2) + "." + date.substr(5, 2) + "." + date.substr(0, 4);
}

// Stored types come in several spellings that share one printed label. An unlisted type is printed
// as it is, so a hand-written one still shows.
std::string work_label(const std::string& type) {
    if (type.empty()) return "—";
    if (type == "ТО" || type == "to" || type == "maintenance") return "ТО";
    if (type == "Maintenance-1" || type == "ТО-1") return "ТО-1";
    if (type == "Maintenance-12" || type == "ТО-12") return "ТО-12";
    if (type == "Scheduled repair") return "Плановый ремонт";
    if (type == "Emergency repair") return "Аварийный ремонт";
    if (type == "repair") return "Ремонт";
    if (type == "other") return "Прочее";
    return type;
}

// Repair is tested first, so a type that starts with "Maintenance" but contains "repair" counts as
// repair. "ПТО" is listed by itself because it does not start with "ТО". Whatever matches neither
// group falls into "other".
std::string work_group(const std::string& type) {
    if (type == "Ремонт" || lower_ascii(type).find("repair") != std::string::npos) return "repair";
    if (type == "to" || type == "maintenance" || type == "ПТО" || starts_with(type, "ТО") ||
        starts_with(type, "Maintenance"))
        return "maintenance";
    return "other";
}

journals::Row journal_row(const JournalLine& line) {
    journals::Row row;
    std::string first = std::to_string(line.number);
    if (!line.paper_number.empty()) first += "\n(по книге № " + plain_line(line.paper_number, 40) + ")";
    std::string lift = plain_line(line.lift, 300);
    if (!line.registration.empty()) lift += ", рег. № " + plain_line(line.registration, 100);
    // The report wins over the description; with both empty the cell shows a dash.
    const auto& done = !line.report.empty() ? line.report : line.description;
    // The order of the cells has to match the columns that the export takes from journals::columns
    // for this kind of journal.
    row.cells = {first,
                 russian_date(line.date),
                 plain_text(line.address),
                 lift,
                 plain_text(work_label(line.work_type)),
                 done.empty() ? std::string("—") : plain_text(done),
                 plain_text(line.performer),
                 line.signed_on.empty() ? std::string() : "Подписано " + russian_date(line.signed_on)};
    std::string note;
    const auto reason = [](const std::string& text) {
        return text.empty() ? std::string() : ". Причина: " + plain_line(text, 500);
    };
    if (line.voided) {
        note = "Аннулирована " + russian_date(line.voided_on) + ", " + plain_line(line.voided_by, 300) +
               reason(line.void_reason);
    }
    if (line.deleted) {
        // For a row that was voided and then deleted, the two notes are joined in that order into
        // one text.
        if (!note.empty()) note += ". ";
        note += "Удалена " + russian_date(line.deleted_on);
        if (!line.deleted_by.empty()) note += ", " + plain_line(line.deleted_by, 300);
        note += reason(line.delete_reason);
    }
    // A deleted row shares the flag with a voided one; the note tells them apart.
    row.voided = line.voided || line.deleted;
    row.void_note = note;
    return row;
}

}  // namespace velmo::maintenance_records
