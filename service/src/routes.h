// The service's route table: each route is a method, a path pattern and a
// named handler. The handlers live by concern in routes_*.cpp; server.cpp
// registers the tables in order, the catch-alls of /rest and /member last.
#pragma once

#include <httplib.h>

#include <string>
#include <vector>

#include "http_io.h"
#include "member.h"
#include "query.h"

struct ServerConfig;

// What the handlers read: the data, the members, the configuration (whose
// port is known once bound) and, for the article search, the title and plain
// text of each post by position.
struct RouteContext {
    const Catalog& catalog;
    MemberService& members;
    const ServerConfig& config;
    std::vector<std::string> postText;
};

enum class Method { Get, Post, Delete };
using Handler = void (*)(const RouteContext&, const httplib::Request&, httplib::Response&);

struct Route {
    Method method;
    std::string path;
    Handler handler;
};

// The paths of the five kinds' data calls start with "/rest/" KIND; the kind
// is the first capture.
inline const std::string kKindPattern = "(lawyer|lawfirm|court|judge|corporate)";
Kind kindOf(const httplib::Request& req);

// A data-service call: returns the `response` payload or throws ApiError.
using DataCall = json (*)(const RouteContext&, const httplib::Request&, const Params&);
// Answers a data call in the envelope; a path or query that is not UTF-8, an
// ApiError or any other failure is a failure envelope with status 200.
void answerData(const RouteContext& c, const httplib::Request& req, httplib::Response& res, DataCall call);
template <DataCall F>
void dataRoute(const RouteContext& c, const httplib::Request& req, httplib::Response& res) {
    answerData(c, req, res, F);
}

// A data call whose payload comes as JSON text, answered the same way.
using DataTextCall = std::shared_ptr<const std::string> (*)(const RouteContext&, const httplib::Request&, const Params&);
void answerDataText(const RouteContext& c, const httplib::Request& req, httplib::Response& res, DataTextCall call);
template <DataTextCall F>
void dataTextRoute(const RouteContext& c, const httplib::Request& req, httplib::Response& res) {
    answerDataText(c, req, res, F);
}

// A member-service call; fields that are not text answer 400, a failure 500.
using MemberCall = MemberReply (MemberService::*)(const MemberRequest&);
void answerMember(const RouteContext& c, const httplib::Request& req, httplib::Response& res, MemberCall call);
template <MemberCall F>
void memberRoute(const RouteContext& c, const httplib::Request& req, httplib::Response& res) {
    answerMember(c, req, res, F);
}

std::vector<Route> searchRoutes();   // entity search, autocomplete, id look-up, judgment search
std::vector<Route> profileRoutes();  // an entity's information and statistics
std::vector<Route> listRoutes();     // an entity's full ranked lists
std::vector<Route> reportRoutes();   // judgment texts, the reports page and its PDF files
std::vector<Route> articleRoutes();  // the articles, as data and as pages, and their pictures
std::vector<Route> memberRoutes();   // the member service and its terms page
std::vector<Route> siteRoutes();     // the site's index and the entity pages
std::vector<Route> unknownRoutes();  // every other /rest and /member path

// The failure body of a request that no route answered (an unknown method, a
// request the HTTP library refused), in the shape of the service its path
// belongs to: the member service's message for "/member" and below, else the
// data service's envelope.
void answerUnrouted(const httplib::Request& req, httplib::Response& res, const std::string& message);

// What the article search looks in: the title and the text without tags of
// each post, by position.
std::vector<std::string> postSearchText(const Dataset& ds);
