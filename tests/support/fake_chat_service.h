#pragma once

// A fake of the chat-completion service on 127.0.0.1. Completions (POST /v1/chat/completions)
// get the scripted answers in order; with none left they get 500 {"error":{"message":"no
// scripted reply"}}. The models list (GET /v1/models) gets its one scripted answer, by default
// a 200 listing "gpt-4o-mini". Anything else is a 404.
//
//     FakeChatService chat;
//     chat.addCompletion(FakeChatService::reply("```tembla\nStrategy([Asset(\"SPY\")])\n```"));
//     chat.addCompletion({429, FakeChatService::errorBody("Rate limit reached")});
//     chat.setModels({"gpt-4.1-mini", "gpt-4o-mini"});
//     chat.completionBodies()[0];   // the JSON text the client sent

#include "fake_http_server.h"

#include <string>
#include <vector>

namespace kestrow::fakes {

class FakeChatService {
public:
    FakeChatService();

    // A 200 completion whose first choice's content is the text; `asItems` sends it as a list
    // of text items, one per line, as the service may.
    static FakeResponse reply(const std::string& text, bool asItems = false);
    // {"error":{"message":<message>}}
    static std::string errorBody(const std::string& message);

    void addCompletion(FakeResponse response);
    void setModels(const std::vector<std::string>& ids);
    void setModelsResponse(FakeResponse response);

    std::string baseUrl() const { return server_.baseUrl(); }
    std::vector<RecordedRequest> requests() const { return server_.requests(); }
    std::vector<RecordedRequest> requestsTo(const std::string& path) const;
    // The body of every completion request, in arrival order.
    std::vector<std::string> completionBodies() const;

private:
    FakeResponse answer(const RecordedRequest& request);

    mutable std::mutex mutex_;
    std::vector<FakeResponse> completions_;
    std::size_t served_ = 0;
    FakeResponse models_;
    FakeHttpServer server_; // last: it stops calling answer() before the rest goes
};

} // namespace kestrow::fakes
