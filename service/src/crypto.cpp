/*
 * Hashes passwords, checks them against stored text and makes random text, with OpenSSL doing the
 * cryptography. The random helpers draw through randomBytes, which throws when the generator
 * fails, so no caller goes on with unfilled bytes. hashPassword and verifyPassword meet in derive:
 * a change there makes stored hashes fail to match.
 */
#include "crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <stdexcept>
#include <vector>

#include "util.h"

namespace {
// Applies to new hashes; verifyPassword reads the count from the stored text, so older ones keep
// working after a change.
constexpr int kIterations = 120000;

std::vector<unsigned char> randomBytes(size_t n) {
    std::vector<unsigned char> buf(n);
    if (RAND_bytes(buf.data(), static_cast<int>(n)) != 1) throw std::runtime_error("secure random generator failed");
    return buf;
}

std::string derive(const std::string& password, const std::string& saltHex, int iterations) {
    unsigned char out[32];
    // The salt goes in as its hex characters, not as decoded bytes; both sides depend on that.
    PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                      reinterpret_cast<const unsigned char*>(saltHex.data()), static_cast<int>(saltHex.size()),
                      iterations, EVP_sha256(), sizeof out, out);
    return toHex(out, sizeof out);
}
}  // namespace

std::string randomHex(size_t bytes) {
    auto b = randomBytes(bytes);
    return toHex(b.data(), b.size());
}

std::string randomDigits(size_t digits) {
    std::string out;
    while (out.size() < digits) {
        // Bytes from 250 up are dropped, as 256 is no multiple of 10 and digits 0 to 5 would come
        // up more often.
        for (unsigned char c : randomBytes(digits * 2))
            if (c < 250 && out.size() < digits) out += static_cast<char>('0' + c % 10);  // unbiased
    }
    return out;
}

std::string randomPassword(size_t length) {
    // No look-alike characters (0/O, 1/l/I) in a password read from a message.
    static const std::string alphabet = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string out;
    while (out.size() < length)
        for (unsigned char c : randomBytes(length * 2))
            if (c < 256 - 256 % alphabet.size() && out.size() < length) out += alphabet[c % alphabet.size()];
    return out;
}

std::string sha256Hex(const std::string& data) {
    unsigned char out[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), out);
    return toHex(out, sizeof out);
}

std::string hashPassword(const std::string& password) {
    const std::string salt = randomHex(16);
    return "pbkdf2-sha256$" + std::to_string(kIterations) + "$" + salt + "$" + derive(password, salt, kIterations);
}

bool verifyPassword(const std::string& password, const std::string& stored) {
    const size_t a = stored.find('$');
    const size_t b = stored.find('$', a + 1);
    const size_t c = stored.find('$', b + 1);
    if (a == std::string::npos || b == std::string::npos || c == std::string::npos) return false;
    if (stored.substr(0, a) != "pbkdf2-sha256") return false;
    auto iterations = parseInt(stored.substr(a + 1, b - a - 1));
    // Bounds the work a stored count can ask for.
    if (!iterations || *iterations < 1000 || *iterations > 10000000) return false;
    const std::string salt = stored.substr(b + 1, c - b - 1);
    return constantTimeEquals(derive(password, salt, static_cast<int>(*iterations)), stored.substr(c + 1));
}

bool constantTimeEquals(const std::string& a, const std::string& b) {
    // CRYPTO_memcmp needs equal lengths.
    if (a.size() != b.size()) return false;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}
