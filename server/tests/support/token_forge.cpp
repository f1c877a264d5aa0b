/*
 * Reads the server's token secret from its data folder, signs tokens of a test's choosing with it,
 * and decodes a token's payload for inspection.
 */
#include "support/token_forge.h"

#include <sodium.h>

#include <fstream>
#include <sstream>

#include "common/crypto.h"
#include "common/encoding.h"

namespace velmo::test {

std::string read_secret(const std::filesystem::path& data_dir) {
    std::ifstream in(data_dir / "token-secret");
    std::stringstream text;
    text << in.rdbuf();
    // The key is stored as hex text, and whitespace has to go first because half of this length is
    // the key size: 64 digits give 32 bytes.
    const std::string hex(velmo::trim(text.str()));
    std::string secret(hex.size() / 2, '\0');
    sodium_hex2bin(reinterpret_cast<unsigned char*>(secret.data()), secret.size(), hex.data(), hex.size(),
                   nullptr, nullptr, nullptr);
    return secret;
}

std::string sign_token(const nlohmann::json& header, const nlohmann::json& payload,
                       const std::string& secret) {
    const std::string unsigned_part =
        velmo::base64url_encode(header.dump()) + "." + velmo::base64url_encode(payload.dump());
    return unsigned_part + "." + velmo::base64url_encode(velmo::hmac_sha256(secret, unsigned_part));
}

nlohmann::json token_payload(const std::string& token) {
    const auto first = token.find('.');
    // The payload lies between the dots: "aa.bbb.cc" gives 2 and 6, so three characters from
    // position 3.
    const auto second = token.find('.', first + 1);
    return nlohmann::json::parse(*velmo::base64url_decode(token.substr(first + 1, second - first - 1)));
}

}  // namespace velmo::test
