// HTTP over QNetworkAccessManager behind the engine's transport interface.
#include "core/internal.h"

#include <QCoreApplication>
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

class NetworkTransport final : public HttpTransport {
public:
    ~NetworkTransport() override {
        // Pending requests end without calling back.
        auto pending = std::move(pending_);
        for (auto& [id, reply] : pending) {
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

        QNetworkRequest req(url);
        for (const auto& [name, value] : request.headers)
            req.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
        req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         request.followRedirects ? QNetworkRequest::NoLessSafeRedirectPolicy
                                                 : QNetworkRequest::ManualRedirectPolicy);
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

        pending_.emplace(id, reply);
        if (request.timeoutSeconds > 0) {
            // A deadline for the whole exchange from now: an answer that
            // trickles in keeps a transfer time-out from ever firing. The
            // abort ends the reply as a time-out (see describe()).
            auto* deadline = new QTimer(reply);
            deadline->setSingleShot(true);
            QObject::connect(deadline, &QTimer::timeout, reply, [reply] { reply->abort(); });
            deadline->start(std::max(1, static_cast<int>(std::lround(request.timeoutSeconds * 1000))));
        }
        QObject::connect(reply, &QNetworkReply::finished, reply,
                         [this, id, reply, file = request.responseFile, done = std::move(done)] {
                             finish(id, reply, file, done);
                         });
        return id;
    }

    void cancel(int id) override {
        auto it = pending_.find(id);
        if (it == pending_.end()) return;
        QPointer<QNetworkReply> reply = it->second;
        pending_.erase(it);
        if (reply) {
            QObject::disconnect(reply, nullptr, reply, nullptr);  // our callback only
            reply->abort();
            reply->deleteLater();
        }
    }

    int inFlight() const override { return static_cast<int>(pending_.size()); }

private:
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

    void failLater(int id, std::string message, std::function<void(const HttpResponse&)> done) {
        // Answers always come after send() has returned, as real ones do.
        pending_.emplace(id, nullptr);
        QTimer::singleShot(0, &manager(), [this, id, message = std::move(message), done = std::move(done)] {
                               if (pending_.erase(id) == 0) return;  // cancelled
                               HttpResponse r;
                               r.isError = true;
                               r.errorMessage = message;
                               if (done) done(r);
                           });
    }

    void finish(int id, QNetworkReply* reply, const std::string& file,
                const std::function<void(const HttpResponse&)>& done) {
        pending_.erase(id);
        reply->deleteLater();

        HttpResponse r;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid() || status.toInt() <= 0 || networkLayerError(reply->error())) {
            r.isError = true;
            r.errorMessage = describe(reply);
            if (done) done(r);
            return;
        }
        r.status = status.toInt();
        // Qt already joins a repeated Set-Cookie with "\n" (other repeated
        // headers with ", "); a name that still comes twice is joined here.
        for (const auto& [name, value] : reply->rawHeaderPairs()) {
            auto [it, inserted] = r.headers.try_emplace(name.toStdString(), value.toStdString());
            if (!inserted) it->second.append(1, '\n').append(value.constData(), static_cast<size_t>(value.size()));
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
    std::unordered_map<int, QPointer<QNetworkReply>> pending_{};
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
