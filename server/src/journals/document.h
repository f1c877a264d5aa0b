#pragma once

#include <string>
#include <vector>

namespace velmo::journals {

// A printed statutory journal as data: the renderer knows nothing of the journal it prints.
struct Column {
    std::string title;
    double width_mm = 20;
};

struct Row {
    std::vector<std::string> cells;  // one per column, plain text
    bool voided = false;
    // Printed beside a voided row, not struck through: why and by whom it was voided.
    std::string void_note;
};

// Who certifies the journal; an empty name prints a blank line to fill in by hand.
struct Signatory {
    std::string role;  // e.g. "Ответственный за организацию эксплуатации"
    std::string full_name;
    std::string position;
};

struct Document {
    std::string title;                 // the journal's name
    std::vector<std::string> heading;  // lines under the title: company, period, number, object
    std::vector<Column> columns;
    std::vector<Row> rows;
    std::vector<Signatory> signatories;
    // Rendered for viewing only: marked as such on every page, it is not an issued document.
    bool preview = false;
};

// The document as PDF bytes (A4 landscape): title page heading, the table with its header repeated on
// every page, voided rows struck through with their note, then the certification sheet.
std::string render_pdf(const Document& document);

}  // namespace velmo::journals
