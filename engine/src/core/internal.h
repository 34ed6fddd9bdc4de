// Engine-internal seams between the runtime and the service modules.
// Never included from outside engine/src.
#pragma once
#include <engine/platform.h>
#include <engine/types.h>

#include <string>

class QImage;

namespace engine {
struct Notification;
}

namespace engine::detail {

// Called once by the Runtime before anything else uses the services.
void setAppIdentity(const AppIdentity& identity);
void setContentMetrics(const ContentMetrics& metrics);
void initDevice(const std::string& profileName);
void initFiles(const std::string& documentsDir, const std::string& tempDir, const std::string& resourceDir);
void initSecureStore(bool memoryOnly);
void initSystem(bool headless);
// Called by the Runtime on its way down, while the application object still
// exists: aborts pending requests, drops the transport and the secure store,
// removes a temporary folder the engine made.
void shutdownServices();

// Folders removed should a fatal signal (SIGINT, SIGTERM, SIGHUP) end the
// process; the engine's temporary folder is one.
void removeOnFatalSignal(const std::string& dir);
void keepOnFatalSignal(const std::string& dir);

// Hands an application event ("applicationStart", "applicationSuspend", ...)
// or a notification to the handler the app registered, if any.
void fireSystemEvent(const std::string& type);
void fireNotification(const Notification& notification);

// Shows a small transient notice at the bottom of the screen (simulator
// stand-in for what a phone hands to the system, e.g. the dialler).
void showNotice(const std::string& text);

// Resolves an image or resource path: "assets/x.png" against the resource
// folder, absolute paths as they are; prefers the variant of the largest
// image suffix whose scale `scale` reaches (contentMetrics()). Answers the
// chosen path and the variant's scale (1 for the plain file).
std::pair<std::string, double> resolveImage(const std::string& file, double scale);

// The image capture() last wrote to `path` while the file is still that one;
// a null image otherwise.
QImage capturedImage(const std::string& path);

// A mask image as coverage: white shows, black hides, a transparent pixel
// hides. Safe on any thread.
QImage maskCoverage(const QImage& mask);

}  // namespace engine::detail
