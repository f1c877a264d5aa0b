/*
 * Checks Minisign signatures over an update archive, held in memory or in a file, with libsodium.
 * The two update entry points undo the outer base64 of the key setting and of the signature, parse
 * the text files inside, and pass the results on to verifyMinisign or verifyMinisignFile. Both of
 * those compare the key ids first and end in verifySigned. The trusted comment is handed back only
 * after the archive's signature and the global signature have both matched.
 */
#include "core/updater/minisign.h"

#include <sodium.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/updater/update_error.h"

namespace velmo {
namespace {

// Dropping the carriage return lets files with Windows line ends parse like others.
std::string_view trimLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    return line;
}

// The views point into `text`, which must outlive them. Empty lines at the end are dropped, so a
// final newline does not change the line count the parsers test; empty lines in between still
// count.
std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        out.push_back(trimLineEnd(text.substr(0, nl)));
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    while (!out.empty() && out.back().empty()) out.pop_back();
    return out;
}

// sodium_init may be called repeatedly: it returns 1 when the library is already set up, and only
// a negative result is a failure.
void ensureSodium() {
    if (sodium_init() < 0) throw UpdateError("the signature library could not be initialised");
}

std::string decodedOrThrow(std::string_view base64) {
    auto bytes = decodeBase64(base64);
    if (!bytes) throw UpdateError(kInvalidMinisignText);
    return *bytes;
}

}  // namespace

std::optional<std::string> decodeBase64(std::string_view text) {
    ensureSodium();
    // Four characters carry three bytes; the extra three cover a remainder and keep the buffer
    // from being empty. Eight characters get 9 bytes of room for at most 6 decoded ones.
    std::string out(text.size() / 4 * 3 + 3, '\0');
    size_t length = 0;
    const char* end = nullptr;
    // With an end pointer given, the decoder can stop at a foreign character and still report
    // success, so the end must also be compared with the end of the text. No characters are set to
    // be ignored, so a line break inside the text is refused.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                          nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    out.resize(length);
    return out;
}

std::string encodeBase64(std::string_view bytes) {
    ensureSodium();
    // The length counts the terminating zero that the encoder writes: three bytes need 5 places
    // here and leave 4 characters.
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.pop_back();  // the terminating zero
    return out;
}

MinisignPublicKey parseMinisignPublicKey(std::string_view fileText) {
    auto l = lines(fileText);
    if (l.size() != 2 || !l[0].starts_with("untrusted comment:")) throw UpdateError(kInvalidMinisignText);
    std::string bytes = decodedOrThrow(l[1]);
    // The copies below rely on this exact size of 42: the tag at 0, the key id at 2, the key at
    // 10.
    if (bytes.size() != 2 + 8 + 32 || bytes.compare(0, 2, "Ed") != 0) throw UpdateError(kInvalidMinisignText);
    MinisignPublicKey key;
    std::memcpy(key.keyId.data(), bytes.data() + 2, 8);
    std::memcpy(key.key.data(), bytes.data() + 10, 32);
    return key;
}

MinisignSignature parseMinisignSignature(std::string_view fileText) {
    constexpr std::string_view kTrusted = "trusted comment: ";
    auto l = lines(fileText);
    if (l.size() != 4 || !l[0].starts_with("untrusted comment:") || !l[2].starts_with(kTrusted))
        throw UpdateError(kInvalidMinisignText);
    std::string sig = decodedOrThrow(l[1]);
    std::string global = decodedOrThrow(l[3]);
    // 74 bytes for the tagged signature, with the key id at 2 and the signature at 10; the global
    // signature has neither tag nor id.
    if (sig.size() != 2 + 8 + 64 || global.size() != 64) throw UpdateError(kInvalidMinisignText);
    MinisignSignature out;
    // The tags differ only in case, and they decide whether the hash or the bytes themselves are
    // verified.
    if (sig.compare(0, 2, "ED") == 0)
        out.prehashed = true;
    else if (sig.compare(0, 2, "Ed") == 0)
        out.prehashed = false;
    else
        throw UpdateError(kInvalidMinisignText);
    std::memcpy(out.keyId.data(), sig.data() + 2, 8);
    std::memcpy(out.signature.data(), sig.data() + 10, 64);
    out.trustedComment = std::string(l[2].substr(kTrusted.size()));
    std::memcpy(out.globalSignature.data(), global.data(), 64);
    return out;
}

namespace {

using Hash = std::array<unsigned char, crypto_generichash_BYTES_MAX>;

// The id is only a label, so equal ids prove nothing; comparing them first gives a wrong key its
// own message. The library is set up here because callers may arrive with values parsed elsewhere.
void verifyKeyId(const MinisignPublicKey& key, const MinisignSignature& signature) {
    ensureSodium();
    if (key.keyId != signature.keyId) throw UpdateError(kDifferentKeyText);
}

// The signature over the signed message (the hash, or the bytes for "Ed"), then the global
// signature over the signature and the trusted comment.
void verifySigned(const MinisignPublicKey& key, const MinisignSignature& signature,
                  const unsigned char* message, size_t size) {
    if (crypto_sign_verify_detached(signature.signature.data(), message, size, key.key.data()) != 0)
        throw UpdateError(kVerificationFailedText);
    // The signed text is the 64 signature bytes followed directly by the comment without its
    // "trusted comment: " prefix. This ties the comment to this one signature, so it cannot be
    // altered or moved to another.
    std::string signed_(reinterpret_cast<const char*>(signature.signature.data()),
                        signature.signature.size());
    signed_ += signature.trustedComment;
    if (crypto_sign_verify_detached(signature.globalSignature.data(),
                                    reinterpret_cast<const unsigned char*>(signed_.data()), signed_.size(),
                                    key.key.data()) != 0)
        throw UpdateError(kVerificationFailedText);
}

// A key setting that is not base64 gives the general encoding text, while a bad signature is
// quoted with a hint, since the two come from different places.
std::pair<MinisignPublicKey, MinisignSignature> parseUpdateSignature(std::string_view pubkeySetting,
                                                                     std::string_view signatureBase64) {
    auto keyFile = decodeBase64(pubkeySetting);
    if (!keyFile) throw UpdateError(kInvalidMinisignText);
    MinisignPublicKey key = parseMinisignPublicKey(*keyFile);
    auto sigFile = decodeBase64(signatureBase64);
    if (!sigFile)
        throw UpdateError(
            "The signature " + std::string(signatureBase64) +
            " could not be decoded, please check if it is a valid base64 string. The signature must be "
            "the contents of the `.sig` file generated when the release was built, as a string.");
    return {key, parseMinisignSignature(*sigFile)};
}

UpdateError unreadable(const std::filesystem::path& file) {
    return UpdateError("the downloaded update could not be read: " + file.string());
}

}  // namespace

void verifyMinisign(const MinisignPublicKey& key, const MinisignSignature& signature, std::string_view data) {
    verifyKeyId(key, signature);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    if (!signature.prehashed) return verifySigned(key, signature, bytes, data.size());
    Hash hash{};
    // The output length is an input to BLAKE2b, so it must be the full 64 bytes; a shorter request
    // would give a different hash, not a prefix.
    crypto_generichash(hash.data(), hash.size(), bytes, data.size(), nullptr, 0);
    verifySigned(key, signature, hash.data(), hash.size());
}

void verifyMinisignFile(const MinisignPublicKey& key, const MinisignSignature& signature,
                        const std::filesystem::path& file) {
    verifyKeyId(key, signature);
    std::ifstream in(file, std::ios::binary);
    if (!in) throw unreadable(file);
    if (!signature.prehashed) {
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) throw unreadable(file);
        return verifyMinisign(key, signature, bytes);
    }
    crypto_generichash_state state;
    // Unkeyed and with the full length, as in verifyMinisign, so that both ways reach the same
    // hash.
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    std::vector<char> buffer(size_t{64} * 1024);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // The last, short read puts the stream in a failed state, yet gcount() still tells how
        // many bytes arrived. A file of 100 KiB is hashed as 64 and then 36 KiB before the loop
        // ends.
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(buffer.data()),
                                  static_cast<unsigned long long>(in.gcount()));
    }
    // A read error ends the loop just as the end of the file does; only the bad bit tells them
    // apart.
    if (in.bad()) throw unreadable(file);
    Hash hash{};
    crypto_generichash_final(&state, hash.data(), hash.size());
    verifySigned(key, signature, hash.data(), hash.size());
}

std::string verifyUpdateSignature(std::string_view pubkeySetting, std::string_view signatureBase64,
                                  std::string_view archive) {
    auto [key, signature] = parseUpdateSignature(pubkeySetting, signatureBase64);
    verifyMinisign(key, signature, archive);
    return signature.trustedComment;
}

std::string verifyUpdateFile(std::string_view pubkeySetting, std::string_view signatureBase64,
                             const std::filesystem::path& archive) {
    auto [key, signature] = parseUpdateSignature(pubkeySetting, signatureBase64);
    verifyMinisignFile(key, signature, archive);
    return signature.trustedComment;
}

}  // namespace velmo
