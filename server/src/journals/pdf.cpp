// The only place that talks to cairo and pango: every statutory journal is drawn here.
#include <cairo-pdf.h>
#include <pango/pangocairo.h>

#include <memory>
#include <numeric>
#include <optional>
#include <stdexcept>

#include "journals/document.h"

namespace velmo::journals {

namespace {

// 297 mm is 297 × 72 / 25.4 = 841.89 points, and 210 mm is 595.28.
constexpr double kPageWidth = 841.89;  // A4 landscape, points
constexpr double kPageHeight = 595.28;
constexpr double kMargin = 36;
constexpr double kPad = 3;
// Strip kept free above the bottom margin for the sheet number.
constexpr double kFooter = 20;
constexpr double kPointsPerMm = 72.0 / 25.4;
// A font with Cyrillic that bootstrap installs; fontconfig falls back to another that covers the text.
constexpr const char* kFace = "DejaVu Sans";

// Cairo's write callback; the closure is the output string given to Painter. It can run many
// times, and appending by length keeps zero bytes of the binary data.
cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

struct LayoutDeleter {
    void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
using Layout = std::unique_ptr<PangoLayout, LayoutDeleter>;

// Owns the cairo surface and context and streams the PDF into the caller's string, which must
// outlive the painter. Coordinates are points from the top left corner.
class Painter {
  public:
    explicit Painter(std::string& out)
        : surface_(cairo_pdf_surface_create_for_stream(append, &out, kPageWidth, kPageHeight)),
          cr_(cairo_create(surface_)) {}
    // Destroying an unfinished surface finishes it, which may still call append, so the output
    // string must be alive here.
    ~Painter() {
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
    }
    // A copy would destroy the same cairo handles twice.
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    // Plain text (never markup), wrapped to `width` points.
    Layout layout(const std::string& text, double size, bool bold, double width, bool struck = false) {
        Layout layout(pango_cairo_create_layout(cr_));
        PangoFontDescription* font = pango_font_description_new();
        pango_font_description_set_family(font, kFace);
        // An absolute size is in device units, so 8 means 8 points here whatever the font
        // resolution.
        pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
        pango_font_description_set_weight(font, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_layout_set_font_description(layout.get(), font);
        pango_font_description_free(font);
        pango_layout_set_width(layout.get(), static_cast<int>(width * PANGO_SCALE));
        // Breaks between words, and inside a word only when it is too long for the line, so long
        // text stays within a narrow column.
        pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
        pango_layout_set_text(layout.get(), text.c_str(), static_cast<int>(text.size()));
        if (struck) {
            PangoAttrList* attrs = pango_attr_list_new();
            // The attribute covers the whole text by default. The list takes ownership of it, and
            // the layout keeps its own reference to the list, so only the list is released here.
            pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
            pango_layout_set_attributes(layout.get(), attrs);
            pango_attr_list_unref(attrs);
        }
        return layout;
    }

    // Pango measures in 1/1024 of a point: 10240 becomes 10. The height includes wrapped lines,
    // which is what row heights are built from.
    static double height(const Layout& layout) {
        int w = 0, h = 0;
        pango_layout_get_size(layout.get(), &w, &h);
        return static_cast<double>(h) / PANGO_SCALE;
    }

    void draw(const Layout& layout, double x, double y, double grey = 0) {
        cairo_set_source_rgb(cr_, grey, grey, grey);
        cairo_move_to(cr_, x, y);
        pango_cairo_show_layout(cr_, layout.get());
    }

    // Text at (x, y); returns its height.
    double text(const std::string& text, double x, double y, double size, bool bold, double width,
                double grey = 0) {
        const auto l = layout(text, size, bold, width);
        draw(l, x, y, grey);
        return height(l);
    }

    void rect(double x, double y, double w, double h) {
        cairo_set_source_rgb(cr_, 0, 0, 0);
        cairo_set_line_width(cr_, 0.5);
        cairo_rectangle(cr_, x, y, w, h);
        cairo_stroke(cr_);
    }

    void line(double x1, double y1, double x2, double y2) {
        cairo_set_source_rgb(cr_, 0, 0, 0);
        cairo_set_line_width(cr_, 0.5);
        cairo_move_to(cr_, x1, y1);
        cairo_line_to(cr_, x2, y2);
        cairo_stroke(cr_);
    }

    // Paints over what is already there, so it must come before the border and text of the same
    // area.
    void shade(double x, double y, double w, double h) {
        cairo_set_source_rgb(cr_, 0.92, 0.92, 0.92);
        cairo_rectangle(cr_, x, y, w, h);
        cairo_fill(cr_);
    }

    void next_page() { cairo_show_page(cr_); }

    // Writes out the remaining PDF data, so nothing can be drawn afterwards. Surface errors stick,
    // so one check here also reports an earlier write failure.
    void finish() {
        cairo_surface_finish(surface_);
        if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS)
            throw std::runtime_error("the journal could not be rendered");
    }

  private:
    // Declared before the context because members are initialized in this order and the context is
    // created from the surface.
    cairo_surface_t* surface_;
    cairo_t* cr_;
};

// Lays the document out from top to bottom. y_ is the next free position on the current page, and
// page_ counts finished table pages. Both references must outlive the writer.
class JournalWriter {
  public:
    JournalWriter(const Document& document, Painter& painter) : doc_(document), p_(painter) {
        const double available = kPageWidth - 2 * kMargin;
        double total = 0;
        for (const auto& column : doc_.columns) total += column.width_mm * kPointsPerMm;
        // Stretches or shrinks the columns to fill the width between margins. Two columns of 20 mm
        // take 113.39 points, so the scale is about 6.79 and each becomes 384.9 wide. A zero total
        // keeps scale 1 and avoids the division.
        const double scale = total > 0 ? available / total : 1;
        for (const auto& column : doc_.columns) widths_.push_back(column.width_mm * kPointsPerMm * scale);
    }

    // The certification sheet quotes the number of table pages, so the last of them must be ended
    // first. An empty journal still gets one page, with a notice under the header.
    void write() {
        start_page(true);
        if (doc_.rows.empty()) {
            y_ += p_.text("Записей за период нет.", kMargin, y_ + kPad, 9, false, kPageWidth - 2 * kMargin);
        }
        for (std::size_t i = 0; i < doc_.rows.size(); ++i) row(doc_.rows[i], i);
        end_page();
        certification();
        p_.finish();
    }

  private:
    // Lowest y a row may reach: 595.28 - 36 - 20 = 539.28.
    double bottom() const { return kPageHeight - kMargin - kFooter; }

    // Resets the cursor, then draws the preview mark and the table header. Title and heading lines
    // appear on the first page only.
    void start_page(bool first) {
        y_ = kMargin;
        const double width = kPageWidth - 2 * kMargin;
        if (doc_.preview) {
            y_ += p_.text("Предварительный просмотр — документ не выдан", kMargin, y_, 8, true, width, 0.45);
        }
        if (first) {
            y_ += p_.text(doc_.title, kMargin, y_, 14, true, width) + 4;
            for (const auto& line : doc_.heading) y_ += p_.text(line, kMargin, y_, 9, false, width) + 1;
            y_ += 8;
        }
        header();
    }

    // Two passes: the first lays out the titles and finds the tallest, the second draws cells of
    // that common height.
    void header() {
        std::vector<Layout> cells;
        double h = 0;
        for (std::size_t c = 0; c < widths_.size(); ++c) {
            cells.push_back(p_.layout(doc_.columns[c].title, 8, true, widths_[c] - 2 * kPad));
            h = std::max(h, Painter::height(cells.back()));
        }
        h += 2 * kPad;
        double x = kMargin;
        for (std::size_t c = 0; c < widths_.size(); ++c) {
            p_.shade(x, y_, widths_[c], h);
            p_.rect(x, y_, widths_[c], h);
            p_.draw(cells[c], x + kPad, y_ + kPad);
            x += widths_[c];
        }
        y_ += h;
    }

    // Counts the page before printing its number, so numbering starts at 1. The number sits 10
    // points below the limit for rows.
    void end_page() {
        ++page_;
        p_.text("Лист " + std::to_string(page_), kMargin, kPageHeight - kMargin - 10, 8, false,
                kPageWidth - 2 * kMargin, 0.3);
        p_.next_page();
    }

    void row(const Row& row, std::size_t index) {
        std::vector<Layout> cells;
        double h = 0;
        for (std::size_t c = 0; c < widths_.size(); ++c) {
            // Missing cells print blank, and cells beyond the last column are ignored.
            const std::string text = c < row.cells.size() ? row.cells[c] : std::string();
            cells.push_back(p_.layout(text, 8, false, widths_[c] - 2 * kPad, row.voided));
            h = std::max(h, Painter::height(cells.back()));
        }
        h += 2 * kPad;
        const double total = std::accumulate(widths_.begin(), widths_.end(), 0.0);
        std::optional<Layout> note;
        double note_h = 0;
        // The note is measured before the page check so that a voided row and its note stay on the
        // same page.
        if (row.voided && !row.void_note.empty()) {
            note = p_.layout(row.void_note, 8, true, total - 2 * kPad);
            note_h = Painter::height(*note) + 2 * kPad;
        }
        // A row is never split. At y_ = 500, a 30 point row with a 15 point note would end at 545,
        // past 539.28, and moves to a new page. The first row is exempt, otherwise a very tall one
        // would leave a page with nothing but headings.
        if (y_ + h + note_h > bottom() && index > 0) {
            end_page();
            start_page(false);
        }
        double x = kMargin;
        for (std::size_t c = 0; c < widths_.size(); ++c) {
            // Cell borders run down through the note area; the shading drawn next covers them
            // there.
            p_.rect(x, y_, widths_[c], h + note_h);
            p_.draw(cells[c], x + kPad, y_ + kPad, row.voided ? 0.35 : 0);
            x += widths_[c];
        }
        if (note) {
            // The note spans the row under its struck cells.
            const double top = y_ + h;
            p_.shade(kMargin, top, total, note_h);
            p_.rect(kMargin, top, total, note_h);
            p_.draw(*note, kMargin + kPad, top + kPad);
        }
        y_ += h + note_h;
    }

    // Goes on a page of its own after the table. The record count includes voided rows.
    void certification() {
        y_ = kMargin;
        const double width = kPageWidth - 2 * kMargin;
        if (doc_.preview) y_ += p_.text("Предварительный просмотр — документ не выдан", kMargin, y_, 8, true, width, 0.45);
        y_ += p_.text("Лист заверения", kMargin, y_, 14, true, width) + 6;
        y_ += p_.text(doc_.title, kMargin, y_, 10, false, width) + 4;
        y_ += p_.text("В документе записей: " + std::to_string(doc_.rows.size()) + ", листов с записями: " +
                          std::to_string(page_) + ".",
                      kMargin, y_, 10, false, width) +
              18;
        for (const auto& who : doc_.signatories) {
            y_ += p_.text(who.role, kMargin, y_, 10, true, width) + 6;
            const std::string name = who.full_name.empty() ? "" : who.full_name;
            const std::string position = who.position.empty() ? "" : who.position;
            // Three equal columns of 256.63 points for position, name and signature; the lines
            // stop 10 points short to leave a gap. An empty name or position leaves its line blank
            // for handwriting.
            const double column = width / 3;
            p_.text(position, kMargin, y_, 10, false, column - 10);
            p_.text(name, kMargin + column, y_, 10, false, column - 10);
            y_ += 14;
            p_.line(kMargin, y_, kMargin + column - 10, y_);
            p_.line(kMargin + column, y_, kMargin + 2 * column - 10, y_);
            p_.line(kMargin + 2 * column, y_, kMargin + 3 * column - 10, y_);
            y_ += 2;
            p_.text("должность", kMargin, y_, 7, false, column - 10, 0.4);
            p_.text("Ф.И.О.", kMargin + column, y_, 7, false, column - 10, 0.4);
            p_.text("подпись, дата", kMargin + 2 * column, y_, 7, false, column - 10, 0.4);
            y_ += 28;
        }
        // Calls next_page directly instead of end_page, so this sheet gets no number.
        p_.next_page();
    }

    const Document& doc_;
    Painter& p_;
    std::vector<double> widths_;
    double y_ = kMargin;
    int page_ = 0;
};

}  // namespace

std::string render_pdf(const Document& document) {
    std::string out;
    {
        // The inner scope destroys the painter, which holds the address of out, before the string
        // is returned. If rendering throws, the caller gets no partial PDF.
        Painter painter(out);
        JournalWriter(document, painter).write();
    }
    return out;
}

}  // namespace velmo::journals
