// What the article list asks the service for: the request parameters of one
// visit (`page`, `count`, `categoryId`, `querySentence`), keyword mode, and
// how each choice of the category bar and the search panel changes them.
#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "shell/pager.h"

class ArticleQuery {
public:
    // A fresh visit: page 1, `categoryId` 0 (or the preselected one), no
    // keyword, keyword mode off.
    void restart(int pageSize, const nlohmann::json& preselected = nullptr);

    // A category of the bar or a tag chip (tags use the same key); null
    // (the bar's entry "全部") removes `categoryId`. Keyword mode goes off.
    void chooseFilter(const nlohmann::json& id);
    // A keyword search; `categoryId` keeps what the last choice put there.
    void chooseKeyword(const std::string& keyword);

    bool keywordMode() const { return keywordMode_; }
    // "/blog/search" in keyword mode, else "/blog/posts".
    std::string endpoint() const;
    // The query of a request for `page`.
    nlohmann::json query(int page) const;

    shell::Pager& pager() { return pager_; }
    const shell::Pager& pager() const { return pager_; }

private:
    shell::Pager pager_;
    nlohmann::json categoryId_ = 0;  // null: absent from the query
    std::optional<std::string> querySentence_;
    bool keywordMode_ = false;
};
