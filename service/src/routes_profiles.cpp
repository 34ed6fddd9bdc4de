// An entity's information and its statistics blocks.
#include "routes.h"

using httplib::Request;

namespace {

json information(const RouteContext& c, const Request& req, const Params&) {
    return c.catalog.info(kindOf(req), req.matches[2].str());
}

// Kept as text once computed: the answer is the same on every request.
std::shared_ptr<const std::string> statistics(const RouteContext& c, const Request& req, const Params&) {
    return c.catalog.relText(kindOf(req), req.matches[2].str());
}

}  // namespace

std::vector<Route> profileRoutes() {
    return {
        {Method::Get, "/rest/" + kKindPattern + "/info/(.+)", dataRoute<information>},
        {Method::Get, "/rest/" + kKindPattern + "/rel/(.+)", dataTextRoute<statistics>},
    };
}
