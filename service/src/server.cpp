#include "server.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <regex>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include "content.h"
#include "masking.h"

namespace fs = std::filesystem;
using httplib::Request;
using httplib::Response;

namespace {

const char* kJson = "application/json; charset=utf-8";
const char* kHtml = "text/html; charset=utf-8";


// Seconds a started request may pause while its line, headers or body come
// in; a connection that promises more than it sends frees its worker then.
constexpr time_t kReadTimeoutSeconds = 1;

// A worker pool that starts another thread whenever a connection arrives and
// no worker is free, up to a cap: connections that hold their worker (open
// keep-alive connections, clients slow to send) never make the next one wait.
// Threads stay once started; past the cap, connections queue.
class GrowingPool : public httplib::TaskQueue {
public:
    explicit GrowingPool(size_t maxThreads) : max_(maxThreads) {}

    void enqueue(std::function<void()> fn) override {
        std::lock_guard<std::mutex> lock(mu_);
        jobs_.push_back(std::move(fn));
        if (idle_ < jobs_.size() && threads_.size() < max_) threads_.emplace_back([this] { work(); });
        else wake_.notify_one();
    }

    // Runs the queued work to its end, then joins every thread.
    void shutdown() override {
        std::vector<std::thread> threads;
        {
            std::lock_guard<std::mutex> lock(mu_);
            stopping_ = true;
            threads.swap(threads_);
        }
        wake_.notify_all();
        for (std::thread& t : threads) t.join();
    }

private:
    void work() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> lock(mu_);
                ++idle_;
                wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                --idle_;
                if (jobs_.empty()) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }

    const size_t max_;
    std::mutex mu_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    size_t idle_ = 0;
    bool stopping_ = false;
};

// The body of an answer that has none, in the shape of the path's service.
std::string errorMessage(int status) {
    switch (status) {
        case 400: return "请求无效";
        case 404: return "未知的接口";
        case 405: return "不支持该请求方法";
        case 413: return "请求内容过大";
        case 414: return "请求地址过长";
        default: return "请求无法处理（状态 " + std::to_string(status) + "）";
    }
}

// The Cookie header's name=value pairs in order; a part without "=" is a
// name with no value.
std::vector<std::pair<std::string, std::string>> cookiePairs(const Request& req) {
    std::vector<std::pair<std::string, std::string>> pairs;
    const std::string header = req.get_header_value("Cookie");
    size_t pos = 0;
    while (pos < header.size()) {
        size_t end = header.find(';', pos);
        if (end == std::string::npos) end = header.size();
        const std::string part = trim(header.substr(pos, end - pos));
        const size_t eq = part.find('=');
        if (!part.empty())
            pairs.emplace_back(part.substr(0, eq), eq == std::string::npos ? std::string() : part.substr(eq + 1));
        pos = end + 1;
    }
    return pairs;
}

std::vector<std::string> cookieNames(const Request& req) {
    std::vector<std::string> names;
    for (auto& [name, value] : cookiePairs(req)) names.push_back(name);
    return names;
}

std::optional<std::string> cookieValue(const Request& req, const std::string& name) {
    for (auto [key, v] : cookiePairs(req)) {
        if (key != name) continue;
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        if (!v.empty()) return v;
    }
    return std::nullopt;
}

Params paramsOf(const Request& req) {
    Params p;
    for (const auto& [k, v] : req.params) p[k].push_back(v);
    return p;
}

bool paramsValid(const Request& req) {
    if (!validUtf8(req.path)) return false;
    for (const auto& [k, v] : req.params)
        if (!validUtf8(k) || !validUtf8(v)) return false;
    return true;
}

void sendEnvelope(Response& res, const json& response) {
    res.status = 200;
    res.set_content(jsonText({{"success", true}, {"response", response}}), kJson);
}

void sendFailure(Response& res, const std::string& message, int status = 200) {
    res.status = status;
    res.set_content(jsonText({{"success", false}, {"lastError", message}}), kJson);
}

// The origin that absolute links in pages use: the Host the client used, when
// it is a loopback name with a port, else the bound address.
std::string originOf(const Request& req, const ServerConfig& config) {
    static const std::regex loopback(R"(^(127\.0\.0\.1|localhost|\[::1\]):[0-9]{1,5}$)");
    const std::string host = req.get_header_value("Host");
    if (std::regex_match(host, loopback)) return "http://" + host;
    return "http://" + config.bindAddress + ":" + std::to_string(config.port);
}

// Member requests carry their fields in the query (GET, DELETE) or as a JSON
// object in the body (POST). Non-text JSON values are taken as their text.
bool memberFields(const Request& req, MemberRequest& out, std::string& error) {
    for (const auto& [k, v] : req.params) out.fields[k] = v;
    if (req.method == "POST" && !req.body.empty()) {
        json body = json::parse(req.body, nullptr, false);
        if (body.is_discarded() || !body.is_object()) {
            error = "请求内容必须是 JSON 对象";
            return false;
        }
        for (auto it = body.begin(); it != body.end(); ++it) {
            const json& v = it.value();
            if (v.is_string()) out.fields[it.key()] = v.get<std::string>();
            else if (v.is_number() || v.is_boolean()) out.fields[it.key()] = v.dump();
            else if (!v.is_null()) {
                error = "参数 " + it.key() + " 的类型不正确";
                return false;
            }
        }
    }
    for (const auto& [k, v] : out.fields)
        if (!validUtf8(k) || !validUtf8(v) || v.size() > 1000) {
            error = "参数不是有效的文本";
            return false;
        }
    out.sessionId = cookieValue(req, "JSESSIONID");
    out.rememberMe = cookieValue(req, "SPRING_SECURITY_REMEMBER_ME_COOKIE");
    return true;
}

void sendMember(Response& res, const MemberReply& reply) {
    res.status = reply.status;
    for (const std::string& c : reply.setCookies) res.set_header("Set-Cookie", c);
    res.set_header("Cache-Control", "no-store");
    res.set_content(reply.body, reply.contentType);
}

std::string contentTypeFor(const fs::path& p) {
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    if (ext == ".png") return "image/png";
    if (ext == ".pdf") return "application/pdf";
    return "application/octet-stream";
}

// Serves a file below `root`; a path that leaves it is refused.
bool sendFile(Response& res, const fs::path& root, const std::string& relative) {
    if (relative.empty() || relative.find('\0') != std::string::npos) return false;
    std::error_code ec;
    const fs::path base = fs::weakly_canonical(root, ec);
    const fs::path target = fs::weakly_canonical(root / fs::u8path(relative), ec);
    if (ec) return false;
    const std::string b = base.string() + "/";
    if (target.string().compare(0, b.size(), b) != 0) return false;
    if (!fs::is_regular_file(target, ec)) return false;
    std::ifstream in(target, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    res.set_header("Cache-Control", "public, max-age=3600");
    res.set_content(data, contentTypeFor(target));
    return true;
}

std::string plainText(const std::string& html) {
    std::string out;
    bool tag = false;
    for (char c : html) {
        if (c == '<') tag = true;
        else if (c == '>') tag = false;
        else if (!tag) out += c;
    }
    return out;
}

}  // namespace

int ServiceServer::bindAndListen(const std::string& host, int port) {
    const int bound = port == 0 ? bind_to_any_port(host) : (bind_to_port(host, port) ? port : -1);
    if (bound < 0) return -1;
    // On Linux, listen() on a listening socket sets its backlog anew.
    if (::listen(svr_sock_, kListenBacklog) != 0) return -1;
    return bound;
}

namespace {

int localPort(int fd) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return -1;
    if (addr.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(addr).sin_port);
    if (addr.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(addr).sin6_port);
    return -1;
}

}  // namespace

void ServiceServer::stopAndRelease() {
    if (!is_running()) return;
    const int port = localPort(svr_sock_);
    stop();
    if (port <= 0) return;
    // The library keeps no list of its connections; the process's open
    // sockets whose local port is the service's are exactly those (the
    // service opens no connections of its own).
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
        const auto fd = parseInt(entry.path().filename().string());
        struct stat st {};
        if (!fd || fstat(static_cast<int>(*fd), &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
        sockaddr_storage peer{};
        socklen_t len = sizeof peer;
        if (getpeername(static_cast<int>(*fd), reinterpret_cast<sockaddr*>(&peer), &len) != 0) continue;
        if (localPort(static_cast<int>(*fd)) == port) ::shutdown(static_cast<int>(*fd), SHUT_RD);
    }
}

json requestRecord(const Request& req, int status) {
    json query = json::object();
    for (const auto& [k, v] : req.params) {
        const json value = isSecretKey(k) ? json("***") : json(v);
        if (!query.contains(k)) query[k] = value;
        else if (query[k].is_array()) query[k].push_back(value);
        else query[k] = json::array({query[k], value});
    }
    json record = {{"method", req.method}, {"path", req.path}, {"query", std::move(query)}};
    record["body"] = loggedBody(req.body);
    record["cookies"] = cookieNames(req);
    record["status"] = status;
    return record;
}

RequestLog::RequestLog(const std::string& path) {
    if (!path.empty()) out_.open(path, std::ios::app);
}

void RequestLog::write(const Request& req, int status) {
    if (!out_.is_open()) return;
    const std::string line = jsonText(requestRecord(req, status));
    std::lock_guard<std::mutex> lock(mu_);
    out_ << line << '\n';
    out_.flush();
}

void installRoutes(httplib::Server& server, const Catalog& catalog, MemberService& members, FaultInjector& faults,
                   RequestLog& log, ServerConfig& config) {
    const Dataset& ds = catalog.data();
    const std::string kindPattern = "(lawyer|lawfirm|court|judge|corporate)";

    server.set_payload_max_length(64 * 1024);
    // A keep-alive connection holds a worker while it is open, so the pool
    // grows with the connections; a stalled request lets go after the read
    // time-out.
    server.new_task_queue = [] { return new GrowingPool(1024); };
    server.set_read_timeout(kReadTimeoutSeconds, 0);
    server.set_keep_alive_max_count(1000);
    server.set_tcp_nodelay(true);  // headers and body go out at once, no delayed-ACK stall

    server.set_pre_routing_handler([&faults](const Request& req, Response& res) {
        if (faults.empty()) return httplib::Server::HandlerResponse::Unhandled;
        auto action = faults.pick(req.path);
        if (!action) return httplib::Server::HandlerResponse::Unhandled;
        if (action->delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(action->delayMs));
        if (action->drop) {
            // Headers go out, then the connection closes before the promised body.
            res.set_header("X-Injected-Fault", "drop");
            res.set_content_provider(
                4096, kJson, [](size_t, size_t, httplib::DataSink&) { return false; });
            return httplib::Server::HandlerResponse::Handled;
        }
        if (action->garbage) {
            res.status = action->status ? action->status : 200;
            res.set_content("<html><body>502 Bad Gateway</body></html>{\"success\":", kJson);
            return httplib::Server::HandlerResponse::Handled;
        }
        if (action->fail) {
            res.status = action->status ? action->status : 200;
            res.set_content(jsonText({{"success", false}, {"lastError", "服务暂时不可用（注入的故障）"}}), kJson);
            return httplib::Server::HandlerResponse::Handled;
        }
        if (action->status) {
            res.status = action->status;
            res.set_content(jsonText({{"message", "注入的故障：状态 " + std::to_string(action->status)}}), kJson);
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;  // a delay alone
    });

    // Logged when the answer is ready, before it is sent: a client that sends
    // its next request once it has this answer finds the lines in its order.
    // A dropped answer is logged with status 0: the client never got one.
    server.set_post_routing_handler([&log](const Request& req, Response& res) {
        log.write(req, res.get_header_value("X-Injected-Fault") == "drop" ? 0 : res.status);
    });

    // Every answer has a body: one the routes left empty (an unknown path or
    // method, a request the library refused) gets the failure of the path's
    // service, the envelope everywhere but under /member.
    server.set_error_handler(httplib::Server::HandlerWithResponse([](const Request& req, Response& res) {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        // After a request the library could not read (a bad request line, a
        // body that never came) the stream holds no clear next request.
        if (res.status == 400 || res.status == 413 || res.status == 414) res.set_header("Connection", "close");
        const std::string message = errorMessage(res.status);
        if (req.path.rfind("/member/", 0) == 0) res.set_content(jsonText({{"message", message}}), kJson);
        else res.set_content(jsonText({{"success", false}, {"lastError", message}}), kJson);
        return httplib::Server::HandlerResponse::Handled;
    }));

    server.set_exception_handler([](const Request& req, Response& res, std::exception_ptr) {
        // Never a stack trace: a plain failure in the shape of the path's service.
        if (req.path.rfind("/rest/", 0) == 0) sendFailure(res, "服务器内部错误");
        else {
            res.status = 500;
            res.set_content(jsonText({{"message", "服务器内部错误"}}), kJson);
        }
    });

    // ---- Data service -------------------------------------------------------
    using DataFn = std::function<json(const Request&, const Params&)>;
    auto data = [](DataFn fn) {
        return [fn](const Request& req, Response& res) {
            if (!paramsValid(req)) return sendFailure(res, "参数不是有效的 UTF-8 文本");
            try {
                sendEnvelope(res, fn(req, paramsOf(req)));
            } catch (const ApiError& e) {
                sendFailure(res, e.what());
            } catch (const std::exception&) {
                sendFailure(res, "服务器内部错误");
            }
        };
    };
    auto kindOf = [](const Request& req) {
        Kind k = Kind::Lawyer;
        parseKind(req.matches[1].str(), k);
        return k;
    };

    server.Get("/rest/" + kindPattern + "/search", data([&catalog, kindOf](const Request& req, const Params& p) {
                   return catalog.entitySearch(kindOf(req), p);
               }));
    server.Get("/rest/" + kindPattern + "/autocomplete", data([&catalog, kindOf](const Request& req, const Params& p) {
                   return catalog.autocomplete(kindOf(req), p);
               }));
    server.Get("/rest/" + kindPattern + "/id", data([&catalog, kindOf](const Request& req, const Params& p) {
                   return catalog.lookupId(kindOf(req), p);
               }));
    server.Get("/rest/" + kindPattern + "/info/(.+)", data([&catalog, kindOf](const Request& req, const Params&) {
                   return catalog.info(kindOf(req), req.matches[2].str());
               }));
    server.Get("/rest/" + kindPattern + "/rel/(.+)", data([&catalog, kindOf](const Request& req, const Params&) {
                   return catalog.rel(kindOf(req), req.matches[2].str());
               }));
    server.Get("/rest/" + kindPattern + "/data/([^/]+)/([A-Za-z]+)",
               data([&catalog, kindOf](const Request& req, const Params& p) {
                   return catalog.fullList(kindOf(req), req.matches[2].str(), req.matches[3].str(), p);
               }));
    server.Get("/rest/search", data([&catalog](const Request&, const Params& p) { return catalog.judgmentSearch(p); }));
    server.Get("/rest/search/report/(.+)", data([&catalog, &config](const Request& req, const Params&) {
                   uint32_t id = 0;
                   if (!parseJudgmentIdentifier(req.matches[1].str(), id) || id < 1 || id > catalog.data().judgments.size())
                       throw ApiError("未找到该裁判文书");
                   const uint32_t index = id - 1;
                   const Judgment& g = catalog.data().judgments[index];
                   return json{{"reportBase",
                                {{"identifier", judgmentIdentifier(id)},
                                 {"title", catalog.judgmentTitle(index)},
                                 {"no", catalog.caseNumber(index)},
                                 {"court", catalog.data().courts[g.court].name},
                                 {"courtId", g.court},
                                 {"judge", catalog.data().judges[g.judge].name},
                                 {"year", g.year},
                                 {"date", chineseDate(g.year, g.month, std::min(28, g.day + 20))},
                                 {"type", docTypeNames()[g.docType]},
                                 {"instance", procedureNames()[g.procedure]},
                                 {"cause", catalog.data().causes[g.cause - 1].name},
                                 {"content", judgmentHtml(catalog, index, originOf(req, config))}}}};
               }));

    // Articles.
    auto postsOf = [&ds](const Params& p) {
        const int catId = paramInt(p, "categoryId", 0, 0, 1000000);
        if (catId != 0 && (catId > static_cast<int>(ds.blogTerms.size()))) throw ApiError("未知的分类或标签");
        std::vector<const BlogPost*> out;
        for (const BlogPost& post : ds.posts) {
            if (catId != 0) {
                const BlogTerm& term = ds.blogTerms[static_cast<size_t>(catId - 1)];
                const bool hit = term.tag ? std::find(post.tags.begin(), post.tags.end(), term.id) != post.tags.end()
                                          : post.category == term.id;
                if (!hit) continue;
            }
            out.push_back(&post);
        }
        return out;
    };
    auto pageOfPosts = [](const std::vector<const BlogPost*>& posts, const Params& p) {
        const int page = paramInt(p, "page", 1, 1, 100000);
        const int count = paramInt(p, "count", 10, 1, 100);
        json list = json::array();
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
    };
    server.Get("/rest/blog/posts", data([postsOf, pageOfPosts](const Request&, const Params& p) {
                   return pageOfPosts(postsOf(p), p);
               }));
    std::vector<std::string> plain;
    for (const BlogPost& post : ds.posts) plain.push_back(post.title + "\n" + plainText(post.content));
    server.Get("/rest/blog/search", data([postsOf, pageOfPosts, plain, &ds](const Request&, const Params& p) {
                   const std::string q = paramText(p, "querySentence", 200);
                   if (q.empty()) throw ApiError("请输入关键词");
                   std::vector<const BlogPost*> hits;
                   for (const BlogPost* post : postsOf(p)) {
                       const size_t i = static_cast<size_t>(post - ds.posts.data());
                       if (plain[i].find(q) != std::string::npos) hits.push_back(post);
                   }
                   return pageOfPosts(hits, p);
               }));
    server.Get("/rest/blog/valid_categs", data([&ds](const Request&, const Params&) {
                   json list = json::array();
                   for (const BlogTerm& t : ds.blogTerms) {
                       if (t.tag) continue;
                       const auto n = std::count_if(ds.posts.begin(), ds.posts.end(),
                                                    [&](const BlogPost& p) { return p.category == t.id; });
                       if (n) list.push_back({{"id", t.id}, {"name", t.name}, {"count", n}});
                   }
                   return list;
               }));
    server.Get("/rest/blog/top_tags", data([&ds](const Request&, const Params&) {
                   std::vector<std::pair<long, const BlogTerm*>> tags;
                   for (const BlogTerm& t : ds.blogTerms) {
                       if (!t.tag) continue;
                       const auto n = std::count_if(ds.posts.begin(), ds.posts.end(), [&](const BlogPost& p) {
                           return std::find(p.tags.begin(), p.tags.end(), t.id) != p.tags.end();
                       });
                       if (n) tags.emplace_back(n, &t);
                   }
                   std::stable_sort(tags.begin(), tags.end(), [](auto& a, auto& b) { return a.first > b.first; });
                   json list = json::array();
                   for (const auto& [n, t] : tags) list.push_back({{"id", t->id}, {"name", t->name}, {"count", n}});
                   return list;
               }));
    server.Get("/rest/blog/post/([^/]+)", data([&ds, &config](const Request& req, const Params&) {
                   auto id = parseInt(req.matches[1].str());
                   if (!id) throw ApiError("无效的文章 id");
                   for (const BlogPost& post : ds.posts) {
                       if (post.id != *id) continue;
                       std::string content = post.content;
                       const std::string origin = originOf(req, config);
                       for (size_t pos; (pos = content.find("{{origin}}")) != std::string::npos;)
                           content.replace(pos, 10, origin);
                       json tags = json::array();
                       for (uint32_t t : post.tags) tags.push_back({{"id", t}, {"name", ds.blogTerms[t - 1].name}});
                       return json{{"id", post.id},         {"postTitle", post.title}, {"postType", post.type},
                                   {"postDate", post.date}, {"postContent", content},  {"abstractImage", post.image},
                                   {"categoryId", post.category}, {"tags", tags}};
                   }
                   throw ApiError("未找到该文章");
               }));
    server.Get("/rest/.*", [](const Request&, Response& res) { sendFailure(res, "未知的接口", 404); });

    // ---- Member service ------------------------------------------------------
    using MemberFn = MemberReply (MemberService::*)(const MemberRequest&);
    auto member = [&members](MemberFn fn) {
        return [&members, fn](const Request& req, Response& res) {
            MemberRequest r;
            std::string error;
            if (!memberFields(req, r, error)) return sendMember(res, failure(400, error));
            try {
                sendMember(res, (members.*fn)(r));
            } catch (const std::exception&) {
                sendMember(res, failure(500, "服务器内部错误"));
            }
        };
    };
    server.Get("/member/token", member(&MemberService::login));
    server.Post("/member/token", member(&MemberService::login));
    server.Delete("/member/token", member(&MemberService::logout));
    server.Get("/member/me", member(&MemberService::me));
    server.Get(R"(/member/captcha/verify/([0-9]{1,10}))", member(&MemberService::captchaVerify));
    server.Get("/member/captcha.png", member(&MemberService::captchaImage));
    server.Get("/member/signup/check", member(&MemberService::signupCheck));
    server.Get("/member/signup/account", member(&MemberService::signupAccount));
    server.Post("/member/signup/account/verify", member(&MemberService::signupVerify));
    server.Post("/member/signup/account/finish", member(&MemberService::signupFinish));
    server.Get("/member/password", member(&MemberService::resetRequest));
    server.Post("/member/password", member(&MemberService::resetConfirm));
    server.Get("/member/mobile/terms/member", [](const Request&, Response& res) { res.set_content(termsPage(), kHtml); });
    auto unknownMember = [](const Request&, Response& res) { sendMember(res, failure(404, "未知的接口")); };
    server.Get("/member/.*", unknownMember);
    server.Post("/member/.*", unknownMember);
    server.Delete("/member/.*", unknownMember);

    // ---- Web site -------------------------------------------------------------
    server.Get("/", [&config](const Request& req, Response& res) { res.set_content(siteIndexPage(originOf(req, config)), kHtml); });
    server.Get("/post", [&catalog, &ds, &config](const Request& req, Response& res) {
        auto id = parseInt(req.get_param_value("id"));
        for (const BlogPost& post : ds.posts)
            if (id && post.id == *id)
                return res.set_content(postPage(catalog, post, originOf(req, config), req.get_param_value("view") == "app"), kHtml);
        res.status = 404;
        res.set_content(notFoundPage("未找到该文章"), kHtml);
    });
    server.Get("/reports", [&config](const Request& req, Response& res) {
        res.set_content(reportsPage(originOf(req, config), req.get_param_value("view") == "app"), kHtml);
    });
    server.Get("/reports/files/([A-Za-z0-9_.-]+)", [&config](const Request& req, Response& res) {
        if (!sendFile(res, fs::path(config.dataDir) / "reports", req.matches[1].str())) {
            res.status = 404;
            res.set_content(notFoundPage("未找到该报告"), kHtml);
        }
    });
    server.Get("/blog/wp-content/uploads/(.+)", [&config](const Request& req, Response& res) {
        if (!validUtf8(req.matches[1].str()) || !sendFile(res, fs::path(config.dataDir) / "uploads", req.matches[1].str())) {
            res.status = 404;
            res.set_content(notFoundPage("未找到该图片"), kHtml);
        }
    });
    server.Get("/(lawyer|lawfirm|court|judge|corporate)", [&catalog, &config](const Request& req, Response& res) {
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
            if (n && *n >= 1 && static_cast<size_t>(*n) <= catalog.data().entityCount(kind)) id = static_cast<uint32_t>(*n);
        } else if (!name.empty()) {
            id = catalog.findByName(kind, name, req.get_param_value("lawfirm"));
        }
        if (!id) {
            res.status = 404;
            return res.set_content(notFoundPage("未找到该页面"), kHtml);
        }
        res.set_content(entityPage(catalog, kind, *id, originOf(req, config)), kHtml);
    });
}
