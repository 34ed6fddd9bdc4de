// Device facts: the profiles the simulator can pose as, and the one in use;
// the content metrics and the app's identity the runtime was given.
#include "core/internal.h"

#include <algorithm>
#include <array>

namespace engine {
namespace {

struct ProfileRow {
    const char* name{};
    const char* platformName{};
    const char* platformVersion{};
    const char* model{};
    int pixelWidth{}, pixelHeight{};
    double statusBarHeight{};
};

constexpr std::array<ProfileRow, 5> kProfiles{{
    {"iphone4s-ios8", "iPhone OS", "8.4", "iPhone", 640, 960, 20},
    {"iphone6", "iPhone OS", "10.3.1", "iPhone", 750, 1334, 20},
    {"iphone6plus", "iPhone OS", "10.3.1", "iPhone", 1242, 2208, 20},
    {"ipad", "iPhone OS", "10.3.1", "iPad", 1536, 2048, 20},
    {"android", "Android", "7.1", "Nexus 5X", 1080, 1920, 25},
}};

// Adaptive scaling: the nominal area fits the screen whole, and the content
// area grows along the screen's longer side.
DeviceInfo makeInfo(const ProfileRow& row, const ContentMetrics& m) {
    DeviceInfo d;
    d.profile = row.name;
    d.platformName = row.platformName;
    d.platformVersion = row.platformVersion;
    d.model = row.model;
    d.pixelWidth = row.pixelWidth;
    d.pixelHeight = row.pixelHeight;
    d.contentScale = std::min(row.pixelWidth / m.width, row.pixelHeight / m.height);
    d.contentWidth = row.pixelWidth / d.contentScale;
    d.contentHeight = row.pixelHeight / d.contentScale;
    d.statusBarHeight = row.statusBarHeight;
    return d;
}

ContentMetrics& metrics() {
    static ContentMetrics m;
    return m;
}

AppIdentity filledIn(AppIdentity id) {
    if (id.name.empty()) id.name = AppIdentity{}.name;
    for (std::string* field : {&id.credentialService, &id.accessibleName, &id.windowTitle, &id.tempPrefix})
        if (field->empty()) *field = id.name;
    return id;
}

AppIdentity& identity() {
    static AppIdentity id = filledIn({});
    return id;
}

DeviceInfo& current() {
    static DeviceInfo info = *deviceProfile("iphone6");
    return info;
}

bool gStatusBarHidden = false;

}  // namespace

const DeviceInfo& device() { return current(); }

const ContentMetrics& contentMetrics() { return metrics(); }
const AppIdentity& appIdentity() { return identity(); }

std::optional<DeviceInfo> deviceProfile(const std::string& name, const ContentMetrics& m) {
    for (const auto& row : kProfiles)
        if (name == row.name) return makeInfo(row, m);
    return std::nullopt;
}

std::vector<std::string> deviceProfiles() {
    std::vector<std::string> names;
    for (const auto& row : kProfiles) names.emplace_back(row.name);
    return names;
}

void setStatusBarHidden(bool hidden) { gStatusBarHidden = hidden; }
bool statusBarHidden() { return gStatusBarHidden; }

namespace detail {

void setContentMetrics(const ContentMetrics& m) {
    ContentMetrics& mine = metrics();
    mine = m;
    if (mine.width <= 0 || mine.height <= 0) {
        mine.width = ContentMetrics{}.width;
        mine.height = ContentMetrics{}.height;
    }
}

void setAppIdentity(const AppIdentity& given) { identity() = filledIn(given); }

void initDevice(const std::string& profileName) {
    // An unknown name keeps the default; the runtime rejects such names
    // before it gets here.
    current() = deviceProfile(profileName).value_or(*deviceProfile("iphone6"));
    gStatusBarHidden = false;
}

}  // namespace detail
}  // namespace engine
