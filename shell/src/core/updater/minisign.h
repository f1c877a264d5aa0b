#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velmo {

// A Minisign public key: algorithm "Ed", key id, Ed25519 key.
struct MinisignPublicKey {
    std::array<std::uint8_t, 8> keyId{};
    std::array<std::uint8_t, 32> key{};
};

// A Minisign signature file: the signature of the file (tag "ED": of its BLAKE2b-512 hash; "Ed":
// of the bytes themselves), the trusted comment, and the global signature over both.
struct MinisignSignature {
    bool prehashed = true;
    std::array<std::uint8_t, 8> keyId{};
    std::array<std::uint8_t, 64> signature{};
    std::string trustedComment;
    std::array<std::uint8_t, 64> globalSignature{};
};

inline constexpr const char* kInvalidMinisignText = "Invalid encoding in minisign data";
inline constexpr const char* kDifferentKeyText =
    "The signature was created with a different key than the one provided";
inline constexpr const char* kVerificationFailedText = "The signature verification failed";

// Throw UpdateError with the texts above.
MinisignPublicKey parseMinisignPublicKey(std::string_view fileText);
MinisignSignature parseMinisignSignature(std::string_view fileText);
void verifyMinisign(const MinisignPublicKey& key, const MinisignSignature& signature, std::string_view data);
// The same for a file, read once: hashed in pieces for "ED"; read whole for "Ed", which signs the
// bytes themselves (the caller bounds the file's size).
void verifyMinisignFile(const MinisignPublicKey& key, const MinisignSignature& signature,
                        const std::filesystem::path& file);

// The update check: `pubkeySetting` is the base64 of the public key file, `signatureBase64` the
// base64 of the archive's .sig file. Throws UpdateError; returns the signed trusted comment only
// when the archive is genuine.
std::string verifyUpdateSignature(std::string_view pubkeySetting, std::string_view signatureBase64,
                                  std::string_view archive);
std::string verifyUpdateFile(std::string_view pubkeySetting, std::string_view signatureBase64,
                             const std::filesystem::path& archive);

// Plain base64 (with padding); nothing for anything else.
std::optional<std::string> decodeBase64(std::string_view text);
std::string encodeBase64(std::string_view bytes);

}  // namespace velmo
