#pragma once

namespace velmo {

// The operating system and processor of this build, as the release feed names them.
#if defined(__APPLE__)
inline constexpr const char* kTargetOs = "darwin";
#elif defined(_WIN32)
inline constexpr const char* kTargetOs = "windows";
#else
inline constexpr const char* kTargetOs = "linux";
#endif

#if defined(__x86_64__) || defined(_M_X64)
inline constexpr const char* kTargetArch = "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
inline constexpr const char* kTargetArch = "aarch64";
#elif defined(__i386__) || defined(_M_IX86)
inline constexpr const char* kTargetArch = "i686";
#elif defined(__arm__)
inline constexpr const char* kTargetArch = "armv7";
#else
inline constexpr const char* kTargetArch = "unknown";
#endif

}  // namespace velmo
