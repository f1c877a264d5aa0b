#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace velmo {

// Reduces a proposed download name (from the server or the page) to a plain file name: the part
// after the last "/" or "\", without control characters and leading dots, at most 255 bytes.
// A name with nothing left becomes "download".
std::string plainDownloadName(std::string_view proposed);

// The first free name of the form stem + " (" + n + ")" + extension, where the stem ends at the
// first "." ("report.tar.gz" → "report (1).tar.gz"); the name itself when it is free.
std::string freeDownloadName(const std::string& name, const std::function<bool(const std::string&)>& taken);

}  // namespace velmo
