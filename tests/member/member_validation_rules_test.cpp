// checkData's rules and their messages, charLength and the plain number form.
#include <engine/clock.h>

#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "shell/validation.h"

using nlohmann::json;
using shell::ruleFailure;

namespace {

// A calendar date as the three separate values that the `future` cases pass on, with the month
// counted from 1.
struct Date {
    int year, month, day;
};
// The device's date `daysFromToday` days away, at midday.
Date dateFromToday(int daysFromToday) {
    // The offset is added in whole seconds, 86400 to a day, so -1 moves the clock reading back by
    // 24 hours.
    std::time_t t = static_cast<std::time_t>(engine::wallClock()) + static_cast<std::time_t>(daysFromToday) * 86400;
    std::tm local{};
    // The split uses the local time zone. Near midnight a UTC split could give the neighbouring
    // date.
    localtime_r(&t, &local);
    // std::tm counts years from 1900 and months from 0, so a stored 126 and 0 become 2026 and
    // January as 1.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// One call to ruleFailure together with the result it must give. The rows fill the fields by
// position, so a new or moved field means changing every row.
struct RuleCase {
    const char* what;
    std::string rule, name1;
    // Kept as json because one column holds texts, numbers, booleans, lists and tables. A nullptr
    // in a row becomes JSON null, which stands for an absent value.
    json value1;
    // A filled second name replaces the limit in the message of `less`: 5 against 4 gives
    // 开始不可超过结束, with no 4 in it. When it is empty, the limit itself is printed.
    std::string name2;
    json value2, value3;
    std::optional<std::string> message;  // none: the rule passes
};

}  // namespace

// Absent and empty are different inputs for the length rules. The empty text counts 0 and is then
// compared with the limit, while an absent value fails even against a minimum of 0. Messages are
// compared whole, so a change of wording or number format fails here too.
TEST(CheckDataRules, EachRuleWithItsMessage) {
    // The dates are taken at run time because `future` is judged against the current day; fixed
    // dates would stop meaning yesterday or tomorrow.
    const Date today = dateFromToday(0), yesterday = dateFromToday(-1), tomorrow = dateFromToday(1);
    // Eight characters, 24 bytes in UTF-8. It sits exactly on the limit of 8, which `cgreater`
    // accepts.
    const std::string eightChinese = "律师事务所法院八";
    // Numbers may come as texts, on either side: "2" against 3 fails `greater`, 3 against "3"
    // passes, and "" counts 0, so it is below 0.5. A text that is no plain decimal number fails
    // whatever the limit: read as hexadecimal, "0x10" would be 16 and pass `less` with 50, but the
    // row expects a failure. `future` takes year, month and day as value1 to value3, and an absent
    // day fails even with next year's date.
    const std::vector<RuleCase> cases = {
        // blank
        {"blank: empty", "blank", "帐号", "", "", nullptr, nullptr, "帐号不可为空白"},
        {"blank: absent", "blank", "帐号", nullptr, "", nullptr, nullptr, "帐号不可为空白"},
        {"blank: the field's own label counts as empty", "blank", "密码", "密码", "", nullptr, nullptr, "密码不可为空白"},
        {"blank: a value", "blank", "密码", "secret", "", nullptr, nullptr, std::nullopt},
        {"blank: a blank is a value", "blank", "帐号", " ", "", nullptr, nullptr, std::nullopt},
        // cgreater / cless / crange
        {"cgreater: seven ASCII letters against 8", "cgreater", "密码", "abcdefg", "", 8, nullptr, "密码至少8个字元"},
        {"cgreater: eight ASCII letters", "cgreater", "密码", "abcdefgh", "", 8, nullptr, std::nullopt},
        {"cgreater: eight Chinese characters", "cgreater", "密码", eightChinese, "", 8, nullptr, std::nullopt},
        {"cgreater: the empty text counts 0", "cgreater", "密码", "", "", 1, nullptr, "密码至少1个字元"},
        {"cgreater: absent fails", "cgreater", "密码", nullptr, "", 0, nullptr, "密码至少0个字元"},
        {"cgreater: a limit that is no number fails", "cgreater", "密码", "abcdefgh", "", "eight", nullptr,
         "密码至少eight个字元"},
        {"cless: above the limit", "cless", "姓名", "abcd", "", 3, nullptr, "姓名不可超过3个字元"},
        {"cless: at the limit", "cless", "姓名", "律师ab", "", 4, nullptr, std::nullopt},
        {"cless: absent fails", "cless", "姓名", nullptr, "", 3, nullptr, "姓名不可超过3个字元"},
        {"crange: inside", "crange", "姓名", "abc", "", 2, 4, std::nullopt},
        {"crange: below", "crange", "姓名", "a", "", 2, 4, "姓名必须为2~4个字元"},
        {"crange: above", "crange", "姓名", "abcde", "", 2, 4, "姓名必须为2~4个字元"},
        {"crange: absent fails", "crange", "姓名", nullptr, "", 0, 4, "姓名必须为0~4个字元"},
        // equal
        {"equal: different", "equal", "密码", "abcdefgh", "确认密码", "abcdefgX", nullptr, "密码与确认密码不一致"},
        {"equal: the same", "equal", "密码", "abcdefgh", "确认密码", "abcdefgh", nullptr, std::nullopt},
        // select
        {"select: an unticked box", "select", "我已阅读并同意《律师会员声明及条款》", false, "", nullptr, nullptr,
         "我已阅读并同意《律师会员声明及条款》必须选取"},
        {"select: a ticked box", "select", "条款", true, "", nullptr, nullptr, std::nullopt},
        {"select: absent", "select", "条款", nullptr, "", nullptr, nullptr, "条款必须选取"},
        {"select: the empty text", "select", "行业", "", "", nullptr, nullptr, "行业必须选取"},
        {"select: an empty list", "select", "行业", json::array(), "", nullptr, nullptr, "行业必须选取"},
        {"select: a picked option (a table) stands for its key", "select", "行业", json{{"key", "firm"}}, "", nullptr,
         nullptr, std::nullopt},
        // greater / less
        {"greater: below", "greater", "人数", "2", "", 3, nullptr, "人数至少为3"},
        {"greater: the empty text counts 0", "greater", "人数", "", "", 0.5, nullptr, "人数至少为0.5"},
        {"greater: not a number fails", "greater", "人数", "many", "", 3, nullptr, "人数至少为3"},
        {"greater: equal passes", "greater", "人数", 3, "", "3", nullptr, std::nullopt},
        {"less: 5 against the empty text", "less", "人数", 5, "", "", nullptr, "人数不可超过0"},
        {"less: with a second name", "less", "开始", 5, "结束", 4, nullptr, "开始不可超过结束"},
        {"less: within", "less", "人数", "4", "", 5, nullptr, std::nullopt},
        {"less: not a number fails", "less", "人数", "0x10", "", 50, nullptr, "人数不可超过50"},
        {"less: a large limit in plain form", "less", "人数", 2e20, "", 1e20, nullptr, "人数不可超过100000000000000000000"},
        // future
        {"future: today passes", "future", "日期", today.year, "", today.month, today.day, std::nullopt},
        {"future: yesterday fails", "future", "日期", yesterday.year, "", yesterday.month, yesterday.day,
         "日期不能小于今天"},
        {"future: tomorrow, as texts", "future", "日期", std::to_string(tomorrow.year), "",
         std::to_string(tomorrow.month), std::to_string(tomorrow.day), std::nullopt},
        {"future: a month that is no number fails", "future", "日期", today.year, "", "五月", 1, "日期不能小于今天"},
        {"future: an absent day fails", "future", "日期", today.year + 1, "", 1, nullptr, "日期不能小于今天"},
        // email
        {"email: an address", "email", "邮箱", "demo@example.com", "", nullptr, nullptr, std::nullopt},
        {"email: the run may stand anywhere", "email", "邮箱", "我的 a.b+c@x-y.cn 地址", "", nullptr, nullptr,
         std::nullopt},
        {"email: no dot after the at", "email", "邮箱", "demo@example", "", nullptr, nullptr, "邮箱格式不正确"},
        {"email: one letter after the last dot", "email", "邮箱", "a@b.c", "", nullptr, nullptr, "邮箱格式不正确"},
        {"email: nothing before the at", "email", "邮箱", "@b.cn", "", nullptr, nullptr, "邮箱格式不正确"},
        {"email: absent fails", "email", "邮箱", nullptr, "", nullptr, nullptr, "邮箱格式不正确"},
        // one, pgreater, pequal
        {"one: both empty", "one", "手机", "", "邮箱", nullptr, nullptr, "手机与邮箱必须择一填写"},
        {"one: the second given", "one", "手机", "", "邮箱", "a@b.cn", nullptr, std::nullopt},
        {"pgreater: too few", "pgreater", "照片", json::array({1}), "", 2, nullptr, "照片至少2张"},
        {"pgreater: absent", "pgreater", "照片", nullptr, "", 1, nullptr, "照片至少1张"},
        {"pgreater: enough", "pgreater", "照片", json::array({1, 2}), "", 2, nullptr, std::nullopt},
        {"pequal: not exactly", "pequal", "证件", json::array({1, 2, 3}), "", 2, nullptr, "证件必须上传"},
        {"pequal: exactly", "pequal", "证件", json::array({1, 2}), "", 2, nullptr, std::nullopt},
        // unknown rules
        {"an unknown rule passes", "phone", "手机", "", "", nullptr, nullptr, std::nullopt},
        {"an empty rule name passes", "", "手机", nullptr, "", nullptr, nullptr, std::nullopt},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every failing row, each
    // marked by its `what`. An empty optional equals only another empty one, so a passing rule
    // must return no message at all, not an empty text.
    for (const auto& c : cases)
        EXPECT_EQ(ruleFailure(c.rule, c.name1, c.value1, c.name2, c.value2, c.value3), c.message) << c.what;
}

// The lengths follow from UTF-8 bytes: an ASCII character counts 1 and each byte of a longer
// character counts a third. So 律师ab is 6/3 + 2 = 4, é with two bytes is 2/3, and the emoji with
// four is 4/3. Lengths can therefore be fractions, and the limits are compared with those.
TEST(CheckDataRules, CharLengthCountsAChineseCharacterAsOne) {
    struct Case {
        std::string text;
        double length;
    } cases[] = {{"", 0}, {"ab", 2}, {"律师ab", 4}, {"律师事务所法院八", 8}, {"é", 2.0 / 3}, {"😀", 4.0 / 3}};
    // Thirds have no exact binary form, so the comparison allows the few units of rounding that
    // EXPECT_DOUBLE_EQ accepts.
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(shell::charLength(c.text), c.length) << c.text;
}

// These texts end up inside messages, as the limits in the table above do. The form has no
// exponent, no trailing zeros and no sign on zero: 1e20 is written out with its twenty zeros, 8
// gets no decimal point, and -0.0 gives "0".
TEST(CheckDataRules, NumbersInPlainDecimalForm) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {{8, "8"}, {0.5, "0.5"}, {-3, "-3"}, {-0.0, "0"}, {1e20, "100000000000000000000"}, {0.0001, "0.0001"}};
    for (const auto& c : cases) EXPECT_EQ(shell::plainNumber(c.value), c.text) << c.value;
}
