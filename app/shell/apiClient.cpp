#include "shell/apiClient.h"

#include <engine/clock.h>
#include <engine/native.h>
#include <engine/platform.h>

#include "shell/alerts.h"
#include "shell/answer.h"
#include "shell/environment.h"
#include "shell/service.h"

namespace shell {

using nlohmann::json;

ApiClient::ApiClient(const Environment& env, Alerts& alerts) : env_(env), alerts_(alerts) {}

ApiClient::~ApiClient() = default;

void ApiClient::reset() {
    networkLatch_ = {};
    headers.clear();
    headersCookie.clear();
}

bool ApiClient::isNetworkError() const { return networkLatch_.on(engine::now()); }

std::string ApiClient::getCookies(bool isJsessionidToLowerCase, bool isEncode) const {
    return cookieHeader(headersCookie, isJsessionidToLowerCase, isEncode);
}

bool ApiClient::ofServiceOrigin(const std::string& address) const {
    const std::string origin = originOf(address);
    return !origin.empty() && origin == originOf(env_.serverApiUrl);
}

const HeaderMap& ApiClient::getHeaders() { return getHeaders(env_.serverApiUrl); }

const HeaderMap& ApiClient::getHeaders(const std::string& address) {
    std::string cookies = ofServiceOrigin(address) ? getCookies() : std::string();
    if (cookies.empty()) {
        headers.erase("Cookie");
    } else {
        headers["Cookie"] = cookies;
    }
    return headers;
}

std::string ApiClient::printParams(const json& params, bool disableOutput) const {
    std::string text = formatParams(params);
    if (!disableOutput) env_.debugLog(text);
    return text;
}

void ApiClient::reportTransportFailure(const json& record, const ErrorHandler& errorHandler) {
    if (!networkLatch_.admit(engine::now())) return;  // inside the window: dropped with its handler
    if (errorHandler) {
        errorHandler(record, std::nullopt);
    } else {
        alerts_.showMessage(json(), "连线发生异常", std::string("错误"));
    }
}

void ApiClient::showCallFailure(const json& result, std::optional<int> status) {
    if (!status) {
        alerts_.showMessage(json(), "连线发生异常", std::string("错误"));
        return;
    }
    alerts_.showMessage(serverMessage(result), "发生错误", std::string("错误"));
}

void ApiClient::deliverAnswer(const json& result, int status, const Callback& callBack, const ErrorHandler& errorHandler) {
    // Handlers read answers through the non-throwing accessors of
    // shell/answer.h; this is the last line should one still meet a value it
    // cannot take: the screen stays as it is and the user hears of it.
    try {
        if (status == 200) {
            if (callBack) callBack(result);
        } else if (errorHandler) {
            errorHandler(result, status);
        }
    } catch (const std::exception& e) {
        ++handlerFaults_;
        env_.debugLog(std::string("answer handler failed: ") + e.what());
        alerts_.showMessage(json(), "发生错误", std::string("错误"));
    }
}

void ApiClient::callApi(const std::string& api, const std::string& method, const json* params, Callback callBack,
                  ErrorHandler errorHandler, const CallOptions& options) {
    const bool indicator = !options.hideActivityIndicator;

    engine::HttpRequest request;
    request.method = method;
    request.url = requestAddress(api, env_.serverApiUrl);
    request.headers = getHeaders(request.url);
    // The transport follows a redirect only within the request's origin.
    request.followRedirects = true;
    request.timeoutSeconds = options.timeout > 0 ? options.timeout : 7;
    if (sendsJsonBody(method, api)) {
        // The body travels from memory with its own request: no staging file
        // (it would keep passwords in clear), and two quick requests cannot
        // pick up each other's body.
        request.body = params ? params->dump(-1, ' ', false, json::error_handler_t::replace) : std::string("null");
        request.headers["content-type"] = "application/json";
    } else if (params) {
        request.url += buildQuery(*params);
    }

    if (env_.debugable) writeDebug(requestDebugText(request.url, method, params, request.headers));

    if (indicator) ++indicatorCalls_;
    engine::setActivityIndicator(indicator, indicatorCalls_ > 0);

    const bool secretBody = service::issuesToken(request.url);
    const bool serviceAnswer = ofServiceOrigin(request.url);
    std::weak_ptr<char> alive = alive_;
    engine::http().send(request, [this, alive, indicator, secretBody, serviceAnswer, callBack = std::move(callBack),
                                  errorHandler = std::move(errorHandler)](const engine::HttpResponse& response) {
        if (alive.expired()) return;
        // The indicator stays in sight for a second after the answer, but it
        // takes touches only while a call it was shown for is still out.
        if (indicator) --indicatorCalls_;
        engine::setActivityIndicator(indicator, indicatorCalls_ > 0);

        const std::string* contentType = findHeader(response.headers, "Content-Type");
        const bool isJson = contentType && contentType->find("json") != std::string::npos;
        if (env_.debugable) {
            AnswerDebug d{response.isError, response.errorMessage, response.status,
                                 isJson ? "json" : "text", response.body, response.headers, secretBody};
            writeDebug(responseDebugText(d));
        }

        if (response.isError) {
            reportTransportFailure(json{{"transportError", response.errorMessage}}, errorHandler);
        } else {
            // Cookies of another origin are not the service's: never kept.
            if (const std::string* setCookie = findHeader(response.headers, "Set-Cookie");
                serviceAnswer && setCookie && !setCookie->empty()) {
                applySetCookie(headersCookie, *setCookie);
            }
            json result = response.body;
            if (isJson) {
                // An answer declared as JSON that does not decode, or is too
                // large or too deep to be a real answer, is handed on as its
                // raw body text, like any text answer.
                if (auto decoded = decodeAnswer(response.body)) {
                    result = std::move(*decoded);
                    if (serviceAnswer) applyBodyCookies(headersCookie, result);
                }
            }
            deliverAnswer(result, response.status, callBack, errorHandler);
        }

        if (indicator && !alive.expired()) {
            engine::timer(1000, [] { engine::setActivityIndicator(false); });
        }
    });
}

}  // namespace shell
