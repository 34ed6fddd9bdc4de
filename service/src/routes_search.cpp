// Entity search, autocomplete, the id look-up and the judgment search.
#include "routes.h"

using httplib::Request;

namespace {

// Both searches write their answers as text, without a JSON tree.
std::shared_ptr<const std::string> entitySearch(const RouteContext& c, const Request& req, const Params& p) {
    // The text is built anew for each request; the shared pointer is there because DataTextCall
    // also serves answers that are kept.
    return std::make_shared<const std::string>(c.catalog.entitySearchText(kindOf(req), p));
}

json autocomplete(const RouteContext& c, const Request& req, const Params& p) {
    return c.catalog.autocomplete(kindOf(req), p);
}

json lookupId(const RouteContext& c, const Request& req, const Params& p) {
    return c.catalog.lookupId(kindOf(req), p);
}

std::shared_ptr<const std::string> judgmentSearch(const RouteContext& c, const Request&, const Params& p) {
    // This route's path captures no kind, so kindOf, which reads the first capture, cannot be used
    // here.
    return std::make_shared<const std::string>(c.catalog.judgmentSearchText(p));
}

}  // namespace

std::vector<Route> searchRoutes() {
    // The handler's return type decides the wrapper: dataTextRoute for finished JSON text,
    // dataRoute for a json tree. No path matches two of these patterns, so their order among
    // themselves is free.
    return {
        {Method::Get, "/rest/" + kKindPattern + "/search", dataTextRoute<entitySearch>},
        {Method::Get, "/rest/" + kKindPattern + "/autocomplete", dataRoute<autocomplete>},
        {Method::Get, "/rest/" + kKindPattern + "/id", dataRoute<lookupId>},
        {Method::Get, "/rest/search", dataTextRoute<judgmentSearch>},
    };
}
