#pragma once

#include <cstddef>
#include <string>

#include "journals/document.h"

namespace velmo::maintenance_records {

// One line of text: control characters become spaces, runs of spaces one, at most `limit` characters
// (whole UTF-8 characters).
std::string plain_line(const std::string& text, std::size_t limit);
// For a file name: every run of \ / : * ? " < > | and control characters becomes "-".
std::string file_safe(const std::string& text);
// "2026-03-05" -> "05.03.2026".
std::string russian_date(const std::string& date);

// The label a work type is printed with ("Maintenance-1" -> "ТО-1", "Emergency repair" -> "Аварийный ремонт").
std::string work_label(const std::string& work_type);
// "maintenance" (ТО kinds, ПТО), "repair" (repair types) or "other".
std::string work_group(const std::string& work_type);

// What the journal prints of one record.
struct JournalLine {
    std::size_t number = 0;
    std::string paper_number;
    std::string date, address, lift, registration, work_type, report, description, performer, signed_on;
    bool voided = false;
    std::string voided_on, voided_by, void_reason;
    bool deleted = false;
    std::string deleted_on, deleted_by, delete_reason;
};
journals::Row journal_row(const JournalLine& line);

}  // namespace velmo::maintenance_records
