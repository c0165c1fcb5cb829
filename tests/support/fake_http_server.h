#pragma once

// A real HTTP server on 127.0.0.1 for tests: it listens on an ephemeral port from construction
// to destruction, answers every request in its own threads through a handler, and records each
// request it receives.
//
//     FakeHttpServer server([](const RecordedRequest& r) {
//         return FakeResponse{200, R"({"ok":true})"};
//     });
//     client.get(server.baseUrl() + "/v1/models");   // "http://127.0.0.1:<port>"
//     server.requests()[0].header("Authorization");

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrow::fakes {

using NameValues = std::vector<std::pair<std::string, std::string>>;

struct RecordedRequest {
    std::string method;
    std::string target; // the request target exactly as sent: path and query, still encoded
    std::string path;   // the target's path, still percent-encoded ("/v2/stocks/BTC%2FUSD/bars")
    NameValues query;   // the query's keys and values in the order sent, percent-decoded
    // Every header as sent, ordered by name; a header with an empty value is not seen, since
    // the HTTP parser underneath drops it.
    NameValues headers;
    std::string body;

    // The first value of a query key or header (header names ignore case), or nullopt.
    std::optional<std::string> queryValue(std::string_view key) const;
    std::optional<std::string> header(std::string_view name) const;
    std::vector<std::string> queryKeys() const;
};

struct FakeResponse {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    // Waited before any byte of the answer is sent; cut short when the server is destroyed.
    std::chrono::milliseconds delay{0};
    // The status, then one blank a second and never the end of the body, until the server is
    // destroyed: the client sees data arriving but never a whole answer. The blanks go out
    // uncompressed whatever the client accepts, so each reaches it as it is written.
    bool trickle = false;
    NameValues headers{}; // sent with the answer, besides the content type
};

// "%41+b" → "A b": percent-decoding as for a query component.
std::string percentDecode(std::string_view text, bool plusIsSpace = true);

class FakeHttpServer {
public:
    using Handler = std::function<FakeResponse(const RecordedRequest&)>;

    // Listening and serving when the constructor returns.
    explicit FakeHttpServer(Handler handler);
    ~FakeHttpServer();
    FakeHttpServer(const FakeHttpServer&) = delete;
    FakeHttpServer& operator=(const FakeHttpServer&) = delete;

    std::string baseUrl() const; // "http://127.0.0.1:<port>", no trailing slash
    int port() const;

    // Every request so far, in the order they arrived (recorded before the handler runs).
    std::vector<RecordedRequest> requests() const;
    void clearRequests();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace kestrow::fakes
