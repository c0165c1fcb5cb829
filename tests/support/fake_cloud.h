#pragma once

// A fake of the cloud's identity, token and document services on one 127.0.0.1 server, enough
// for the application's cloud plug-ins: anonymous sign-up (POST /v1/accounts:signUp), token
// refresh (POST /v1/token), and documents of the project "kestrow-cloud" (GET a document or a
// collection's page, POST …/documents:commit, DELETE a document). Document requests need a
// bearer id token it handed out; a user may touch only users/<own id>/…, and only an
// administrator (a document admins/<id>) may write samples/…. A commit is all or nothing.
// Every write request (commit or delete) is recorded with its answer.
//
//     FakeCloud cloud;
//     cloud.addUser("kept-user", "kept-refresh");          // known from an earlier run
//     cloud.putDocument("admins/kept-user", {});
//     cloud.fail("GET", "samples", 500);                    // or hang("POST", "")
//     cloud.writes()[0].documents;                          // {"users/kept-user/strategies/A"}
//     cloud.document("samples/A")->get("json");             // plain fields back

#include "fake_http_server.h"
#include "json.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kestrow::fakes {

class FakeCloud {
public:
    static constexpr const char* kApiKey = "test-web-api-key";
    static constexpr const char* kProject = "kestrow-cloud";
    // What the server puts in place of the server-time transform.
    static constexpr const char* kServerTime = "2025-06-30T12:00:00.000000Z";

    struct Write {
        std::string kind;                   // "commit" or "delete"
        std::vector<std::string> documents; // paths below …/documents/, in request order
        std::string body;
        int status = 0;                     // what the fake answered
    };

    FakeCloud();

    std::string baseUrl() const { return server_.baseUrl(); }

    // A user the service knows already, as if signed up in an earlier run.
    void addUser(const std::string& uid, const std::string& refreshToken);
    // Every id token handed out so far is refused from now on; refreshed ones are accepted.
    void revokeIdTokens();
    // Even fresh id tokens are refused.
    void refuseEveryIdToken();
    int signUps() const;
    int refreshes() const;

    // Documents by path ("samples/A"), with plain fields (texts, lists, numbers).
    void putDocument(const std::string& path, const json::Object& fields);
    std::optional<json::Object> document(const std::string& path) const;
    std::vector<std::string> documentPaths() const;
    void setPageSize(int size);

    // Document requests of the method whose path (below …/documents, "" for every one) starts
    // with the prefix get this status, or no answer until the server stops.
    void fail(const std::string& method, const std::string& pathPrefix, int status);
    void hang(const std::string& method, const std::string& pathPrefix);

    std::vector<Write> writes() const;
    std::vector<RecordedRequest> requests() const { return server_.requests(); }
    std::vector<RecordedRequest> requestsTo(const std::string& pathSuffix) const;

private:
    struct Rule {
        std::string method;
        std::string prefix;
        FakeResponse response;
    };

    FakeResponse answer(const RecordedRequest& request);
    FakeResponse signUp(const RecordedRequest& request);
    FakeResponse refresh(const RecordedRequest& request);
    FakeResponse documents(const RecordedRequest& request, const std::string& rest);
    FakeResponse commit(const RecordedRequest& request, const std::string& uid);
    FakeResponse getOrList(const RecordedRequest& request, const std::string& path);
    std::string issueIdToken(const std::string& uid);
    bool mayWrite(const std::string& uid, const std::string& path) const;

    mutable std::mutex mutex_;
    std::map<std::string, std::string> refreshTokens_; // token → uid
    std::map<std::string, std::string> idTokens_;      // token → uid
    bool refuseAll_ = false;
    int signUps_ = 0;
    int refreshes_ = 0;
    int issued_ = 0;
    std::map<std::string, json::Object> documents_; // path → typed fields
    std::size_t pageSize_ = 300;
    std::vector<Rule> rules_;
    std::vector<Write> writes_;
    FakeHttpServer server_; // last: it stops calling answer() before the rest goes
};

} // namespace kestrow::fakes
