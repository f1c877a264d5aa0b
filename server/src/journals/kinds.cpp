/*
 * Maps a journal kind to its fixed column set, title and PDF file name. The columns go into a
 * Document, whose row cells must follow the same order.
 */
#include "journals/kinds.h"

namespace velmo::journals {

// Widths are proportions, since the renderer stretches them to the page. The Keys set adds up to
// 250 mm and the others to 270, so a 50 mm Keys column prints about 54 mm wide.
std::vector<Column> columns(Kind kind) {
    switch (kind) {
        case Kind::Inspections:
            return {{"№ п/п", 12},          {"Дата осмотра", 22},          {"Адрес объекта", 48},
                    {"Лифт, рег. №", 34},    {"Результаты осмотра", 60},    {"Отметка об устранении", 40},
                    {"Осмотр провел", 32},   {"Подпись", 22}};
        case Kind::Maintenance:
            return {{"№ п/п", 12},       {"Дата", 22},         {"Адрес объекта", 48}, {"Лифт, рег. №", 34},
                    {"Вид работ", 30},   {"Выполненные работы", 70}, {"Исполнитель", 32}, {"Подпись", 22}};
        case Kind::LiftTickets:
        case Kind::CommTickets:
            return {{"№ п/п", 12},           {"Дата и время заявки", 28}, {"Адрес объекта", 44},
                    {"Лифт", 28},            {"Неисправность", 56},       {"Принятые меры", 48},
                    {"Время устранения", 24}, {"Исполнитель", 30}};
        case Kind::Keys:
            return {{"№ п/п", 12},     {"Дата выдачи", 24},    {"Помещение", 50},  {"Комплект ключей", 36},
                    {"Кому выдан", 40}, {"Дата возврата", 24}, {"Выдал", 40},       {"Подпись", 24}};
    }
    // Reached only by a value outside the enumerators. Without a default case, compilers can warn
    // when a new kind is not handled.
    return {};
}

std::string title(Kind kind) {
    switch (kind) {
        case Kind::Inspections: return "Журнал периодического осмотра лифта";
        case Kind::Maintenance: return "Журнал технического обслуживания лифта";
        case Kind::LiftTickets: return "Журнал регистрации неисправностей лифтов";
        case Kind::CommTickets: return "Журнал регистрации неисправностей связи и СДК";
        case Kind::Keys: return "Журнал учета выдачи ключей";
    }
    return {};
}

// The name contains spaces and Cyrillic letters.
std::string file_name(Kind kind) { return title(kind) + ".pdf"; }

}  // namespace velmo::journals
