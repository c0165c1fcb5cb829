/*
 * Scripts a chat-completion endpoint on top of the HTTP server. The test thread fills the queue of
 * completions and the models answer, while the server's threads read them in answer(), so both
 * sides take mutex_. Completions are used up one by one through served_; the models answer stays
 * until it is replaced. What the client sent is read back from the server's own record, not from
 * this class.
 */
#include "fake_chat_service.h"

#include "json.h"

namespace kestrow::fakes {

namespace {

const std::string kCompletions = "/v1/chat/completions";
const std::string kModels = "/v1/models";

} // namespace

FakeChatService::FakeChatService()
    : server_([this](const RecordedRequest& request) { return answer(request); }) {
    setModels({"gpt-4o-mini"});
}

// With asItems each item keeps its newline, so joining the items gives the text back: "a\nb"
// becomes "a\n" and "b". A text ending in a newline gets a last empty item, and an empty text gets
// one empty item.
FakeResponse FakeChatService::reply(const std::string& text, bool asItems) {
    json::Value content = text;
    if (asItems) {
        json::Array items;
        std::size_t start = 0;
        while (start <= text.size()) {
            const std::size_t end = text.find('\n', start);
            const std::size_t stop = end == std::string::npos ? text.size() : end + 1;
            json::Object item;
            item.set("type", "text");
            item.set("text", text.substr(start, stop - start));
            items.push_back(item);
            if (end == std::string::npos) break;
            start = stop;
        }
        content = items;
    }
    json::Object message;
    message.set("role", "assistant");
    message.set("content", content);
    json::Object choice;
    choice.set("index", 0);
    choice.set("message", message);
    json::Object body;
    body.set("id", "chatcmpl-fake");
    body.set("object", "chat.completion");
    body.set("choices", json::Array{choice});
    return {200, json::encode(body)};
}

std::string FakeChatService::errorBody(const std::string& message) {
    json::Object error;
    error.set("message", message);
    json::Object body;
    body.set("error", error);
    return json::encode(body);
}

void FakeChatService::addCompletion(FakeResponse response) {
    std::lock_guard lock(mutex_);
    completions_.push_back(std::move(response));
}

void FakeChatService::setModels(const std::vector<std::string>& ids) {
    json::Array data;
    for (const std::string& id : ids) {
        json::Object model;
        model.set("id", id);
        model.set("object", "model");
        data.push_back(model);
    }
    json::Object body;
    body.set("object", "list");
    body.set("data", data);
    // mutex_ is not taken here because setModelsResponse() locks it, and locking twice in one
    // thread would deadlock.
    setModelsResponse({200, json::encode(body)});
}

void FakeChatService::setModelsResponse(FakeResponse response) {
    std::lock_guard lock(mutex_);
    models_ = std::move(response);
}

std::vector<RecordedRequest> FakeChatService::requestsTo(const std::string& path) const {
    std::vector<RecordedRequest> matching;
    // requests() returns a copy, so moving entries out leaves the server's record intact.
    for (RecordedRequest& request : server_.requests()) {
        if (request.path == path) matching.push_back(std::move(request));
    }
    return matching;
}

std::vector<std::string> FakeChatService::completionBodies() const {
    std::vector<std::string> bodies;
    for (const RecordedRequest& request : requestsTo(kCompletions))
        bodies.push_back(request.body);
    return bodies;
}

FakeResponse FakeChatService::answer(const RecordedRequest& request) {
    std::lock_guard lock(mutex_);
    if (request.method == "GET" && request.path == kModels) return models_;
    if (request.method == "POST" && request.path == kCompletions) {
        // served_ moves on only when a scripted answer is sent. After a 500 for an empty script, a
        // completion added later is still the next one served.
        if (served_ < completions_.size()) return completions_[served_++];
        return {500, errorBody("no scripted reply")};
    }
    return {404, errorBody("no such path")};
}

} // namespace kestrow::fakes
