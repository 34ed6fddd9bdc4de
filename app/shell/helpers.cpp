#include "shell/helpers.h"

#include <engine/clock.h>
#include <engine/display.h>
#include <engine/platform.h>
#include <engine/scenes.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <ctime>
#include <map>

#include "App.h"
#include "shell/service.h"

namespace shell {

double round(double val, std::optional<int> decimal) {
    if (!decimal) return std::floor(val + 0.5);
    const double p = std::pow(10.0, *decimal);
    return std::floor(val * p + 0.5) / p;
}

std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        std::size_t at = text.find(sep, start);
        if (at == std::string::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

namespace {

// A table built from name[key]=value items: keys 1..n become a list.
struct BracketTable {
    std::map<long long, std::string> numbered;
    std::map<std::string, std::string> named;

    void append(std::string v) {
        long long n = 1;
        while (numbered.count(n)) ++n;
        numbered[n] = std::move(v);
    }
    nlohmann::json toJson() const {
        bool isList = named.empty();
        long long expect = 1;
        for (const auto& [k, v] : numbered) {
            if (k != expect++) isList = false;
        }
        if (isList) {
            nlohmann::json a = nlohmann::json::array();
            for (const auto& [k, v] : numbered) a.push_back(v);
            return a;
        }
        nlohmann::json o = nlohmann::json::object();
        for (const auto& [k, v] : numbered) o[std::to_string(k)] = v;
        for (const auto& [k, v] : named) o[k] = v;
        return o;
    }
};

std::optional<long long> wholeNumber(const std::string& s) {
    long long v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

}  // namespace

nlohmann::json parseQueryString(const std::string& urlString) {
    nlohmann::json result = nlohmann::json::object();
    const auto q = urlString.find('?');
    if (q == std::string::npos) return result;
    const std::string query = urlString.substr(q + 1);

    std::map<std::string, BracketTable> tables;  // names whose entry is a table
    auto isPlain = [](char c) { return c != '&' && c != '='; };
    std::size_t i = 0;
    while (i < query.size()) {
        if (!isPlain(query[i])) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < query.size() && isPlain(query[j])) ++j;
        if (j + 1 < query.size() && query[j] == '=' && isPlain(query[j + 1])) {
            std::size_t k = j + 1;
            while (k < query.size() && isPlain(query[k])) ++k;
            const std::string name = query.substr(i, j - i);
            std::string value = engine::url::decode(query.substr(j + 1, k - j - 1));
            const auto open = name.find('[');
            if (open != std::string::npos && open > 0 && name.back() == ']') {
                const std::string base = engine::url::decode(name.substr(0, open));
                const std::string key = engine::url::decode(name.substr(open + 1, name.size() - open - 2));
                auto& t = tables[base];
                if (key.empty()) {
                    t.append(std::move(value));
                } else if (auto n = wholeNumber(key)) {
                    t.numbered[*n] = std::move(value);
                } else {
                    t.named[key] = std::move(value);
                }
            } else {
                const std::string key = engine::url::decode(name);
                tables.erase(key);  // a plain value replaces a table
                result[key] = std::move(value);
            }
            i = k;
            continue;
        }
        i = j;
    }
    // Tables are written once at the end: rebuilding one per item made a
    // long list take quadratic time.
    for (const auto& [base, t] : tables) result[base] = t.toJson();
    return result;
}

double fitFontSize(double size, double limit, double step, const std::function<double(double)>& measure) {
    if (step <= 0) step = 2;
    while (size > kSmallestFontSize && measure(size) > limit) size = std::max(kSmallestFontSize, size - step);
    return size;
}

std::string launchImageFor(int w, int h) {
    if (w <= 320) return "assets/default.png";
    if (w <= 640) return h <= 960 ? "assets/default@2x.png" : "assets/default-568h@2x.png";
    if (w <= 750) return "assets/default-667h@2x.png";
    return "assets/default-736h@3x.png";
}

namespace {
std::string lowerText(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool isLoopbackIPv4(const std::string& host) {
    auto parts = split(host, '.');
    if (parts.size() != 4) return false;
    for (const auto& p : parts) {
        if (p.empty() || p.size() > 3 || !std::all_of(p.begin(), p.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        if (std::stoi(p) > 255) return false;
    }
    return parts[0] == "127";
}
}  // namespace

bool originAllowed(const std::string& origin) {
    const auto sep = origin.find("://");
    if (sep == std::string::npos) return false;
    const std::string scheme = lowerText(origin.substr(0, sep));
    std::string authority = origin.substr(sep + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (auto at = authority.rfind('@'); at != std::string::npos) authority = authority.substr(at + 1);
    std::string host;
    if (!authority.empty() && authority[0] == '[') {
        auto close = authority.find(']');
        if (close == std::string::npos) return false;
        host = authority.substr(0, close + 1);
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    host = lowerText(host);
    if (host.empty()) return false;
    if (scheme == "https") return true;
    if (scheme != "http") return false;
    return host == "localhost" || host == "[::1]" || isLoopbackIPv4(host);
}

}  // namespace shell

// ---- App members ---------------------------------------------------------

double App::round(double val, std::optional<int> decimal) { return shell::round(val, decimal); }
std::vector<std::string> App::split(const std::string& text, char sep) { return shell::split(text, sep); }
nlohmann::json App::parseQueryString(const std::string& urlString) { return shell::parseQueryString(urlString); }

std::shared_ptr<engine::Image> App::setSceneBg(engine::Group& sceneGroup) {
    const auto& d = engine::device();
    auto bg = engine::Image::make(&sceneGroup, {.file = "assets/bg.png", .width = 320, .height = 480});
    const double s = std::max(d.contentWidth / 320.0, d.pixelHeight / 480.0);
    bg->setScale(s, s);
    bg->setPosition(d.contentWidth / 2, 240);
    return bg;
}

std::shared_ptr<engine::Image> App::addBackButton(engine::Group& sceneGroup, double left, double top) {
    auto back = engine::Image::make(&sceneGroup, {.file = "assets/icon_back.png", .width = 30, .height = 30});
    back->setAnchor(0, 0);
    back->setPosition(left, top);
    back->setLabel("返回");
    back->onTap([this] { backTo(); });
    return back;
}

// Both fits measure the text object itself, so a wrapping text re-flows at
// each size exactly as it will be drawn.
static void fitText(engine::Text& target, double limit, double step, bool byWidth) {
    const double original = target.font().size;
    const double size = shell::fitFontSize(original, limit, step, [&](double s) {
        target.setFontSize(s);
        return byWidth ? target.width() : target.height();
    });
    target.setFontSize(size);
}

void App::resizeTextFitWidth(double maxWidth, engine::Text& target, double desize) {
    fitText(target, maxWidth, desize, true);
}

void App::resizeTextFitHeight(double maxHeight, engine::Text& target) { fitText(target, maxHeight, 2, false); }

void App::moveFilterPanel(const engine::GroupPtr& parentGroup, std::function<void()> callback) {
    if (isPanelMoving || !parentGroup) return;
    isPanelMoving = true;
    const double to = parentGroup->x() == 0 ? -(engine::device().contentWidth - 40) : 0;
    auto alive = weak();
    engine::TweenOptions screen;
    screen.x = to;
    screen.onComplete = [this, alive, callback = std::move(callback)] {
        if (alive.expired()) return;
        isPanelMoving = false;
        if (callback) callback();
    };
    engine::tween(parentGroup, std::move(screen));
    if (tabBarGroup) {
        engine::TweenOptions bar;
        bar.x = to;
        engine::tween(tabBarGroup, std::move(bar));
    }
}

void App::createCaptcha(engine::GroupPtr sceneGroup, double x, double y) {
    auto next = [this, sceneGroup, x, y] { createCaptcha2(sceneGroup, x, y); };
    callApi(memberApiUrl + service::member::captchaVerify, "GET", nullptr,
            [next](const nlohmann::json&) { next(); },
            [next](const nlohmann::json&, std::optional<int>) { next(); });
}

void App::createCaptcha2(engine::GroupPtr sceneGroup, double x, double y) {
    const std::time_t t = static_cast<std::time_t>(engine::wallClock());
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[16];
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &local);

    engine::HttpRequest request;
    request.method = "GET";
    request.url = memberApiUrl + service::member::captchaImage;
    request.headers = getHeaders();
    request.followRedirects = true;
    request.responseFile = engine::files::tempPath(std::string("C") + stamp + ".jpg");
    auto alive = weak();
    engine::http().send(request, [this, alive, sceneGroup, x, y, path = request.responseFile](
                                     const engine::HttpResponse& r) {
        if (alive.expired()) return;
        // An error page saved as the image would show as a broken captcha:
        // only a 200 answer replaces the image.
        if (r.isError || r.status != 200) return;
        const std::string file = r.responseFile.empty() ? path : r.responseFile;
        if (captcha) captcha->removeSelf();
        captcha = engine::Image::make(sceneGroup ? sceneGroup.get() : nullptr, {.file = file, .x = x, .y = y});
        if (!sceneGroup) captcha->removeSelf();
    });
}

void App::setSceneStamp() {
    engine::scenes().setVariable(getCurrentSceneName() + "_timestamp",
                                 static_cast<long long>(std::floor(engine::wallClock())));
}

std::optional<long long> App::getSceneStamp() const {
    const std::any* v = engine::scenes().variable(getCurrentSceneName() + "_timestamp");
    if (!v) return std::nullopt;
    if (const auto* n = std::any_cast<long long>(v)) return *n;
    return std::nullopt;
}
