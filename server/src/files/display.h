#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmo::files {

// How a browser may show a stored file opened from its link. Only types it displays without running
// anything of the file (raster images, PDF, audio, video, plain text) are shown in place; everything
// else is downloaded. Either way the answer is sandboxed, so nothing uploaded runs on this origin,
// which with a served web export is the cabinet's own, where the tokens live.
struct FileDisplay {
    bool in_place = false;
    std::string content_security_policy;
};

FileDisplay display_of(std::string_view content_type);

// The headers that carry it, for every answer with a stored file (whole, part or HEAD):
// Content-Disposition with the file name, Content-Security-Policy and X-Content-Type-Options.
std::vector<std::pair<std::string, std::string>> display_headers(std::string_view content_type,
                                                                 std::string_view file_name);

}  // namespace velmo::files
