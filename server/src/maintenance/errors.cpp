/*
 * Builds the API errors with which the plan refuses a request. A reason code selects a fixed row
 * of status, code and texts, while a bad field gets a 400 whose text is put together from the
 * field and the reason. In both, the Russian message stands apart from the English phrase, which
 * goes into the details under "error".
 */
#include "maintenance/errors.h"

namespace velmo::maintenance {

http::ApiError reason_error(ReasonCode code) {
    struct Entry {
        int status;
        const char* code;
        const char* reason;
        const char* message;
    };
    // The rows must stay in the order of ReasonCode, one for each value, because the enum value is
    // used as the index: NoOccurrence is 4 and picks the fifth row, a 422. A code added in the
    // middle of the enum needs its row at the same place.
    static const Entry entries[] = {
        {422, "maintenance/outside_month", "date must be inside the month", "Только внутри месяца"},
        {422, "maintenance/before_today", "date must be not before today",
         "Перенос только вперед — не раньше сегодня."},
        {403, "maintenance/own_visit_only", "own visit only", "Только свой выезд"},
        {403, "maintenance/date_only", "plan.own moves the date only",
         "Своим правом можно перенести только дату"},
        {422, "maintenance/no_occurrence", "no occurrence in this period",
         "В этом месяце работ по плану нет"},
        {400, "maintenance/one_object", "assets must belong to one object",
         "Лифты должны быть из одного дома"},
        {400, "maintenance/object_mismatch", "assets must belong to the object",
         "Лифты должны относиться к этому дому"},
        {400, "maintenance/unknown_mechanic", "unknown mechanic", "Механик не найден"},
        {404, "maintenance/unknown_asset", "unknown asset", "Лифт не найден"},
        {404, "maintenance/unknown_object", "unknown object", "Дом не найден"},
        {400, "maintenance/empty_selector", "selector is empty", "Не выбрано, к чему применять график"},
        {422, "maintenance/nothing_to_preview", "nothing to preview: no lifts in service in the scope",
         "Правило ничего не меняет"},
    };
    const auto& entry = entries[static_cast<int>(code)];
    return {entry.status, entry.code, entry.message, {{"error", entry.reason}}};
}

// For field "produces" and reason "must be maintenance or inspection" the phrase reads "invalid
// produces: must be maintenance or inspection".
http::ApiError invalid(const std::string& field, const std::string& reason) {
    return {400,
            "request/invalid_field",
            "Проверьте введенные данные",
            {{"field", field}, {"error", "invalid " + field + ": " + reason}}};
}

}  // namespace velmo::maintenance
