// HTTP over QNetworkAccessManager behind the engine's transport interface.
#include "core/internal.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>

#include <cmath>
#include <unordered_map>

namespace engine {
namespace detail {
void dropHttpTransport();
}
namespace {

// The app keeps its own cookie jar and sends its own Cookie header; Qt's jar
// must neither add cookies nor keep the ones the server sets.
class NoCookieJar final : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

bool saveFile(const std::string& path, const QByteArray& data) {
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) return false;
    return file.commit();
}

// Errors of the network layer (connection refused or closed, host not
// found, time-out, abort, TLS...) mean the answer is missing or incomplete,
// even when a status line had already arrived.
bool networkLayerError(QNetworkReply::NetworkError e) {
    return e != QNetworkReply::NoError && e < QNetworkReply::ProxyConnectionRefusedError;
}

std::string describe(QNetworkReply* reply) {
    if (reply->error() == QNetworkReply::TimeoutError || reply->error() == QNetworkReply::OperationCanceledError)
        return "The request timed out";
    return reply->errorString().toStdString();
}

// Redirects are followed here, hop by hop, and only within the origin of the
// request (scheme, host and port): a request carries the app's own Cookie
// header, which Qt's redirect following would send on to wherever the answer
// points. A redirect elsewhere (another host or port, https to http or back)
// ends the request as a transport failure.
constexpr int kMaxRedirects = 10;

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

int defaultPort(const QString& scheme) { return scheme == "https" ? 443 : 80; }

bool sameOrigin(const QUrl& a, const QUrl& b) {
    const QString scheme = a.scheme().toLower();
    return scheme == b.scheme().toLower() && !a.host().isEmpty() &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(defaultPort(scheme)) == b.port(defaultPort(scheme));
}

class NetworkTransport final : public HttpTransport {
public:
    ~NetworkTransport() override {
        // Pending requests end without calling back.
        auto pending = std::move(pending_);
        for (auto& [id, exchange] : pending) {
            QPointer<QNetworkReply> reply = exchange.reply;
            if (!reply) continue;
            QObject::disconnect(reply, nullptr, reply, nullptr);  // our callback only
            reply->abort();
            delete reply.data();
        }
    }

    int send(const HttpRequest& request, std::function<void(const HttpResponse&)> done) override {
        const int id = nextId_++;
        const QUrl url(QString::fromStdString(request.url));
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || (scheme != "http" && scheme != "https") || url.host().isEmpty()) {
            // Only web addresses: QNAM would also read file: and data: ones.
            failLater(id, "Unsupported address: " + request.url, std::move(done));
            return id;
        }
        Exchange& exchange = pending_[id];
        exchange.request = request;
        exchange.url = url;
        exchange.done = std::move(done);
        if (request.timeoutSeconds > 0)
            exchange.deadline.setRemainingTime(std::max<qint64>(1, std::llround(request.timeoutSeconds * 1000)));
        issue(id, exchange);
        return id;
    }

    void cancel(int id) override {
        auto it = pending_.find(id);
        if (it == pending_.end()) return;
        QPointer<QNetworkReply> reply = it->second.reply;
        pending_.erase(it);
        if (reply) {
            QObject::disconnect(reply, nullptr, reply, nullptr);  // our callback only
            reply->abort();
            reply->deleteLater();
        }
    }

    int inFlight() const override { return static_cast<int>(pending_.size()); }

private:
    // One request from send() to its answer, across the redirects followed.
    struct Exchange {
        HttpRequest request{};  // as the next hop sends it
        QUrl url{};             // that hop's address
        std::function<void(const HttpResponse&)> done{};
        QDeadlineTimer deadline{QDeadlineTimer::Forever};  // for the whole exchange
        int redirects = 0;
        QPointer<QNetworkReply> reply{};
    };

    QNetworkAccessManager& manager() {
        if (!manager_) {
            manager_ = std::make_unique<QNetworkAccessManager>();
            manager_->setCache(nullptr);
            manager_->setCookieJar(new NoCookieJar);  // the manager owns it
            // The shared transport goes before the application object does.
            static const bool registered = [] {
                qAddPostRoutine(&detail::dropHttpTransport);
                return true;
            }();
            (void)registered;
        }
        return *manager_;
    }

    void issue(int id, Exchange& exchange) {
        const HttpRequest& request = exchange.request;
        QNetworkRequest req(exchange.url);
        for (const auto& [name, value] : request.headers)
            req.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
        req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        req.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        req.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);

        const QByteArray method = QByteArray::fromStdString(request.method).toUpper();
        const QByteArray body = QByteArray::fromStdString(request.body);
        QNetworkReply* reply = nullptr;
        if (method == "GET" && body.isEmpty())
            reply = manager().get(req);
        else if (method == "HEAD")
            reply = manager().head(req);
        else
            // Any other method, with the body from memory. (post() would add
            // a form content type the caller did not ask for.)
            reply = manager().sendCustomRequest(req, method, body);
        exchange.reply = reply;

        if (!exchange.deadline.isForever()) {
            // A deadline for the whole exchange from the send: an answer that
            // trickles in keeps a transfer time-out from ever firing, and a
            // redirect does not start the clock again. The abort ends the
            // reply as a time-out (see describe()).
            auto* deadline = new QTimer(reply);
            deadline->setSingleShot(true);
            QObject::connect(deadline, &QTimer::timeout, reply, [reply] { reply->abort(); });
            deadline->start(static_cast<int>(std::max<qint64>(1, exchange.deadline.remainingTime())));
        }
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, id, reply] { finish(id, reply); });
    }

    void failLater(int id, std::string message, std::function<void(const HttpResponse&)> done) {
        // Answers always come after send() has returned, as real ones do.
        pending_.emplace(id, Exchange{});
        QTimer::singleShot(0, &manager(), [this, id, message = std::move(message), done = std::move(done)] {
                               if (pending_.erase(id) == 0) return;  // cancelled
                               HttpResponse r;
                               r.isError = true;
                               r.errorMessage = message;
                               if (done) done(r);
                           });
    }

    // Ends the exchange with a transport failure.
    void fail(std::unordered_map<int, Exchange>::iterator it, std::string message) {
        const auto done = std::move(it->second.done);
        pending_.erase(it);
        HttpResponse r;
        r.isError = true;
        r.errorMessage = std::move(message);
        if (done) done(r);
    }

    void finish(int id, QNetworkReply* reply) {
        reply->deleteLater();
        auto it = pending_.find(id);
        if (it == pending_.end() || it->second.reply != reply) return;
        Exchange& exchange = it->second;

        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid() || status.toInt() <= 0 || networkLayerError(reply->error())) {
            fail(it, describe(reply));
            return;
        }
        const int code = status.toInt();
        const QByteArray location = reply->rawHeader("Location");
        if (exchange.request.followRedirects && isRedirect(code) && !location.isEmpty()) {
            const QUrl target = exchange.url.resolved(QUrl::fromEncoded(location.trimmed()));
            if (!target.isValid() || !sameOrigin(exchange.url, target)) {
                fail(it, "Redirect to another origin refused");
                return;
            }
            if (++exchange.redirects > kMaxRedirects) {
                fail(it, "Too many redirects");
                return;
            }
            if (exchange.deadline.hasExpired()) {
                fail(it, "The request timed out");
                return;
            }
            // As browsers do: a 303, and a 301 or 302 after a POST, fetch the
            // new address with GET and no body; 307 and 308 repeat the request.
            HttpRequest& next = exchange.request;
            const QByteArray method = QByteArray::fromStdString(next.method).toUpper();
            if ((code == 303 && method != "HEAD") || ((code == 301 || code == 302) && method == "POST")) {
                next.method = "GET";
                next.body.clear();
                std::erase_if(next.headers, [](const auto& h) {
                    return QByteArray::fromStdString(h.first).toLower() == "content-type";
                });
            }
            exchange.url = target;
            next.url = target.toString(QUrl::FullyEncoded).toStdString();
            issue(id, exchange);
            return;
        }

        const std::string file = exchange.request.responseFile;
        const auto done = std::move(exchange.done);
        pending_.erase(it);

        HttpResponse r;
        r.status = code;
        // Qt already joins a repeated Set-Cookie with "\n" (other repeated
        // headers with ", "); a name that still comes twice is joined here.
        for (const auto& [name, value] : reply->rawHeaderPairs()) {
            auto [h, inserted] = r.headers.try_emplace(name.toStdString(), value.toStdString());
            if (!inserted) h->second.append(1, '\n').append(value.constData(), static_cast<size_t>(value.size()));
        }
        const QByteArray body = reply->readAll();
        r.body = body.toStdString();
        if (!file.empty() && r.status >= 200 && r.status < 300) {
            if (saveFile(file, body))
                r.responseFile = file;
            else
                r.errorMessage = "Cannot write " + file;
        }
        if (done) done(r);
    }

    std::unique_ptr<QNetworkAccessManager> manager_{};
    std::unordered_map<int, Exchange> pending_{};
    int nextId_ = 1;
};

std::unique_ptr<HttpTransport>& transport() {
    static std::unique_ptr<HttpTransport> t;
    return t;
}

}  // namespace

std::unique_ptr<HttpTransport> makeNetworkTransport() { return std::make_unique<NetworkTransport>(); }

HttpTransport& http() {
    if (!transport()) transport() = makeNetworkTransport();
    return *transport();
}

void setHttpTransport(std::unique_ptr<HttpTransport> t) { transport() = std::move(t); }

namespace detail {

void dropHttpTransport() { transport().reset(); }

}  // namespace detail
}  // namespace engine
