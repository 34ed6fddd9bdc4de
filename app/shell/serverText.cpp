#include "shell/serverText.h"

#include <array>
#include <cstdint>

namespace shell {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// One character of `s` at `i`: its code point and its length in bytes. A
// byte that does not begin a well-formed sequence (an overlong form, a
// surrogate, a value past U+10FFFF, a sequence cut short) is U+FFFD, one byte.
std::pair<char32_t, std::size_t> decodeAt(std::string_view s, std::size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) return {b0, 1};
    std::size_t len = 0;
    char32_t cp = 0, least = 0;
    if ((b0 & 0xE0) == 0xC0) len = 2, cp = b0 & 0x1F, least = 0x80;
    else if ((b0 & 0xF0) == 0xE0) len = 3, cp = b0 & 0x0F, least = 0x800;
    else if ((b0 & 0xF8) == 0xF0) len = 4, cp = b0 & 0x07, least = 0x10000;
    else return {kReplacement, 1};
    if (i + len > s.size()) return {kReplacement, 1};
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return {kReplacement, 1};
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {kReplacement, 1};
    return {cp, len};
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool isBlank(char32_t cp) {
    return cp <= 0x20 || cp == 0x7F || cp == 0xA0 || cp == 0x2028 || cp == 0x2029 || cp == 0xFEFF;
}

// Collects characters and stops taking them once the text is known to be
// longer than `max`; a text that was longer keeps `max - 1` and "…".
class Cutter {
public:
    explicit Cutter(std::size_t max) : max_(max) {}
    bool full() const { return over_; }
    std::size_t count() const { return count_; }
    void add(char32_t cp) {
        if (count_ == max_) {
            over_ = true;
            return;
        }
        appendUtf8(out_, cp);
        ++count_;
        // Where a cut leaves room for the "…".
        if (count_ + 1 == max_) cut_ = out_.size();
    }
    // `trimBlank`: a blank the cut leaves at the end goes, so that "…"
    // follows the last word.
    std::string take(bool trimBlank) {
        if (over_) {
            out_.resize(cut_);
            if (trimBlank && !out_.empty() && out_.back() == ' ') out_.pop_back();
            if (max_ > 0) out_ += "…";
        }
        return std::move(out_);
    }

private:
    std::size_t max_;
    std::size_t count_ = 0, cut_ = 0;
    bool over_ = false;
    std::string out_;
};

// Collects characters as a Cutter does, blanks collapsed and trimmed.
class Writer {
public:
    explicit Writer(std::size_t max) : text_(max) {}
    bool full() const { return text_.full(); }
    void blank() { pendingBlank_ = text_.count() > 0; }
    void put(char32_t cp) {
        if (text_.full()) return;
        if (isBlank(cp)) {
            blank();
            return;
        }
        if (pendingBlank_) {
            pendingBlank_ = false;
            text_.add(U' ');
            if (text_.full()) return;
        }
        text_.add(cp);
    }
    std::string take() { return text_.take(true); }

private:
    Cutter text_;
    bool pendingBlank_ = false;
};

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Where `needle` (lower case) next begins in `s` from `from`, any case; npos when nowhere.
std::size_t findNoCase(std::string_view s, std::string_view needle, std::size_t from) {
    if (needle.size() > s.size()) return std::string_view::npos;
    for (std::size_t i = from; i + needle.size() <= s.size(); ++i) {
        std::size_t k = 0;
        while (k < needle.size() && lower(s[i + k]) == needle[k]) ++k;
        if (k == needle.size()) return i;
    }
    return std::string_view::npos;
}

bool isBlockTag(std::string_view name) {
    static constexpr std::array<std::string_view, 24> blocks = {
        "br", "p", "div", "li", "ul", "ol", "tr", "td", "th", "table", "h1", "h2",
        "h3", "h4", "h5", "h6", "title", "head", "body", "html", "section", "article", "header", "footer"};
    for (const auto b : blocks)
        if (name == b) return true;
    return false;
}

// The character an entity at `i` ("&...;") stands for and its length; none
// (length 0) when it is not one this reader knows.
std::pair<char32_t, std::size_t> entityAt(std::string_view s, std::size_t i) {
    // Entities are short: the ";" is looked for only that far, so a text of
    // many "&" is read once.
    const std::size_t found = s.substr(i + 1, 11).find(';');
    if (found == std::string_view::npos) return {0, 0};
    const std::size_t semi = i + 1 + found;
    const std::string_view body = s.substr(i + 1, semi - i - 1);
    const std::size_t len = semi - i + 1;
    if (body.size() >= 2 && body[0] == '#') {
        const bool hex = body[1] == 'x' || body[1] == 'X';
        const std::string_view digits = body.substr(hex ? 2 : 1);
        if (digits.empty()) return {0, 0};
        std::uint32_t v = 0;
        for (const char c : digits) {
            int d = -1;
            if (c >= '0' && c <= '9') d = c - '0';
            else if (hex && lower(c) >= 'a' && lower(c) <= 'f') d = lower(c) - 'a' + 10;
            if (d < 0) return {0, 0};
            v = v * (hex ? 16u : 10u) + static_cast<std::uint32_t>(d);
            if (v > 0x10FFFF) v = 0x110000;  // stays out of range, no overflow
        }
        const char32_t cp = v == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF) ? kReplacement : char32_t(v);
        return {cp, len};
    }
    static constexpr std::array<std::pair<std::string_view, char32_t>, 6> named = {
        {{"amp", U'&'}, {"lt", U'<'}, {"gt", U'>'}, {"quot", U'"'}, {"apos", U'\''}, {"nbsp", 0xA0}}};
    for (const auto& [name, cp] : named)
        if (body == name) return {cp, len};
    return {0, 0};
}

// Past the tag that begins at `i` (s[i] == '<', a tag's start follows); a
// block tag makes a blank.
std::size_t skipTag(std::string_view s, std::size_t i, Writer& w) {
    if (s.substr(i, 4) == "<!--") {
        const std::size_t end = s.find("-->", i + 4);
        return end == std::string_view::npos ? s.size() : end + 3;
    }
    std::size_t p = i + 1;
    const bool closing = p < s.size() && s[p] == '/';
    if (closing) ++p;
    std::string name;
    while (p < s.size() && name.size() < 16 && (isAsciiLetter(s[p]) || (s[p] >= '0' && s[p] <= '9')))
        name += lower(s[p++]);
    const std::size_t close = s.find('>', p);
    std::size_t next = close == std::string_view::npos ? s.size() : close + 1;
    if (!closing && (name == "script" || name == "style")) {
        // What a script or a style holds is no text of the page.
        const std::size_t end = findNoCase(s, name == "script" ? "</script" : "</style", next);
        if (end == std::string_view::npos) return s.size();
        const std::size_t endClose = s.find('>', end);
        next = endClose == std::string_view::npos ? s.size() : endClose + 1;
    }
    if (isBlockTag(name)) w.blank();
    return next;
}

bool startsTag(std::string_view s, std::size_t i) {
    if (i + 1 >= s.size()) return false;
    const char c = s[i + 1];
    return isAsciiLetter(c) || c == '/' || c == '!' || c == '?';
}

}  // namespace

std::string cutText(std::string_view text, std::size_t maxChars) {
    Cutter c(maxChars);
    for (std::size_t i = 0; i < text.size() && !c.full();) {
        const auto [cp, len] = decodeAt(text, i);
        c.add(cp);
        i += len;
    }
    return c.take(false);
}

std::string plainText(std::string_view s, std::size_t maxChars) {
    Writer w(maxChars);
    for (std::size_t i = 0; i < s.size() && !w.full();) {
        if (s[i] == '<' && startsTag(s, i)) {
            i = skipTag(s, i, w);
            continue;
        }
        if (s[i] == '&') {
            if (const auto [cp, len] = entityAt(s, i); len > 0) {
                w.put(cp);
                i += len;
                continue;
            }
        }
        const auto [cp, len] = decodeAt(s, i);
        w.put(cp);
        i += len;
    }
    return w.take();
}

}  // namespace shell
