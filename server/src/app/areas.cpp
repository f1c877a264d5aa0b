#include "accounts/area.h"
#include "app/area.h"
#include "cabinet/area.h"
#include "call_recordings/area.h"
#include "files/area.h"
#include "inspections/area.h"
#include "maintenance/area.h"
#include "maintenance_records/area.h"
#include "notifications/area.h"
#include "objects/area.h"
#include "org/area.h"
#include "registration/area.h"
#include "shifts/area.h"
#include "signatures/area.h"
#include "signin/area.h"
#include "team/area.h"
#include "testing/area.h"
#include "tickets/area.h"
#include "trips/area.h"
#include "updates/area.h"
#include "warehouse/area.h"
#include "workcal/area.h"

namespace velmo::app {

// The one list of areas. Seeds run top to bottom (a step may use what the steps above it made), and
// so do the routes. A new area adds its line here and nothing else outside its folder.
std::vector<Area> areas(const AreaContext& context) {
    // One area a line.
    // clang-format off
    return {
        accounts::area(context),
        signin::area(context),
        files::area(context),
        updates::area(context),
        cabinet::area(context),
        objects::area(context),
        org::area(context),
        workcal::area(context),
        shifts::area(context),
        signatures::area(context),
        maintenance::area(context),
        inspections::area(context),
        maintenance_records::area(context),
        tickets::area(context),
        // After tickets: its demo spends materials on tickets too.
        warehouse::area(context),
        trips::area(context),
        call_recordings::area(context),
        team::area(context),
        registration::area(context),
        notifications::area(context),
        testing::area(context),
    };
    // clang-format on
}

}  // namespace velmo::app
