#pragma once

// A web server on 127.0.0.1 for the start-up requests: it answers by path and records what it
// was sent.

#include <httplib.h>

#include <QString>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kestrow::testing {

struct SeenRequest {
    std::string path;
    std::string target; // path and raw query as sent
    httplib::Headers headers;
};

class FakeWeb {
public:
    FakeWeb() {
        server_.set_keep_alive_max_count(1);
        server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            Answer answer;
            {
                std::unique_lock lock(mutex_);
                seen_.push_back({request.path, request.target, request.headers});
                const auto found = answers_.find(request.path);
                answer = found == answers_.end() ? Answer{404, "not found", false, false}
                                                 : found->second;
                if (answer.hang) released_.wait(lock, [this] { return stopping_; });
            }
            response.status = answer.status;
            if (answer.trickle) {
                // One blank a second, never the end: the client sees data but no answer.
                response.set_chunked_content_provider(
                    "application/json", [this](size_t, httplib::DataSink& sink) {
                        std::unique_lock lock(mutex_);
                        if (stopping_ || !sink.write(" ", 1)) return false;
                        released_.wait_for(lock, std::chrono::seconds(1));
                        return !stopping_;
                    });
                return;
            }
            response.set_content(answer.body, "application/json");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    ~FakeWeb() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        released_.notify_all();
        server_.stop();
        thread_.join();
    }

    void answer(const std::string& path, int status, std::string body) {
        std::lock_guard lock(mutex_);
        answers_[path] = {status, std::move(body), false, false};
    }
    // The request is held open without an answer until the server stops.
    void hang(const std::string& path) {
        std::lock_guard lock(mutex_);
        answers_[path] = {200, {}, true, false};
    }
    // The request gets a 200 and then a body that keeps coming, a byte a second, until the
    // server stops.
    void trickle(const std::string& path) {
        std::lock_guard lock(mutex_);
        answers_[path] = {200, {}, false, true};
    }

    std::vector<SeenRequest> seen() const {
        std::lock_guard lock(mutex_);
        return seen_;
    }

    QString address() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
    int port() const { return port_; }

private:
    struct Answer {
        int status;
        std::string body;
        bool hang;
        bool trickle;
    };
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool stopping_ = false;
    std::map<std::string, Answer> answers_;
    std::vector<SeenRequest> seen_;
};

} // namespace kestrow::testing
