// Settings fixed at build time: the content area and its image variants, the
// frame rate, the notification kinds, the
// display's background and the service origin the three base addresses come
// from.
#pragma once
#include <engine/types.h>

#include <array>

#ifndef LEGAL_DEFAULT_ORIGIN
#define LEGAL_DEFAULT_ORIGIN "http://127.0.0.1:8600"
#endif
#ifndef LEGAL_ANDROID_SENDER_ID
#define LEGAL_ANDROID_SENDER_ID ""
#endif

namespace config {

// Nominal content area; the actual one follows the device (adaptive
// scaling). The engine gets it, with the image variants, at start-up.
inline constexpr double contentWidth = 320;
inline constexpr double contentHeight = 480;
// An image file "name@2x.png" is taken from a content scale of 2 up, and
// "name@3x.png" from 3 up.
struct ImageSuffix {
    const char* suffix;
    double minContentScale;
};
inline constexpr std::array<ImageSuffix, 2> imageSuffixes{{{"@2x", 2.0}, {"@3x", 3.0}}};

inline constexpr int fps = 30;

// Notification kinds asked for on iOS; Android registers with the push
// sender's project number instead.
inline constexpr std::array<const char*, 4> iosNotificationKinds{"badge", "sound", "alert", "newsstand"};
inline constexpr const char* androidSenderId = LEGAL_ANDROID_SENDER_ID;

// The display's default background (light grey-blue); screens without a
// background of their own show it. The runtime takes it at construction.
inline constexpr engine::Color background = engine::Color::rgb(236, 240, 245);

// The service origin unless --origin gives another one.
inline constexpr const char* defaultOrigin = LEGAL_DEFAULT_ORIGIN;

}  // namespace config
