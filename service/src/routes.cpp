/*
 * Turns what a data or member call returns or throws into an HTTP reply. Both data functions check
 * that the request is UTF-8 before paramsOf reads it, then put the payload or the failure in an
 * envelope. Member requests are first unpacked into a MemberRequest, and their replies go out
 * without that envelope.
 */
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
        {Method::Get, "/member/.*", unknownMember},
        {Method::Post, "/member/.*", unknownMember},
        {Method::Delete, "/member/.*", unknownMember},
    };
}
