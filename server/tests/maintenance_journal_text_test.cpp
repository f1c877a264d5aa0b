// What the printed maintenance journal makes of record texts: one-line labels, file names, work labels
// and the note under a struck row.
#include <gtest/gtest.h>

#include "maintenance_records/journal_text.h"

using namespace velmo::maintenance_records;

// The cleaning comes before the cut: ends are trimmed and a run of blanks or control characters
// becomes one space, while the limit counts characters of the result, so a cut never splits a
// multibyte letter.
TEST(RecordsJournalText, LabelsAreOneLineAndCutAtWholeCharacters) {
    struct Case {
        std::string in;
        std::size_t limit;
        std::string out;
    };
    // In the second row newline and tab are one run and give one space, and 0x7f gives another.
    // Its literal is in two pieces because "\x7fc" would be read as one longer hex escape.
    for (const auto& c : std::vector<Case>{
             {"  12/3  ", 40, "12/3"},
             {"a\n\tb\x7f" "c", 40, "a b c"},
             {"ab cd", 4, "ab c"},  // spaces count
             {"Журнал", 3, "Жур"},  // characters, not bytes
             {"<b>7</b>", 40, "<b>7</b>"},  // printed as typed, never as markup
         }) {
        EXPECT_EQ(plain_line(c.in, c.limit), c.out) << c.in;
    }
}

// A run gives one hyphen however long it is: the nine characters between a and b shrink to a
// single one. Spaces and letters outside ASCII stay.
TEST(RecordsJournalText, FileNamesLoseEveryUnsafeRun) {
    EXPECT_EQ(file_safe("12/3"), "12-3");
    EXPECT_EQ(file_safe("a\\/:*?\"<>|b"), "a-b");
    EXPECT_EQ(file_safe("a\nb"), "a-b");
    EXPECT_EQ(file_safe("№ 5"), "№ 5");
}

TEST(RecordsJournalText, WorkTypesPrintWithTheirLabelsAndGroups) {
    struct Case {
        std::string type, label, group;
    };
    // The group does not follow the first word: "Аварийный ремонт" is a repair, "Аварийный выезд"
    // is other. An empty type still prints a dash.
    for (const auto& c : std::vector<Case>{
             {"Maintenance-1", "ТО-1", "maintenance"},
             {"Maintenance-12", "ТО-12", "maintenance"},
             {"ТО-6", "ТО-6", "maintenance"},
             {"ПТО", "ПТО", "maintenance"},
             {"Emergency repair", "Аварийный ремонт", "repair"},
             {"Ремонт", "Ремонт", "repair"},
             {"ТР", "ТР", "other"},
             {"Аварийный выезд", "Аварийный выезд", "other"},
             {"", "—", "other"},
         }) {
        EXPECT_EQ(work_label(c.type), c.label) << c.type;
        EXPECT_EQ(work_group(c.type), c.group) << c.type;
    }
}

TEST(RecordsJournalText, AStruckRowSaysWhenWhoAndWhy) {
    JournalLine line;
    line.number = 3;
    line.paper_number = "27";
    line.date = "2026-02-05";
    line.lift = "Подъезд 1";
    line.registration = "78342";
    line.work_type = "Maintenance-1";
    line.description = "ТО-1 по годовому циклу ТО";
    line.performer = "Сергей Петров";
    line.signed_on = "2026-02-05";
    const auto plain = journal_row(line);
    EXPECT_FALSE(plain.voided);
    EXPECT_EQ(plain.cells[0], "3\n(по книге № 27)");
    EXPECT_EQ(plain.cells[1], "05.02.2026");
    EXPECT_EQ(plain.cells[3], "Подъезд 1, рег. № 78342");
    EXPECT_EQ(plain.cells[4], "ТО-1");
    EXPECT_EQ(plain.cells[5], "ТО-1 по годовому циклу ТО");  // no report: the description
    EXPECT_EQ(plain.cells[7], "Подписано 05.02.2026");

    // Once a report is there, cell 5 switches to it from the description.
    line.report = "Смазаны направляющие";
    line.deleted = true;
    line.deleted_on = "2026-03-01";
    line.deleted_by = "Анна";
    line.delete_reason = "Не тот лифт";
    auto deleted = journal_row(line);
    EXPECT_EQ(deleted.cells[5], "Смазаны направляющие");
    EXPECT_TRUE(deleted.voided);
    EXPECT_EQ(deleted.void_note, "Удалена 01.03.2026, Анна. Причина: Не тот лифт");

    // The deletion fields stay filled, so the note has to be chosen by the flag and not by which
    // fields hold text.
    line.deleted = false;
    line.voided = true;
    line.voided_on = "2026-02-06";
    line.voided_by = "Марина Ковалева";
    line.void_reason = "Дубль записи";
    EXPECT_EQ(journal_row(line).void_note, "Аннулирована 06.02.2026, Марина Ковалева. Причина: Дубль записи");
}
