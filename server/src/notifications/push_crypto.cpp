/*
 * Provides the cryptography of Web Push on top of OpenSSL: P-256 keys, ES256 signatures, the
 * signed VAPID token and the encryption of messages. encrypt_push makes or takes a sender key,
 * computes a shared secret with the browser's public key, and lets derive turn it into the content
 * key and nonce; decrypt_push runs the same steps from the browser's side. Keys travel as raw
 * bytes, a 32-byte scalar or a 65-byte point, and are turned into OpenSSL objects where needed.
 * Failures throw through fail, except that the checking and decrypting functions report bad input
 * by their result.
 */
#include "notifications/push_crypto.h"

#include <fcntl.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "common/crypto.h"
#include "common/encoding.h"

namespace velmo::notifications {

namespace {

// Bytes in one P-256 coordinate; the private scalar and each half of a signature have the same
// width.
constexpr std::size_t kCoordinate = 32;
// An uncompressed point: the marker byte 0x04 and two coordinates, 1 + 32 + 32.
constexpr std::size_t kPointSize = 65;
constexpr std::size_t kSaltSize = 16;
constexpr std::size_t kAuthSize = 16;
constexpr std::size_t kTagSize = 16;
// Written into the header of each message, and also the upper limit for its single encrypted
// record.
constexpr std::uint32_t kRecordSize = 4096;

[[noreturn]] void fail(const char* what) {
    throw std::runtime_error(std::string("web push crypto: ") + what);
}

// Makes the matching OpenSSL free function part of the pointer type, so each handle is released on
// every path, including when fail throws.
template <typename T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX, EVP_MD_CTX_free>>;
using CipherCtxPtr = std::unique_ptr<EVP_CIPHER_CTX, Deleter<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>>;
using BnPtr = std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_free>>;
using BnCtxPtr = std::unique_ptr<BN_CTX, Deleter<BN_CTX, BN_CTX_free>>;
using GroupPtr = std::unique_ptr<EC_GROUP, Deleter<EC_GROUP, EC_GROUP_free>>;
using PointPtr = std::unique_ptr<EC_POINT, Deleter<EC_POINT, EC_POINT_free>>;
using ParamBldPtr = std::unique_ptr<OSSL_PARAM_BLD, Deleter<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free>>;
using ParamsPtr = std::unique_ptr<OSSL_PARAM, Deleter<OSSL_PARAM, OSSL_PARAM_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using SigPtr = std::unique_ptr<ECDSA_SIG, Deleter<ECDSA_SIG, ECDSA_SIG_free>>;

const unsigned char* bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// Pads with leading zeros to a fixed width. A number that happens to start with a zero byte would
// otherwise come out as 31 bytes and shift whatever is joined after it. A number too large for the
// width throws.
std::string bn_bytes(const BIGNUM* bn, std::size_t width) {
    std::string out(width, '\0');
    if (BN_bn2binpad(bn, reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(width)) < 0)
        fail("bn width");
    return out;
}

GroupPtr p256() {
    GroupPtr group(EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1));
    if (!group) fail("group");
    return group;
}

// A key from its parts; `scalar` empty for a public-only key.
PkeyPtr make_pkey(std::string_view point, std::string_view scalar) {
    ParamBldPtr bld(OSSL_PARAM_BLD_new());
    // Declared outside the block below because the builder keeps only a pointer to the number
    // until OSSL_PARAM_BLD_to_param runs.
    BnPtr priv;
    if (!bld || !OSSL_PARAM_BLD_push_utf8_string(bld.get(), OSSL_PKEY_PARAM_GROUP_NAME, "prime256v1", 0) ||
        !OSSL_PARAM_BLD_push_octet_string(bld.get(), OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size())) {
        fail("params");
    }
    if (!scalar.empty()) {
        priv.reset(BN_bin2bn(bytes(scalar), static_cast<int>(scalar.size()), nullptr));
        if (!priv || !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_PRIV_KEY, priv.get()))
            fail("private param");
    }
    ParamsPtr params(OSSL_PARAM_BLD_to_param(bld.get()));
    PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    EVP_PKEY* raw = nullptr;
    // The selection must match the parts supplied: without a scalar only a public key is
    // requested.
    if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) <= 0 ||
        EVP_PKEY_fromdata(ctx.get(), &raw, scalar.empty() ? EVP_PKEY_PUBLIC_KEY : EVP_PKEY_KEYPAIR,
                          params.get()) <= 0) {
        fail("fromdata");
    }
    return PkeyPtr(raw);
}

std::string uncompressed_point(const EVP_PKEY* key) {
    BIGNUM* x = nullptr;
    BIGNUM* y = nullptr;
    if (!EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_EC_PUB_X, &x) ||
        !EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_EC_PUB_Y, &y)) {
        // The first call may have allocated x before the second failed. BN_free accepts null, so
        // this also covers a failure of the first.
        BN_free(x);
        fail("public point");
    }
    BnPtr bx(x), by(y);
    return "\x04" + bn_bytes(bx.get(), kCoordinate) + bn_bytes(by.get(), kCoordinate);
}

std::string hkdf_expand_one(std::string_view prk, std::string_view info, std::size_t length) {
    // One block of HKDF-Expand is all that RFC 8291 needs (every output is at most 32 bytes).
    std::string input(info);
    // The block counter of HKDF-Expand, which starts at 1. As there is no second block, a `length`
    // above 32 would silently return just 32 bytes.
    input.push_back('\x01');
    return hmac_sha256(prk, input).substr(0, length);
}

// cek is the 16-byte AES-128 key and nonce the 12-byte GCM nonce; both belong to one message only.
struct Derived {
    std::string cek;
    std::string nonce;
};

// The content key and nonce of RFC 8291 from the ECDH secret and the two public keys.
Derived derive(std::string_view ecdh, std::string_view auth, std::string_view ua_public,
               std::string_view as_public, std::string_view salt) {
    // Two rounds of extract and expand. The first mixes the ECDH secret with the subscription's
    // auth secret and both public keys; the second mixes in the salt, so a new salt gives a new
    // key and nonce even for the same pair of keys.
    const std::string prk_key = hmac_sha256(auth, ecdh);
    // The zero byte belongs to the info string and is added separately, because a terminator
    // inside the literal would be lost on conversion to std::string.
    std::string key_info = std::string("WebPush: info") + '\0';
    // The browser's key comes first and the sender's second, whichever side is computing. Swapping
    // them on one side gives different keys, and decryption fails.
    key_info.append(ua_public);
    key_info.append(as_public);
    const std::string ikm = hkdf_expand_one(prk_key, key_info, 32);
    const std::string prk = hmac_sha256(salt, ikm);
    return {hkdf_expand_one(prk, std::string("Content-Encoding: aes128gcm") + '\0', 16),
            hkdf_expand_one(prk, std::string("Content-Encoding: nonce") + '\0', 12)};
}

}  // namespace

// Holds the OpenSSL handle. The type is completed only here, which is why the moves and the
// destructor of P256Key are defined below it.
struct P256Key::Pkey {
    PkeyPtr key;
};

// public_ is computed from key_, because the parameter has already been moved from. key_ must
// therefore be initialised first, and the order of declaration in the class decides that.
P256Key::P256Key(std::unique_ptr<Pkey> key)
    : key_(std::move(key)), public_(uncompressed_point(key_->key.get())) {}
// A moved-from key has a null key_, so it must not sign or derive afterwards.
P256Key::P256Key(P256Key&&) noexcept = default;
P256Key& P256Key::operator=(P256Key&&) noexcept = default;
P256Key::~P256Key() = default;

P256Key P256Key::generate() {
    EVP_PKEY* raw = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    if (!raw) fail("keygen");
    return P256Key(std::make_unique<Pkey>(Pkey{PkeyPtr(raw)}));
}

P256Key P256Key::from_private(std::string_view scalar) {
    // Exactly 32 bytes are required; a shorter scalar must be padded with leading zeros, as
    // private_scalar returns it.
    if (scalar.size() != kCoordinate) fail("scalar size");
    const auto group = p256();
    BnPtr priv(BN_bin2bn(bytes(scalar), static_cast<int>(scalar.size()), nullptr));
    PointPtr point(EC_POINT_new(group.get()));
    BnCtxPtr ctx(BN_CTX_new());
    // The public point is the scalar times the curve's generator, so the scalar alone is enough to
    // rebuild the pair.
    if (!priv || !point || !ctx ||
        !EC_POINT_mul(group.get(), point.get(), priv.get(), nullptr, nullptr, ctx.get()))
        fail("point");
    std::string encoded(kPointSize, '\0');
    if (EC_POINT_point2oct(group.get(), point.get(), POINT_CONVERSION_UNCOMPRESSED,
                           reinterpret_cast<unsigned char*>(encoded.data()), encoded.size(),
                           ctx.get()) != kPointSize)
        fail("encode point");
    return P256Key(std::make_unique<Pkey>(Pkey{make_pkey(encoded, scalar)}));
}

// Returns the key kept at `path`, or generates one and stores it there as unencrypted PEM. The
// directory must already exist, since only the file is created.
P256Key P256Key::load_or_create(const std::filesystem::path& path) {
    if (std::ifstream in{path, std::ios::binary}) {
        std::stringstream text;
        text << in.rdbuf();
        const std::string pem = text.str();
        // The BIO reads straight from `pem` without copying it, so the string has to outlive it.
        BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
        EVP_PKEY* raw = bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr;
        // A file that opens but does not parse raises an error and is not overwritten. Browsers
        // tie a subscription to the public key it was made with, so a new pair would cut off the
        // existing ones.
        if (!raw) fail("the kept key cannot be read");
        P256Key key(std::make_unique<Pkey>(Pkey{PkeyPtr(raw)}));
        return key;
    }
    P256Key key = generate();
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio ||
        !PEM_write_bio_PrivateKey(bio.get(), key.key_->key.get(), nullptr, nullptr, 0, nullptr, nullptr))
        fail("pem");
    char* data = nullptr;
    // `data` points into memory owned by `bio`, which must stay alive until the write below is
    // done.
    const long size = BIO_get_mem_data(bio.get(), &data);
    // Written beside the final name and moved into place, so a half-written key is never read.
    const auto temp = path.string() + ".tmp";
    // Mode 0600 lets only the owner read the file when it is created, which matters because the
    // PEM has no passphrase.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) fail("cannot create the key file");
    // A short write counts as a failure. fsync comes before the rename, so the final name does not
    // come to refer to data that has not reached the disk.
    const bool written = ::write(fd, data, static_cast<std::size_t>(size)) == size && ::fsync(fd) == 0;
    ::close(fd);
    if (!written) fail("cannot write the key file");
    std::filesystem::rename(temp, path);
    return key;
}

// Gives the scalar in the fixed 32-byte form that from_private accepts, so the two can be used as
// a round trip.
std::string P256Key::private_scalar() const {
    BIGNUM* raw = nullptr;
    if (!EVP_PKEY_get_bn_param(key_->key.get(), OSSL_PKEY_PARAM_PRIV_KEY, &raw)) fail("private scalar");
    BnPtr priv(raw);
    return bn_bytes(priv.get(), kCoordinate);
}

std::string P256Key::shared_secret(std::string_view peer_public) const {
    // Checked before the private key is used: computing with a point off the curve could reveal
    // something about that key.
    if (!is_p256_public(peer_public)) fail("peer point");
    const auto peer = make_pkey(peer_public, {});
    PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key_->key.get(), nullptr));
    std::size_t size = 0;
    // The first EVP_PKEY_derive has no buffer and only reports the size needed; the second one
    // fills it.
    if (!ctx || EVP_PKEY_derive_init(ctx.get()) <= 0 ||
        EVP_PKEY_derive_set_peer(ctx.get(), peer.get()) <= 0 ||
        EVP_PKEY_derive(ctx.get(), nullptr, &size) <= 0)
        fail("derive");
    std::string secret(size, '\0');
    if (EVP_PKEY_derive(ctx.get(), reinterpret_cast<unsigned char*>(secret.data()), &size) <= 0)
        fail("derive");
    secret.resize(size);
    return secret;
}

// Hashes `data` with SHA-256 and signs it. OpenSSL returns a DER structure of varying length,
// while ES256 in a JWT needs r and s as two 32-byte numbers, so the result is unpacked and written
// out as 64 bytes.
std::string P256Key::sign_es256(std::string_view data) const {
    MdCtxPtr md(EVP_MD_CTX_new());
    std::size_t size = 0;
    if (!md || EVP_DigestSignInit(md.get(), nullptr, EVP_sha256(), nullptr, key_->key.get()) <= 0 ||
        EVP_DigestSign(md.get(), nullptr, &size, bytes(data), data.size()) <= 0)
        fail("sign");
    std::string der(size, '\0');
    // The first call gave an upper bound. This one sets `size` to the real length, which can be a
    // few bytes less, and the DER parser below uses that value.
    if (EVP_DigestSign(md.get(), reinterpret_cast<unsigned char*>(der.data()), &size, bytes(data),
                       data.size()) <= 0)
        fail("sign");
    // d2i_ECDSA_SIG moves the pointer it is given, so it gets a separate variable.
    const unsigned char* p = bytes(der);
    SigPtr sig(d2i_ECDSA_SIG(nullptr, &p, static_cast<long>(size)));
    if (!sig) fail("signature");
    // The get0 functions lend numbers that still belong to `sig`, so they are copied out here and
    // not freed.
    return bn_bytes(ECDSA_SIG_get0_r(sig.get()), kCoordinate) +
           bn_bytes(ECDSA_SIG_get0_s(sig.get()), kCoordinate);
}

bool is_p256_public(std::string_view point) {
    // The size check comes first, so point[0] is not read from an empty view. Compressed points,
    // which start with 0x02 or 0x03, are refused.
    if (point.size() != kPointSize || point[0] != '\x04') return false;
    const auto group = p256();
    PointPtr p(EC_POINT_new(group.get()));
    // Decoding checks that the point lies on the curve.
    return p && EC_POINT_oct2point(group.get(), p.get(), bytes(point), point.size(), nullptr) == 1 &&
           EC_POINT_is_at_infinity(group.get(), p.get()) == 0;
}

// The reverse of sign_es256: splits the 64 bytes into r and s, packs them as DER for OpenSSL, and
// verifies. A malformed key or signature gives false, not an exception.
bool verify_es256(std::string_view public_point, std::string_view data, std::string_view signature) {
    if (signature.size() != 2 * kCoordinate || !is_p256_public(public_point)) return false;
    SigPtr sig(ECDSA_SIG_new());
    BIGNUM* r = BN_bin2bn(bytes(signature), kCoordinate, nullptr);
    BIGNUM* s = BN_bin2bn(bytes(signature.substr(kCoordinate)), kCoordinate, nullptr);
    // ECDSA_SIG_set0 takes ownership of r and s only when it succeeds. If anything fails before
    // that they are still ours and must be freed; afterwards `sig` releases them.
    if (!sig || !r || !s || !ECDSA_SIG_set0(sig.get(), r, s)) {
        BN_free(r);
        BN_free(s);
        return false;
    }
    unsigned char* der = nullptr;
    // With a null output pointer OpenSSL allocates the buffer itself, so it is copied and released
    // with OPENSSL_free.
    const int der_size = i2d_ECDSA_SIG(sig.get(), &der);
    if (der_size <= 0) return false;
    const std::string der_text(reinterpret_cast<char*>(der), static_cast<std::size_t>(der_size));
    OPENSSL_free(der);
    const auto key = make_pkey(public_point, {});
    MdCtxPtr md(EVP_MD_CTX_new());
    // The result must equal 1: a wrong signature gives 0 and other errors can be negative, which a
    // plain truth test would accept.
    return md && EVP_DigestVerifyInit(md.get(), nullptr, EVP_sha256(), nullptr, key.get()) > 0 &&
           EVP_DigestVerify(md.get(), bytes(der_text), der_text.size(), bytes(data), data.size()) == 1;
}

// Builds the token that identifies this server to a push service. `expires` goes into the claim
// unchanged and must be in seconds since 1970, and `audience` should be the Endpoint's origin.
std::string vapid_jwt(const P256Key& key, const std::string& audience, std::int64_t expires,
                      const std::string& subject) {
    const nlohmann::json header{{"typ", "JWT"}, {"alg", "ES256"}};
    const nlohmann::json claims{{"aud", audience}, {"exp", expires}, {"sub", subject}};
    // The signature covers this encoded text, not the JSON, so the same string has to be both
    // signed and sent.
    const std::string signing_input = base64url_encode(header.dump()) + "." + base64url_encode(claims.dump());
    return signing_input + "." + base64url_encode(key.sign_es256(signing_input));
}

std::string encrypt_push(std::string_view plaintext, std::string_view ua_public, std::string_view auth_secret,
                         const PushSecrets& secrets) {
    if (auth_secret.size() != kAuthSize) fail("auth secret size");
    // One record holds the whole message: text, the last-record delimiter 0x02, and the tag.
    if (plaintext.size() + 1 + kTagSize > kRecordSize) fail("message too long");
    // Without given secrets, each message gets its own sender key and salt. Fixed ones make the
    // output repeatable, but using them for two different messages would repeat the GCM key and
    // nonce, which breaks the encryption.
    const P256Key sender =
        secrets.sender_private ? P256Key::from_private(*secrets.sender_private) : P256Key::generate();
    const std::string salt = secrets.salt ? *secrets.salt : random_bytes(kSaltSize);
    if (salt.size() != kSaltSize) fail("salt size");
    const auto [cek, nonce] =
        derive(sender.shared_secret(ua_public), auth_secret, ua_public, sender.public_bytes(), salt);

    std::string record(plaintext);
    record.push_back('\x02');
    std::string ciphertext(record.size() + kTagSize, '\0');
    CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
    int written = 0;
    int final_written = 0;
    auto* out = reinterpret_cast<unsigned char*>(ciphertext.data());
    // The order matters to OpenSSL: choose the cipher, set the nonce length, then give the key and
    // nonce. The tag exists only after the final step and is stored directly behind the encrypted
    // record.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()), nullptr) !=
            1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, bytes(cek), bytes(nonce)) != 1 ||
        EVP_EncryptUpdate(ctx.get(), out, &written, bytes(record), static_cast<int>(record.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), out + written, &final_written) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, out + record.size()) != 1)
        fail("encrypt");

    // The header takes 86 bytes: 16 of salt, 4 of record size, 1 of key length and 65 of sender
    // key. A text of 5 bytes becomes 86 + 6 + 16 = 108 bytes.
    std::string message = salt;
    // Writes the record size with its highest byte first: 4096 becomes 00 00 10 00.
    for (int shift = 24; shift >= 0; shift -= 8)
        message.push_back(static_cast<char>((kRecordSize >> shift) & 0xff));
    message.push_back(static_cast<char>(kPointSize));
    message += sender.public_bytes();
    message += ciphertext;
    return message;
}

// Opens a message as the browser holding `ua_key` would. Wrong lengths, a bad sender point, a
// failed tag or a missing delimiter all give nullopt, without telling the caller which it was.
std::optional<std::string> decrypt_push(std::string_view message, const P256Key& ua_key,
                                        std::string_view auth_secret) {
    constexpr std::size_t kHeader = kSaltSize + 4 + 1;
    // The smallest message has 21 + 65 + 16 + 1 = 103 bytes: fixed header, sender key, tag and the
    // delimiter of an empty text. This check keeps the substr calls and the subtraction below in
    // range.
    if (message.size() < kHeader + kPointSize + kTagSize + 1 || auth_secret.size() != kAuthSize)
        return std::nullopt;
    const std::string_view salt = message.substr(0, kSaltSize);
    if (static_cast<unsigned char>(message[kSaltSize + 4]) != kPointSize) return std::nullopt;
    const std::string_view sender_public = message.substr(kHeader, kPointSize);
    const std::string_view body = message.substr(kHeader + kPointSize);
    // Checked here so that a bad point returns nullopt; shared_secret would throw on it.
    if (!is_p256_public(sender_public)) return std::nullopt;
    const auto [cek, nonce] =
        derive(ua_key.shared_secret(sender_public), auth_secret, ua_key.public_bytes(), sender_public, salt);

    const std::size_t size = body.size() - kTagSize;
    std::string record(size, '\0');
    std::string tag(body.substr(size));
    CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
    int written = 0;
    int final_written = 0;
    auto* out = reinterpret_cast<unsigned char*>(record.data());
    // The tag has to be set before the final step, which is where it is compared. Until that
    // succeeds `record` holds unverified bytes, and they are not returned.
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()), nullptr) !=
            1 ||
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, bytes(cek), bytes(nonce)) != 1 ||
        EVP_DecryptUpdate(ctx.get(), out, &written, bytes(body), static_cast<int>(size)) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), out + written, &final_written) != 1)
        return std::nullopt;
    // Padding is zeros after the delimiter; the last record's delimiter is 0x02.
    const auto end = record.find_last_not_of('\0');
    // For "hi", 0x02 and two zero bytes, `end` is 2 and cutting there leaves "hi". A record of
    // nothing but zeros has no delimiter and is refused.
    if (end == std::string::npos || record[end] != '\x02') return std::nullopt;
    record.resize(end);
    return record;
}

}  // namespace velmo::notifications
