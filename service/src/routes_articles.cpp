// The articles: lists, search, categories and tags, one article as data and
// as a page, and the pictures they show.
#include <algorithm>
#include <filesystem>

#include "content.h"
#include "routes.h"
#include "server.h"

using httplib::Request;
using httplib::Response;

namespace {

// The posts of the category or tag `categoryId` (0 or absent: all), in order.
std::vector<const BlogPost*> postsOf(const Dataset& ds, const Params& p) {
    // Ids count from 1 in blogTerms order, with categories and tags sharing one sequence. With 12
    // terms, 12 reads index 11 and 13 throws.
    const int catId = paramInt(p, "categoryId", 0, 0, 1000000);
    if (catId != 0 && (catId > static_cast<int>(ds.blogTerms.size()))) throw ApiError("未知的分类或标签");
    std::vector<const BlogPost*> out;
    for (const BlogPost& post : ds.posts) {
        if (catId != 0) {
            const BlogTerm& term = ds.blogTerms[static_cast<size_t>(catId - 1)];
            // A post has one category but a list of tags, hence the two tests.
            const bool hit = term.tag ? std::find(post.tags.begin(), post.tags.end(), term.id) != post.tags.end()
                                      : post.category == term.id;
            if (!hit) continue;
        }
        // The pointers must point into ds.posts itself, not at copies, because searchPosts works
        // out positions from them.
        out.push_back(&post);
    }
    return out;
}

json pageOfPosts(const std::vector<const BlogPost*>& posts, const Params& p) {
    const int page = paramInt(p, "page", 1, 1, 100000);
    const int count = paramInt(p, "count", 10, 1, 100);
    json list = json::array();
    // Page 3 with a count of 10 starts at offset 20 and lists positions 20 to 29. A page past the
    // end gives an empty array, not an error.
    const size_t offset = static_cast<size_t>(page - 1) * static_cast<size_t>(count);
    for (size_t i = offset; i < posts.size() && list.size() < static_cast<size_t>(count); ++i) {
        const BlogPost& post = *posts[i];
        list.push_back({{"id", post.id},
                        {"postTitle", post.title},
                        {"postType", post.type},
                        {"postDate", post.date},
                        {"abstractImage", post.image},
                        {"categoryId", post.category}});
    }
    return list;
}

json posts(const RouteContext& c, const Request&, const Params& p) {
    return pageOfPosts(postsOf(c.catalog.data(), p), p);
}

json searchPosts(const RouteContext& c, const Request&, const Params& p) {
    const Dataset& ds = c.catalog.data();
    const std::string q = paramText(p, "querySentence", 200);
    if (q.empty()) throw ApiError("请输入关键词");
    std::vector<const BlogPost*> hits;
    for (const BlogPost* post : postsOf(ds, p)) {
        // The post's position in the whole data set, not in the filtered list, since postText is
        // indexed that way. Both must come from the same posts in the same order.
        const size_t i = static_cast<size_t>(post - ds.posts.data());
        // A plain byte search: case matters, and a keyword of several words must occur exactly as
        // typed.
        if (c.postText[i].find(q) != std::string::npos) hits.push_back(post);
    }
    return pageOfPosts(hits, p);
}

json categories(const RouteContext& c, const Request&, const Params&) {
    const Dataset& ds = c.catalog.data();
    json list = json::array();
    for (const BlogTerm& t : ds.blogTerms) {
        if (t.tag) continue;
        const auto n = std::count_if(ds.posts.begin(), ds.posts.end(),
                                     [&](const BlogPost& p) { return p.category == t.id; });
        // A category without posts is left out, so the list can be shorter than the set of
        // categories.
        if (n) list.push_back({{"id", t.id}, {"name", t.name}, {"count", n}});
    }
    return list;
}

// The tags in use, the most used first.
json topTags(const RouteContext& c, const Request&, const Params&) {
    const Dataset& ds = c.catalog.data();
    std::vector<std::pair<long, const BlogTerm*>> tags;
    for (const BlogTerm& t : ds.blogTerms) {
        if (!t.tag) continue;
        const auto n = std::count_if(ds.posts.begin(), ds.posts.end(), [&](const BlogPost& p) {
            return std::find(p.tags.begin(), p.tags.end(), t.id) != p.tags.end();
        });
        if (n) tags.emplace_back(n, &t);
    }
    // Stable, so tags with equal counts stay in blogTerms order: counts 3, 5, 5 come out as
    // second, third, first.
    std::stable_sort(tags.begin(), tags.end(), [](auto& a, auto& b) { return a.first > b.first; });
    json list = json::array();
    for (const auto& [n, t] : tags) list.push_back({{"id", t->id}, {"name", t->name}, {"count", n}});
    return list;
}

json onePost(const RouteContext& c, const Request& req, const Params&) {
    const Dataset& ds = c.catalog.data();
    // The route's capture takes any text without a slash, so a value that is not a number has to
    // be turned down here.
    auto id = parseInt(req.matches[1].str());
    if (!id) throw ApiError("无效的文章 id");
    for (const BlogPost& post : ds.posts) {
        if (post.id != *id) continue;
        // Work on a copy: the data set is shared and constant, while the origin depends on the
        // request.
        std::string content = post.content;
        const std::string origin = originOf(req, c.config);
        // 10 is the length of the marker in bytes and must change along with it.
        for (size_t pos; (pos = content.find("{{origin}}")) != std::string::npos;) content.replace(pos, 10, origin);
        json tags = json::array();
        // Tag ids count from 1, so id 1 reads blogTerms[0]. An id of 0 or one beyond the table
        // must not occur in the data.
        for (uint32_t t : post.tags) tags.push_back({{"id", t}, {"name", ds.blogTerms[t - 1].name}});
        return json{{"id", post.id},         {"postTitle", post.title}, {"postType", post.type},
                    {"postDate", post.date}, {"postContent", content},  {"abstractImage", post.image},
                    {"categoryId", post.category}, {"tags", tags}};
    }
    throw ApiError("未找到该文章");
}

// Registered directly rather than through dataRoute, so it answers with a page and must not rely
// on ApiError being turned into a reply. A missing or malformed id matches no post and ends in the
// same not-found page as an unknown one.
void showPost(const RouteContext& c, const Request& req, Response& res) {
    auto id = parseInt(req.get_param_value("id"));
    for (const BlogPost& post : c.catalog.data().posts)
        if (id && post.id == *id)
            return res.set_content(
                postPage(c.catalog, post, originOf(req, c.config), req.get_param_value("view") == "app"), kHtml);
    sendNotFound(res, "未找到该文章");
}

void sendPicture(const RouteContext& c, const Request& req, Response& res) {
    // The text check comes first, so sendFile is not called for a name that is not UTF-8. The
    // capture may contain slashes and so name a file in a subfolder.
    if (!validUtf8(req.matches[1].str()) ||
        !sendFile(res, std::filesystem::path(c.config.dataDir) / "uploads", req.matches[1].str()))
        sendNotFound(res, "未找到该图片");
}

}  // namespace

// Adds exactly one entry per post, in order, even for an empty post; searchPosts depends on this
// to find a post's text by position.
std::vector<std::string> postSearchText(const Dataset& ds) {
    std::vector<std::string> text;
    for (const BlogPost& post : ds.posts) {
        std::string plain;
        bool tag = false;
        for (char ch : post.content) {
            // Drops everything from "<" through ">", so "<p>Hi <b>all</b></p>" becomes "Hi all".
            // Nothing takes a tag's place: "a<br>b" becomes "ab". Going byte by byte is sound in
            // UTF-8, where neither sign occurs inside a longer character.
            if (ch == '<') tag = true;
            else if (ch == '>') tag = false;
            else if (!tag) plain += ch;
        }
        // The newline stops a keyword without one from matching across the end of the title and
        // the start of the text.
        text.push_back(post.title + "\n" + plain);
    }
    return text;
}

// The /rest handlers are wrapped by dataRoute, which supplies the envelope and catches exceptions;
// the last two write the response themselves.
std::vector<Route> articleRoutes() {
    return {
        {Method::Get, "/rest/blog/posts", dataRoute<posts>},
        {Method::Get, "/rest/blog/search", dataRoute<searchPosts>},
        {Method::Get, "/rest/blog/valid_categs", dataRoute<categories>},
        {Method::Get, "/rest/blog/top_tags", dataRoute<topTags>},
        {Method::Get, "/rest/blog/post/([^/]+)", dataRoute<onePost>},
        {Method::Get, "/post", showPost},
        {Method::Get, "/blog/wp-content/uploads/(.+)", sendPicture},
    };
}
