// Password hashing and random secrets, from OpenSSL.
#pragma once

#include <string>

// Hex text of `bytes` random bytes from the system's secure generator.
std::string randomHex(size_t bytes);
// A random number of `digits` decimal digits (codes, captcha answers).
std::string randomDigits(size_t digits);
// A random password of letters and digits.
std::string randomPassword(size_t length);
std::string sha256Hex(const std::string& data);

// "pbkdf2-sha256$ITERATIONS$SALT$HASH" with a fresh 16-byte salt.
std::string hashPassword(const std::string& password);
bool verifyPassword(const std::string& password, const std::string& stored);
bool constantTimeEquals(const std::string& a, const std::string& b);
