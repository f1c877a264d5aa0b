/*
 * Fills in the two signatory rows printed on journal sheets. It starts from built-in roles with
 * blank names and overlays what the installed reader returns, if one is set. The reader sits in a
 * process-wide slot guarded by a mutex.
 */
#include "journals/signatories.h"

#include <mutex>

namespace velmo::journals {

namespace {

std::mutex& reader_mutex() {
    static std::mutex mutex;
    return mutex;
}

SignatoryReader& reader_slot() {
    static SignatoryReader reader;
    return reader;
}

}  // namespace

void set_signatory_reader(SignatoryReader reader) {
    const std::lock_guard lock(reader_mutex());
    reader_slot() = std::move(reader);
}

std::vector<Signatory> signatories(store::Database& db, const std::string& company_id) {
    std::vector<Signatory> out{{"Ответственный за организацию эксплуатации", "", ""},
                               {"Ответственный за ТО и ремонт", "", ""}};
    SignatoryReader reader;
    {
        const std::lock_guard lock(reader_mutex());
        // Copied out so the reader, which is handed the database, runs without the mutex held.
        reader = reader_slot();
    }
    if (!reader) return out;
    const auto known = reader(db, company_id);
    // The result always has two rows: with one known signatory the second keeps its defaults, and
    // a third is ignored.
    for (std::size_t i = 0; i < known.size() && i < out.size(); ++i) {
        out[i].full_name = known[i].full_name;
        out[i].position = known[i].position;
        if (!known[i].role.empty()) out[i].role = known[i].role;
    }
    return out;
}

}  // namespace velmo::journals
