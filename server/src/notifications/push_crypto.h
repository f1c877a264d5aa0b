#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velmo::notifications {

// A P-256 key pair (the server's VAPID key, or the sender's one-time key of a push).
class P256Key {
  public:
    static P256Key generate();
    // From the 32-byte private scalar (known-answer tests).
    static P256Key from_private(std::string_view scalar);
    // Reads the key kept at `path` (PEM), or makes one and writes it there with mode 0600.
    static P256Key load_or_create(const std::filesystem::path& path);

    P256Key(P256Key&&) noexcept;
    P256Key& operator=(P256Key&&) noexcept;
    ~P256Key();

    // The uncompressed point 0x04 || X || Y (65 bytes).
    const std::string& public_bytes() const { return public_; }
    std::string private_scalar() const;
    // ECDH with a peer's uncompressed point: the 32-byte X coordinate of the shared point.
    std::string shared_secret(std::string_view peer_public) const;
    // ECDSA over SHA-256, as JSON web signatures want it: R || S, 32 bytes each.
    std::string sign_es256(std::string_view data) const;

  private:
    struct Pkey;
    explicit P256Key(std::unique_ptr<Pkey> key);
    std::unique_ptr<Pkey> key_;
    std::string public_;
};

// True when the bytes are an uncompressed P-256 point that lies on the curve.
bool is_p256_public(std::string_view point);

// Checks an R || S signature over SHA-256 with an uncompressed public point.
bool verify_es256(std::string_view public_point, std::string_view data, std::string_view signature);

// A VAPID token: ES256 JSON web token with `aud`, `exp` (unix seconds) and `sub`.
std::string vapid_jwt(const P256Key& key, const std::string& audience, std::int64_t expires,
                      const std::string& subject);

// What the sender chooses for one push; random unless given (known-answer tests).
struct PushSecrets {
    std::optional<std::string> salt;            // 16 bytes
    std::optional<std::string> sender_private;  // 32-byte scalar
};

// The aes128gcm content coding of a push message for one subscription (its `p256dh` point and 16-byte
// `auth` secret): salt, record size 4096, the sender's one-time public key, then the one record.
std::string encrypt_push(std::string_view plaintext, std::string_view ua_public, std::string_view auth_secret,
                         const PushSecrets& secrets = {});

// The reverse, as the browser does it (tests and the loopback stand-in); nothing when it does not decrypt.
std::optional<std::string> decrypt_push(std::string_view message, const P256Key& ua_key,
                                        std::string_view auth_secret);

}  // namespace velmo::notifications
