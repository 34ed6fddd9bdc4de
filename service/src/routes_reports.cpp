// Judgment texts, the reports page and its PDF files.
#include <filesystem>

#include "content.h"
#include "routes.h"
#include "server.h"

using httplib::Request;
using httplib::Response;

namespace {

// Courts and judges are indexed by their id as it stands, because slot 0 of those vectors is a
// filler; judgments and causes start at 0, so their ids lose one. The date's day is the stored day
// plus 20, capped at 28 so that it exists in every month: 5 gives 25, 15 gives 28.
json judgmentReport(const RouteContext& c, const Request& req, const Params&) {
    const Dataset& ds = c.catalog.data();
    uint32_t id = 0;
    // The lower bound also keeps id - 1 from wrapping round to a huge index.
    if (!parseJudgmentIdentifier(req.matches[1].str(), id) || id < 1 || id > ds.judgments.size())
        throw ApiError("未找到该裁判文书");
    const uint32_t index = id - 1;
    const Judgment& g = ds.judgments[index];
    return json{{"reportBase",
                 {{"identifier", judgmentIdentifier(id)},
                  {"title", c.catalog.judgmentTitle(index)},
                  {"no", c.catalog.caseNumber(index)},
                  {"court", ds.courts[g.court].name},
                  {"courtId", g.court},
                  {"judge", ds.judges[g.judge].name},
                  {"year", g.year},
                  {"date", chineseDate(g.year, g.month, std::min(28, g.day + 20))},
                  {"type", docTypeNames()[g.docType]},
                  {"instance", procedureNames()[g.procedure]},
                  {"cause", ds.causes[g.cause - 1].name},
                  {"content", judgmentHtml(c.catalog, index, originOf(req, c.config))}}}};
}

// A missing `view` reads as an empty string and gives the ordinary page.
void showReports(const RouteContext& c, const Request& req, Response& res) {
    res.set_content(reportsPage(originOf(req, c.config), req.get_param_value("view") == "app"), kHtml);
}

// sendFile's result says whether it answered; the 404 is written only when it did not.
void sendReportFile(const RouteContext& c, const Request& req, Response& res) {
    if (!sendFile(res, std::filesystem::path(c.config.dataDir) / "reports", req.matches[1].str()))
        sendNotFound(res, "未找到该报告");
}

}  // namespace

std::vector<Route> reportRoutes() {
    return {
        {Method::Get, "/rest/search/report/(.+)", dataRoute<judgmentReport>},
        {Method::Get, "/reports", showReports},
        {Method::Get, "/reports/files/([A-Za-z0-9_.-]+)", sendReportFile},
    };
}
