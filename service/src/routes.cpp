#include "routes.h"

// The result of parseKind is ignored, so a route using this must have kKindPattern as its first
// capture group.
Kind kindOf(const httplib::Request& req) {
    Kind k = Kind::Lawyer;
    parseKind(req.matches[1].str(), k);
    return k;
}

void answerData(const RouteContext& c, const httplib::Request& req, httplib::Response& res, DataCall call) {
    if (!paramsValid(req)) return sendFailure(res, "参数不是有效的 UTF-8 文本");
    try {
        sendEnvelope(res, call(c, req, paramsOf(req)));
    } catch (const ApiError& e) {
        // ApiError derives from std::exception, so this handler has to come first or its text
        // would be replaced by the general one.
        sendFailure(res, e.what());
    } catch (const std::exception&) {
        sendFailure(res, "服务器内部错误");
    }
}

void answerDataText(const RouteContext& c, const httplib::Request& req, httplib::Response& res, DataTextCall call) {
    if (!paramsValid(req)) return sendFailure(res, "参数不是有效的 UTF-8 文本");
    try {
        // The call must not return null. The temporary pointer keeps the text alive until
        // sendEnvelopeText returns.
        sendEnvelopeText(res, *call(c, req, paramsOf(req)));
    } catch (const ApiError& e) {
        sendFailure(res, e.what());
    } catch (const std::exception&) {
        sendFailure(res, "服务器内部错误");
    }
}

void answerMember(const RouteContext& c, const httplib::Request& req, httplib::Response& res, MemberCall call) {
    MemberRequest r;
    std::string error;
    if (!memberFields(req, r, error)) return sendMember(res, failure(400, error));
    r.address = req.remote_addr;
    try {
        sendMember(res, (c.members.*call)(r));
    } catch (const std::exception&) {
        sendMember(res, failure(500, "服务器内部错误"));
    }
}

namespace {

void unknownData(const RouteContext&, const httplib::Request&, httplib::Response& res) {
    sendFailure(res, "未知的接口", 404);
}

void unknownMember(const RouteContext&, const httplib::Request&, httplib::Response& res) {
    sendMember(res, failure(404, "未知的接口"));
}

}  // namespace

std::vector<Route> unknownRoutes() {
    return {
        {Method::Get, "/rest/.*", unknownData},
        {Method::Get, "/member(/.*)?", unknownMember},
        {Method::Post, "/member(/.*)?", unknownMember},
        {Method::Delete, "/member(/.*)?", unknownMember},
    };
}

namespace {

// The path a request asked for, as far as it is known: the decoded path, or
// for a request line the HTTP library could not take apart (an unknown method
// or version, a second "?") the raw target; an absolute target
// ("http://host/member/...") by its path part.
std::string_view askedPath(const httplib::Request& req) {
    std::string_view path = req.path.empty() ? std::string_view(req.target) : std::string_view(req.path);
    for (std::string_view scheme : {"http://", "https://"})
        if (path.substr(0, scheme.size()) == scheme) {
            const size_t slash = path.find('/', scheme.size());
            path = slash == std::string_view::npos ? std::string_view() : path.substr(slash);
        }
    return path.substr(0, path.find('?'));
}

}  // namespace

void answerUnrouted(const httplib::Request& req, httplib::Response& res, const std::string& message) {
    const std::string_view path = askedPath(req);
    if (path == "/member" || path.substr(0, 8) == "/member/") {
        sendMember(res, failure(res.status, message));
    } else if (path.empty()) {
        // Nothing of the request line is known (it was too long to read):
        // a body that either service's reader takes as a failure.
        res.set_content(jsonText({{"success", false}, {"lastError", message}, {"message", message}}), kJson);
    } else {
        res.set_content(jsonText({{"success", false}, {"lastError", message}}), kJson);
    }
}
