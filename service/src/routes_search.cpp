// Entity search, autocomplete, the id look-up and the judgment search.
#include "routes.h"

using httplib::Request;

namespace {

// kindOf reads the kind from the path, so this handler only fits routes built with kKindPattern.
json entitySearch(const RouteContext& c, const Request& req, const Params& p) {
    return c.catalog.entitySearch(kindOf(req), p);
}

json autocomplete(const RouteContext& c, const Request& req, const Params& p) {
    return c.catalog.autocomplete(kindOf(req), p);
}

json lookupId(const RouteContext& c, const Request& req, const Params& p) {
    return c.catalog.lookupId(kindOf(req), p);
}

// The request goes unused: this path names no kind, and the search works from the parsed
// parameters alone.
json judgmentSearch(const RouteContext& c, const Request&, const Params& p) {
    return c.catalog.judgmentSearch(p);
}

}  // namespace

// Patterns must match the whole path, so "/rest/search" does not take the longer report paths
// under it.
std::vector<Route> searchRoutes() {
    return {
        {Method::Get, "/rest/" + kKindPattern + "/search", dataRoute<entitySearch>},
        {Method::Get, "/rest/" + kKindPattern + "/autocomplete", dataRoute<autocomplete>},
        {Method::Get, "/rest/" + kKindPattern + "/id", dataRoute<lookupId>},
        {Method::Get, "/rest/search", dataRoute<judgmentSearch>},
    };
}
