// The API client: every request the app makes goes through callApi, which
// adds the headers and the cookie jar, shows the activity indicator, prints
// the masked debug blocks, decodes the answer at the answer edge and hands
// it to the caller's handlers. The pure rules it applies are in api.h.
#pragma once
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "shell/api.h"

namespace shell {

class Alerts;
struct Environment;

// callApi's optional settings.
struct CallOptions {
    bool hideActivityIndicator = false;
    double timeout = 7;  // seconds; <= 0 takes the default
};

class ApiClient {
public:
    using Callback = std::function<void(const nlohmann::json& result)>;
    using ErrorHandler = std::function<void(const nlohmann::json& result, std::optional<int> status)>;

    ApiClient(const Environment& env, Alerts& alerts);
    ~ApiClient();
    ApiClient(const ApiClient&) = delete;
    ApiClient& operator=(const ApiClient&) = delete;

    // Forgets the cookies, headers and the latch of an earlier start.
    void reset();

    // `params`: a JSON object or null. The result is the decoded JSON when
    // the Content-Type contains "json", else the body as a JSON string. A
    // transport failure reaches errorHandler with {"transportError": text}
    // and no status (once per 5000 ms window).
    void callApi(const std::string& api, const std::string& method, const nlohmann::json* params,
                 Callback callBack = {}, ErrorHandler errorHandler = {}, const CallOptions& options = {});
    void callApi(const std::string& api, const std::string& method, const nlohmann::json& params,
                 Callback callBack = {}, ErrorHandler errorHandler = {}, const CallOptions& options = {}) {
        callApi(api, method, &params, std::move(callBack), std::move(errorHandler), options);
    }
    // The error handler of a call whose answer fills a screen: a failure
    // status shows the server's message or "发生错误", titled "错误"; a lost
    // connection "连线发生异常" (already limited to one per 5000 ms).
    void showCallFailure(const nlohmann::json& result, std::optional<int> status);

    // Answer handlers that failed on a value they could not read (each one
    // was reported to the user as "发生错误"); the fuzzers require none.
    int handlerFaults() const { return handlerFaults_; }
    // The network-error latch: on for 5000 ms after a reported transport failure.
    bool isNetworkError() const;
    std::string getCookies(bool isJsessionidToLowerCase = false, bool isEncode = false) const;
    // The header map with its Cookie entry refreshed for a request to
    // `address`: the jar is the service's, filled only from answers of the
    // service's origin and sent only there; any other address gets no Cookie.
    const HeaderMap& getHeaders(const std::string& address);
    // The same for the service itself.
    const HeaderMap& getHeaders();
    std::string printParams(const nlohmann::json& params, bool disableOutput = false) const;

    HeaderMap headers;
    CookieJar headersCookie;  // lives in memory for the run only

private:
    bool ofServiceOrigin(const std::string& address) const;
    void reportTransportFailure(const nlohmann::json& record, const ErrorHandler& errorHandler);
    void deliverAnswer(const nlohmann::json& result, int status, const Callback& callBack,
                       const ErrorHandler& errorHandler);

    const Environment& env_;
    Alerts& alerts_;
    int handlerFaults_ = 0;
    int indicatorCalls_ = 0;  // calls out that showed the activity indicator
    NetworkErrorLatch networkLatch_;
    // Answers arriving after the client is gone find nothing to run on.
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

}  // namespace shell
