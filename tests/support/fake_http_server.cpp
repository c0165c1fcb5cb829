/*
 * Runs an httplib server in a background thread and turns each incoming request into a record,
 * passes it to the handler and sends the handler's answer. All state lives in Impl, whose address
 * stays fixed while the threads use it. Its mutex guards the recorded requests and the stopping
 * flag, and the condition variable wakes delayed or trickling answers when the server is
 * destroyed. The constructor waits until the server is running, and the destructor first releases
 * the waiting answers, then stops and joins.
 */
#include "fake_http_server.h"

#include <httplib.h>

#include <cctype>
#include <condition_variable>
#include <stdexcept>
#include <thread>

namespace kestrow::fakes {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The casts are needed because std::tolower is undefined for negative char values.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Splits before decoding, so an encoded "&" or "=" stays inside its value: "a=1&b&c=x%26y" gives
// a="1", b="" and c="x&y".
NameValues parseQuery(std::string_view query) {
    NameValues out;
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const std::size_t eq = pair.find('=');
        out.emplace_back(percentDecode(pair.substr(0, eq)),
                         eq == std::string_view::npos ? "" : percentDecode(pair.substr(eq + 1)));
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return out;
}

} // namespace

// Decodes once, from left to right: "%2541" becomes "%41", not "A". A percent sign without two hex
// digits after it is kept as it is, so malformed input does not fail.
std::string percentDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
            hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::string> RecordedRequest::queryValue(std::string_view key) const {
    for (const auto& [k, v] : query)
        if (k == key) return v;
    return std::nullopt;
}

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
    for (const auto& [k, v] : headers)
        if (sameIgnoringCase(k, name)) return v;
    return std::nullopt;
}

// A key that was sent twice is listed twice.
std::vector<std::string> RecordedRequest::queryKeys() const {
    std::vector<std::string> keys;
    for (const auto& [k, v] : query)
        keys.push_back(k);
    return keys;
}

struct FakeHttpServer::Impl {
    Handler handler;
    httplib::Server server;
    std::thread thread;
    int port = 0;

    mutable std::mutex mutex;
    std::condition_variable stopped;
    bool stopping = false;
    std::vector<RecordedRequest> requests;

    // Runs in the server's worker threads, possibly for several requests at once.
    void serve(const httplib::Request& req, httplib::Response& res) {
        RecordedRequest r;
        r.method = req.method;
        r.target = req.target;
        const std::size_t q = req.target.find('?');
        r.path = req.target.substr(0, q);
        if (q != std::string::npos)
            r.query = parseQuery(std::string_view(req.target).substr(q + 1));
        for (const auto& [k, v] : req.headers) {
            // The server adds the peer's and its own address as pseudo-headers.
            if (k == "REMOTE_ADDR" || k == "REMOTE_PORT" || k == "LOCAL_ADDR" || k == "LOCAL_PORT")
                continue;
            r.headers.emplace_back(k, v);
        }
        r.body = req.body;
        {
            const std::lock_guard lock(mutex);
            requests.push_back(r);
        }
        // The handler is called without the mutex, so calls can overlap and it has to guard its
        // own state. A slow handler does not block requests().
        const FakeResponse answer = handler(r);
        if (answer.delay.count() > 0) {
            std::unique_lock lock(mutex);
            // The wait releases the mutex, so other requests are still recorded meanwhile. When it
            // is cut short, the answer is still prepared as usual.
            stopped.wait_for(lock, answer.delay, [&] { return stopping; });
        }
        res.status = answer.status;
        for (const auto& [name, value] : answer.headers)
            res.set_header(name, value);
        // The answer's body and content type are not used in this mode.
        if (answer.trickle) {
            // Sent as a type the server never compresses: a gzip stream would hold every blank
            // back, and the client would see silence instead of a trickle.
            res.set_chunked_content_provider(
                "application/octet-stream", [this](std::size_t, httplib::DataSink& sink) {
                    std::unique_lock lock(mutex);
                    // Returning false makes httplib drop the response, which frees the worker when
                    // the server stops or the client has gone.
                    if (stopping || !sink.write(" ", 1)) return false;
                    stopped.wait_for(lock, std::chrono::seconds(1), [&] { return stopping; });
                    return !stopping;
                });
            return;
        }
        res.set_content(answer.body, answer.contentType.c_str());
    }
};

FakeHttpServer::FakeHttpServer(Handler handler) : impl_(std::make_unique<Impl>()) {
    impl_->handler = std::move(handler);
    auto serve = [impl = impl_.get()](const httplib::Request& req, httplib::Response& res) {
        impl->serve(req, res);
    };
    // One request per connection: a client that keeps its connections open (Qt's network
    // manager does) would otherwise hold the server's stop until the keep-alive time runs out.
    impl_->server.set_keep_alive_max_count(1);
    impl_->server.Get(".*", serve);
    impl_->server.Post(".*", serve);
    impl_->server.Put(".*", serve);
    impl_->server.Patch(".*", serve);
    impl_->server.Delete(".*", serve);
    // Binding comes before the thread starts, so the port is known and a failure can be thrown
    // from the constructor.
    impl_->port = impl_->server.bind_to_any_port("127.0.0.1");
    if (impl_->port <= 0) throw std::runtime_error("fake server: cannot bind 127.0.0.1");
    impl_->thread = std::thread([impl = impl_.get()] { impl->server.listen_after_bind(); });
    // stop() only works once the loop runs, so the server is not handed out before that.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!impl_->server.is_running()) {
        if (std::chrono::steady_clock::now() > deadline) {
            // The destructor does not run when the constructor throws, and destroying a thread
            // that was not joined would end the program.
            impl_->thread.join();
            throw std::runtime_error("fake server: listening did not start");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

FakeHttpServer::~FakeHttpServer() {
    {
        const std::lock_guard lock(impl_->mutex);
        // Set under the mutex, so that a worker between checking the flag and going to sleep
        // cannot miss the notification.
        impl_->stopping = true;
    }
    impl_->stopped.notify_all();
    // The waiting answers have to be released before this point: the listening thread waits for
    // its workers when it ends, and join() would wait along with it.
    impl_->server.stop();
    impl_->thread.join();
}

std::string FakeHttpServer::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(impl_->port);
}

int FakeHttpServer::port() const {
    return impl_->port;
}

// Returns a copy, which later requests and clearRequests() do not change.
std::vector<RecordedRequest> FakeHttpServer::requests() const {
    const std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

void FakeHttpServer::clearRequests() {
    const std::lock_guard lock(impl_->mutex);
    impl_->requests.clear();
}

} // namespace kestrow::fakes
