#pragma once

// A web server on 127.0.0.1 for the start-up requests: it answers by path and records what it
// was sent.

#include "fake_http_server.h"

#include <QString>

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace kestrow::testing {

using SeenRequest = fakes::RecordedRequest;

class FakeWeb {
public:
    FakeWeb() : server_([this](const SeenRequest& request) { return respond(request); }) {}

    void answer(const std::string& path, int status, std::string body) {
        set(path, {status, std::move(body)});
    }
    // The request is held open without an answer until the server stops.
    void hang(const std::string& path) {
        fakes::FakeResponse held{200, {}};
        held.delay = std::chrono::hours(24);
        set(path, std::move(held));
    }
    // The request gets a 200 and then a body that keeps coming, a byte a second, until the
    // server stops.
    void trickle(const std::string& path) {
        fakes::FakeResponse slow{200, {}};
        slow.trickle = true;
        set(path, std::move(slow));
    }

    std::vector<SeenRequest> seen() const { return server_.requests(); }

    QString address() const { return QString::fromStdString(server_.baseUrl()); }
    int port() const { return server_.port(); }

private:
    void set(const std::string& path, fakes::FakeResponse response) {
        std::lock_guard lock(mutex_);
        answers_[path] = std::move(response);
    }

    fakes::FakeResponse respond(const SeenRequest& request) {
        std::lock_guard lock(mutex_);
        const auto found = answers_.find(request.path);
        return found == answers_.end() ? fakes::FakeResponse{404, "not found"} : found->second;
    }

    mutable std::mutex mutex_;
    std::map<std::string, fakes::FakeResponse> answers_;
    fakes::FakeHttpServer server_; // last: it stops before the answers it reads go away
};

} // namespace kestrow::testing
