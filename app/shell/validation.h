// Field validation: one named rule per call, its message built from the
// field names, the chains of the member forms stopping at the first failure.
#pragma once
#include <any>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace shell {

class Alerts;

// The length of a text in characters: a byte below 128 counts 1, any other
// byte 1/3, so an ASCII character counts 1 and a Chinese character (three
// bytes of UTF-8) 1.
double charLength(const std::string& s);

// A number in plain decimal form: "8", "0.5", never "1e+20".
std::string plainNumber(double value);

// The message of rule `checkType` when `fieldValue1` fails it, none when it
// passes. Values are JSON: null is an absent value; an object stands for its
// `id`, `key`, `name` or `value`, the first present. A rule not known passes.
// A value the numeric rules cannot read as a number, and an absent value for
// the length rules and "email", fail.
std::optional<std::string> ruleFailure(const std::string& checkType, const std::string& fieldName1,
                                       const nlohmann::json& fieldValue1, const std::string& fieldName2 = {},
                                       const nlohmann::json& fieldValue2 = nullptr,
                                       const nlohmann::json& fieldValue3 = nullptr);

// Whether `fieldValue1` passes the rule; a failure shows its message titled
// "错误" (unless `hideMessage`), with `inputInfo` for the popup of older iOS.
bool checkData(Alerts& alerts, const std::string& checkType, const std::string& fieldName1,
               const nlohmann::json& fieldValue1, const std::string& fieldName2 = {},
               const nlohmann::json& fieldValue2 = nullptr, const nlohmann::json& fieldValue3 = nullptr,
               bool hideMessage = false, std::any inputInfo = {});

}  // namespace shell
