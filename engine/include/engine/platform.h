// Device facts, files, secure credential storage, HTTP, JSON helpers and
// percent-encoding.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// Who the app is, as the platform sees it. The engine names no app: each
// field it leaves empty falls back on `name`.
struct AppIdentity {
    std::string name = "engine-app";  // the application's name (settings and data folders)
    std::string credentialService{};    // the secure store's service name
    std::string accessibleName{};       // the stage's name to screen readers
    std::string windowTitle{};          // the simulator window's title, before " — PROFILE"
    std::string tempPrefix{};           // the temporary folder's name before "-XXXXXX"
};
// The identity the runtime was given, with its fallbacks filled in.
const AppIdentity& appIdentity();

// The content area and the resolution variants of images, the one source for
// both. The nominal area fits the screen whole; the actual one grows along the
// screen's longer side. An image "x.png" has variants "x@2x.png" ... used from
// the content scale each names.
struct ImageSuffix {
    std::string suffix{};
    double minContentScale = 1;
};
struct ContentMetrics {
    double width = 320, height = 480;
    std::vector<ImageSuffix> imageSuffixes{{"@2x", 2}, {"@3x", 3}};
};
const ContentMetrics& contentMetrics();

struct DeviceInfo {
    std::string profile{};        // "iphone6", ...
    std::string platformName{};   // "iPhone OS", "Android"
    std::string platformVersion{};
    std::string model{};          // "iPhone", "iPad", "Nexus 5"
    int pixelWidth = 640, pixelHeight = 960;
    double contentWidth = 320, contentHeight = 480;
    double contentScale = 2;    // pixels per content unit
    double statusBarHeight = 20;
};
const DeviceInfo& device();
// Known profiles: iphone4s-ios8, iphone6, iphone6plus, ipad, android.
std::optional<DeviceInfo> deviceProfile(const std::string& name, const ContentMetrics& metrics = contentMetrics());
std::vector<std::string> deviceProfiles();
void setStatusBarHidden(bool hidden);
bool statusBarHidden();

namespace files {
std::string documentsDir();
std::string tempDir();
std::string resourceDir();
std::string documentsPath(const std::string& name);
std::string tempPath(const std::string& name);
std::optional<std::string> read(const std::string& path);
bool write(const std::string& path, const std::string& content);
// The same for a file that need not outlive the machine (the temporary
// folder's pages): replaced whole as well, but not forced to the disk first,
// which can take longer than the rest of the write.
bool writeScratch(const std::string& path, const std::string& content);
bool exists(const std::string& path);
bool remove(const std::string& path);
}  // namespace files

// Secure credential storage (the platform keychain; in tests a memory store).
class SecureStore {
public:
    virtual ~SecureStore() = default;
    virtual std::optional<std::string> get(const std::string& key) = 0;
    // The same answer through `done`, without waiting for it: the platform
    // keychain starts the read and answers from the event loop once its
    // service does (or, unreachable, from memory), so nothing on the UI
    // thread stands still meanwhile. `done` runs at most once; not at all
    // when the store is dropped before it answers. This default answers at
    // once, from get().
    virtual void read(const std::string& key, std::function<void(std::optional<std::string>)> done) {
        done(get(key));
    }
    virtual bool set(const std::string& key, const std::string& value) = 0;
    virtual bool remove(const std::string& key) = 0;
    // Whether what is set now outlives the run. False once a keychain that
    // could not be reached keeps its values in memory only.
    virtual bool keepsAcrossRuns() const { return true; }
};
SecureStore& secureStore();
void setSecureStore(std::unique_ptr<SecureStore> store);
std::unique_ptr<SecureStore> makeMemoryStore();
// The platform keychain. When no keychain is reachable it keeps the values in
// memory for the rest of the run and never writes them anywhere. Without a
// session bus (DBUS_SESSION_BUS_ADDRESS unset) no bus is started for it: the
// store is the memory one from the first use.
// `service` names the entries' service; empty: the app's credential service.
std::unique_ptr<SecureStore> makeKeychainStore(const std::string& service = {});

struct HttpRequest {
    std::string method = "GET";
    std::string url{};
    std::map<std::string, std::string> headers{};
    std::string body{};
    double timeoutSeconds = 7;  // a deadline for the whole exchange from the send, not for silence
    bool followRedirects = true;
    std::string responseFile{};  // save the body into this file (2xx answers only)
};

struct HttpResponse {
    bool isError = false;          // transport failure: no status
    std::string errorMessage{};
    int status = 0;
    // Header names as received; repeated headers joined with "\n".
    std::map<std::string, std::string> headers{};
    std::string body{};
    std::string responseFile{};  // the file written, when one was asked for and written
};

// The transport behind every request; tests install a scripted one.
class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    virtual int send(const HttpRequest& request, std::function<void(const HttpResponse&)> done) = 0;
    virtual void cancel(int id) = 0;
    virtual int inFlight() const = 0;
};
HttpTransport& http();
void setHttpTransport(std::unique_ptr<HttpTransport> transport);
std::unique_ptr<HttpTransport> makeNetworkTransport();

namespace url {
// Percent-encodes every byte outside A-Z a-z 0-9 - _ . ~ (upper-case hex).
std::string encode(const std::string& s);
// Decodes %XX sequences ("+" stays "+"); malformed sequences stay as they are.
std::string decode(const std::string& s);
}  // namespace url

}  // namespace engine
