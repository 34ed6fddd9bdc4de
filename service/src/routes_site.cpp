// The web site's index and the entity pages that judgment texts link to.
#include "content.h"
#include "routes.h"
#include "server.h"

using httplib::Request;
using httplib::Response;

namespace {

void showIndex(const RouteContext& c, const Request& req, Response& res) {
    res.set_content(siteIndexPage(originOf(req, c.config)), kHtml);
}

// By `id`, or by `name` (plus `lawfirm`: a lawyer's firm, or a judge's court).
void showEntity(const RouteContext& c, const Request& req, Response& res) {
    Kind kind;
    parseKind(req.matches[1].str(), kind);
    std::optional<uint32_t> id;
    const std::string idText = req.get_param_value("id");
    const std::string name = req.get_param_value("name");
    if (!paramsValid(req)) {
        res.status = 400;
        return res.set_content(notFoundPage("参数不是有效的文本"), kHtml);
    }
    if (!idText.empty()) {
        auto n = parseInt(idText);
        if (n && *n >= 1 && static_cast<size_t>(*n) <= c.catalog.data().entityCount(kind))
            id = static_cast<uint32_t>(*n);
    } else if (!name.empty()) {
        id = c.catalog.findByName(kind, name, req.get_param_value("lawfirm"));
    }
    if (!id) return sendNotFound(res, "未找到该页面");
    res.set_content(entityPage(c.catalog, kind, *id, originOf(req, c.config)), kHtml);
}

}  // namespace

std::vector<Route> siteRoutes() {
    return {
        {Method::Get, "/", showIndex},
        {Method::Get, "/" + kKindPattern, showEntity},
    };
}
