#include "shell/validation.h"

#include <engine/clock.h>

#include <charconv>
#include <cmath>
#include <ctime>
#include <limits>

#include "shell/alerts.h"

namespace shell {

namespace {

using nlohmann::json;

bool isBlankChar(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// A text read as a decimal number, blanks around it allowed; none for
// anything else (hexadecimal, "inf", "nan", trailing words).
std::optional<double> parseDecimal(const std::string& text) {
    std::size_t from = 0, to = text.size();
    while (from < to && isBlankChar(text[from])) ++from;
    while (to > from && isBlankChar(text[to - 1])) --to;
    if (from == to) return std::nullopt;
    const char* first = text.data() + from;
    const char* last = text.data() + to;
    if (*first == '+') ++first;  // from_chars takes "-" only
    double value = 0;
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    if (error != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
    return value;
}

// The number a value stands for: a number, or a text holding one. With
// `emptyIsZero` the empty text counts 0.
std::optional<double> numberOf(const json& v, bool emptyIsZero) {
    if (v.is_number()) {
        const double d = v.get<double>();
        return std::isfinite(d) ? std::optional(d) : std::nullopt;
    }
    if (!v.is_string()) return std::nullopt;
    const auto& s = v.get_ref<const std::string&>();
    if (s.empty()) return emptyIsZero ? std::optional(0.0) : std::nullopt;
    return parseDecimal(s);
}

// The text a value stands for: a text, or a number in plain form.
std::optional<std::string> textOf(const json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number()) {
        if (auto d = numberOf(v, false)) return plainNumber(*d);
    }
    return std::nullopt;
}

// A limit as the message writes it: its number in plain form, or the value
// as given when it is no number.
std::string limitText(const json& v) {
    if (auto d = numberOf(v, false)) return plainNumber(*d);
    if (v.is_string()) return v.get<std::string>();
    return v.is_null() ? std::string() : v.dump(-1, ' ', false, json::error_handler_t::replace);
}

bool isEmptyText(const json& v) { return v.is_string() && v.get_ref<const std::string&>().empty(); }

// A table given as a field's value stands for one of its members.
json fieldValue(const json& v) {
    if (!v.is_object()) return v;
    for (const char* key : {"id", "key", "name", "value"}) {
        auto it = v.find(key);
        if (it != v.end()) return *it;
    }
    return v;
}

bool emailChar(unsigned char c) { return (c < 128 && std::isalnum(c)) || c == '.' || c == '%' || c == '+' || c == '-'; }
bool asciiAlnum(unsigned char c) { return c < 128 && std::isalnum(c); }

// Somewhere in the text: one or more address characters, "@", one or more
// address characters, ".", then two (to four) letters or digits. "@" is no
// address character, so the runs after different "@" never overlap and the
// scan is linear.
bool holdsEmail(const std::string& s) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    for (std::size_t i = 1; i < s.size(); ++i) {
        if (s[i] != '@' || !emailChar(at(i - 1))) continue;
        for (std::size_t j = i + 1; j < s.size() && emailChar(at(j)); ++j) {
            if (s[j] == '.' && j >= i + 2 && j + 2 < s.size() && asciiAlnum(at(j + 1)) && asciiAlnum(at(j + 2)))
                return true;
        }
    }
    return false;
}

// Whether the date of `year`, `month`, `day` lies before today on the device.
// Out-of-range parts roll over (month 13 is January of the next year).
std::optional<bool> beforeToday(const json& year, const json& month, const json& day) {
    const auto y = numberOf(year, false), m = numberOf(month, false), d = numberOf(day, false);
    if (!y || !m || !d) return std::nullopt;
    constexpr double kLimit = 1e6;
    for (double part : {*y, *m, *d})
        if (part != std::floor(part) || std::fabs(part) > kLimit) return std::nullopt;
    std::tm date{};
    date.tm_year = static_cast<int>(*y) - 1900;
    date.tm_mon = static_cast<int>(*m) - 1;
    date.tm_mday = static_cast<int>(*d);
    date.tm_hour = 12;  // midday: no daylight-saving shift moves it to another day
    date.tm_isdst = -1;
    const std::time_t given = std::mktime(&date);
    if (given == static_cast<std::time_t>(-1)) return std::nullopt;
    const std::time_t now = static_cast<std::time_t>(engine::wallClock());
    std::tm today{};
    localtime_r(&now, &today);
    const auto key = [](const std::tm& t) { return (static_cast<long long>(t.tm_year) * 12 + t.tm_mon) * 31 + t.tm_mday; };
    return key(date) < key(today);
}

std::size_t elementCount(const json& v) { return v.is_structured() ? v.size() : 0; }

}  // namespace

double charLength(const std::string& s) {
    std::size_t ascii = 0, other = 0;
    for (unsigned char c : s) (c < 128 ? ascii : other) += 1;
    return static_cast<double>(ascii * 3 + other) / 3.0;
}

std::string plainNumber(double value) {
    if (!std::isfinite(value)) return value != value ? "nan" : (value > 0 ? "inf" : "-inf");
    if (value == 0) return "0";  // also -0
    char buffer[400];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

std::optional<std::string> ruleFailure(const std::string& checkType, const std::string& fieldName1,
                                       const json& rawValue1, const std::string& fieldName2,
                                       const json& fieldValue2, const json& fieldValue3) {
    const json v1 = fieldValue(rawValue1);
    const auto fails = [](bool failed, std::string message) {
        return failed ? std::optional<std::string>(std::move(message)) : std::nullopt;
    };
    // The length rules: the charLength of the value's text, the empty text 0.
    const auto length = [&]() -> std::optional<double> {
        auto text = textOf(v1);
        return text ? std::optional(charLength(*text)) : std::nullopt;
    };

    if (checkType == "future") {
        const auto before = beforeToday(v1, fieldValue2, fieldValue3);
        return fails(!before || *before, fieldName1 + "不能小于今天");
    }
    if (checkType == "email") {
        const auto text = textOf(v1);
        return fails(!text || !holdsEmail(*text), fieldName1 + "格式不正确");
    }
    if (checkType == "one") {
        const auto missing = [](const json& v) { return v.is_null() || isEmptyText(v); };
        return fails(missing(v1) && missing(fieldValue(fieldValue2)),
                     fieldName1 + "与" + fieldName2 + "必须择一填写");
    }
    if (checkType == "blank") {
        const bool blank = v1.is_null() || isEmptyText(v1) || (v1.is_string() && v1.get<std::string>() == fieldName1);
        return fails(blank, fieldName1 + "不可为空白");
    }
    if (checkType == "pgreater" || checkType == "pequal") {
        const auto wanted = numberOf(fieldValue2, false);
        const bool isList = v1.is_structured();
        const double have = static_cast<double>(elementCount(v1));
        if (checkType == "pgreater")
            return fails(!isList || !wanted || have < *wanted, fieldName1 + "至少" + limitText(fieldValue2) + "张");
        return fails(!isList || !wanted || have != *wanted, fieldName1 + "必须上传");
    }
    if (checkType == "select") {
        const bool none = v1.is_null() || (v1.is_boolean() && !v1.get<bool>()) || isEmptyText(v1) ||
                          (v1.is_structured() && v1.empty());
        return fails(none, fieldName1 + "必须选取");
    }
    if (checkType == "equal") return fails(v1 != fieldValue(fieldValue2), fieldName1 + "与" + fieldName2 + "不一致");
    if (checkType == "greater") {
        const auto value = numberOf(v1, true), limit = numberOf(fieldValue2, true);
        return fails(!value || !limit || *value < *limit, fieldName1 + "至少为" + limitText(fieldValue2));
    }
    if (checkType == "less") {
        const auto value = numberOf(v1, true), limit = numberOf(fieldValue2, true);
        const std::string message =
            fieldName1 + "不可超过" + (!fieldName2.empty() ? fieldName2 : limit ? plainNumber(*limit) : limitText(fieldValue2));
        return fails(!value || !limit || *limit < *value, message);
    }
    if (checkType == "cless") {
        const auto len = length();
        const auto limit = numberOf(fieldValue2, false);
        return fails(!len || !limit || *len > *limit, fieldName1 + "不可超过" + limitText(fieldValue2) + "个字元");
    }
    if (checkType == "cgreater") {
        const auto len = length();
        const auto limit = numberOf(fieldValue2, false);
        return fails(!len || !limit || *len < *limit, fieldName1 + "至少" + limitText(fieldValue2) + "个字元");
    }
    if (checkType == "crange") {
        const auto len = length();
        const auto low = numberOf(fieldValue2, false), high = numberOf(fieldValue3, false);
        return fails(!len || !low || !high || *len < *low || *len > *high,
                     fieldName1 + "必须为" + limitText(fieldValue2) + "~" + limitText(fieldValue3) + "个字元");
    }
    return std::nullopt;
}

bool checkData(Alerts& alerts, const std::string& checkType, const std::string& fieldName1, const json& fieldValue1,
               const std::string& fieldName2, const json& fieldValue2, const json& fieldValue3, bool hideMessage,
               std::any inputInfo) {
    const auto failure = ruleFailure(checkType, fieldName1, fieldValue1, fieldName2, fieldValue2, fieldValue3);
    if (!failure) return true;
    if (!hideMessage) alerts.showMessage(nullptr, *failure, std::string("错误"), {}, std::move(inputInfo));
    return false;
}

}  // namespace shell
