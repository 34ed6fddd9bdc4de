// An entity's full ranked lists (the see-all lists of a profile).
#include "routes.h"

using httplib::Request;

namespace {

json fullList(const RouteContext& c, const Request& req, const Params& p) {
    return c.catalog.fullList(kindOf(req), req.matches[2].str(), req.matches[3].str(), p);
}

}  // namespace

std::vector<Route> listRoutes() {
    return {
        {Method::Get, "/rest/" + kKindPattern + "/data/([^/]+)/([A-Za-z]+)", dataRoute<fullList>},
    };
}
