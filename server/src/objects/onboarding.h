#pragma once

namespace velmo::objects {

// Adds the set-up checks this area answers for: objects, lifts and the mechanics pinned to objects.
void add_onboarding_checks();

}  // namespace velmo::objects
