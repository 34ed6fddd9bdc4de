/*
 * Keeps the request state of one article list visit; endpoint() and query() work out the address
 * and parameters from it at each call.
 */
#include "scenes/articles/articleQuery.h"

#include "shell/service.h"

using nlohmann::json;

void ArticleQuery::restart(int pageSize, const json& preselected) {
    pager_.setPageSize(pageSize);
    pager_.restart();
    categoryId_ = preselected.is_null() ? json(0) : preselected;
    querySentence_.reset();
    keywordMode_ = false;
}

// A keyword given earlier stays stored: after a search for "tea", choosing id 5 asks the posts
// endpoint with both `categoryId` 5 and `querySentence` "tea".
void ArticleQuery::chooseFilter(const json& id) {
    categoryId_ = id;
    keywordMode_ = false;
}

void ArticleQuery::chooseKeyword(const std::string& keyword) {
    querySentence_ = keyword;
    keywordMode_ = true;
}

std::string ArticleQuery::endpoint() const {
    return keywordMode_ ? service::data::blogSearch : service::data::blogPosts;
}

json ArticleQuery::query(int page) const {
    json q = {{"page", page}, {"count", pager_.pageSize()}};
    if (!categoryId_.is_null()) q["categoryId"] = categoryId_;
    // Once given, the keyword stays in every later query of the visit.
    if (querySentence_) q["querySentence"] = *querySentence_;
    return q;
}
