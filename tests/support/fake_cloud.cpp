/*
 * Keeps users, tokens and documents in memory and answers identity, token and document requests
 * from them. A request enters through answer(), which takes mutex_ once and picks the service;
 * document requests then pass the scripted rules, the id token check and the permission check
 * before they reach the stored documents. Documents are stored in the typed wire form, so
 * putDocument() and document() convert from and to plain values while requests read and write them
 * as they are. The private methods rely on the lock answer() holds, so they must not call the
 * public ones that lock again.
 */
#include "fake_cloud.h"

#include <algorithm>
#include <chrono>

namespace kestrow::fakes {

namespace {

// The first prefix matches request paths and starts with "/v1/"; the second one matches the
// resource names inside JSON bodies, has no version and ends in a slash, so cutting it off leaves
// a key of documents_ such as "samples/A".
const std::string kDocumentsPrefix =
    std::string("/v1/projects/") + FakeCloud::kProject + "/databases/(default)/documents";
const std::string kResourcePrefix =
    std::string("projects/") + FakeCloud::kProject + "/databases/(default)/documents/";

FakeResponse error(int status, const std::string& message) {
    json::Object inner;
    inner.set("code", status);
    inner.set("message", message);
    json::Object body;
    body.set("error", inner);
    return {status, json::encode(body)};
}

// Wraps a plain value in an object whose single key names its type, going down into lists and
// maps. Integers travel as decimal text: 7 becomes {"integerValue":"7"}, while 7.5 becomes
// {"doubleValue":7.5}. Kinds without a case of their own become nullValue.
json::Value typed(const json::Value& plain) {
    json::Object out;
    switch (plain.kind()) {
    case json::Value::Kind::String:
        out.set("stringValue", plain);
        break;
    case json::Value::Kind::Int:
        out.set("integerValue", std::to_string(plain.asInt()));
        break;
    case json::Value::Kind::Double:
        out.set("doubleValue", plain);
        break;
    case json::Value::Kind::Bool:
        out.set("booleanValue", plain);
        break;
    case json::Value::Kind::Array: {
        json::Array values;
        for (const json::Value& item : plain.asArray())
            values.push_back(typed(item));
        json::Object array;
        array.set("values", values);
        out.set("arrayValue", array);
        break;
    }
    case json::Value::Kind::Object: {
        json::Object fields;
        for (const auto& [key, value] : plain.asObject())
            fields.set(key, typed(value));
        json::Object map;
        map.set("fields", fields);
        out.set("mapValue", map);
        break;
    }
    default:
        out.set("nullValue", nullptr);
    }
    return out;
}

// The reverse of typed(), with one difference: a timestamp comes back as plain text, so a round
// trip through typed() would turn it into a stringValue. A value with none of the known keys
// becomes null.
json::Value plain(const json::Value& typedValue) {
    const json::Object value = typedValue.asObject();
    for (const char* key : {"stringValue", "doubleValue", "booleanValue", "timestampValue"})
        if (value.contains(key)) return value.get(key);
    if (value.contains("integerValue")) return std::stoll(value.get("integerValue").asString());
    if (value.contains("arrayValue")) {
        json::Array out;
        const json::Value values = value.get("arrayValue").asObject().get("values");
        // A list or map may arrive without its "values" or "fields"; it then reads as empty.
        if (values.isArray())
            for (const json::Value& item : values.asArray())
                out.push_back(plain(item));
        return out;
    }
    if (value.contains("mapValue")) {
        json::Object out;
        const json::Value fields = value.get("mapValue").asObject().get("fields");
        if (fields.isObject())
            for (const auto& [key, item] : fields.asObject())
                out.set(key, plain(item));
        return out;
    }
    return nullptr;
}

// Keeps empty parts: "a//b" gives "a", "" and "b", and an empty text gives one empty part. The
// callers depend on this, as documents() finds doubled or trailing slashes by their empty
// segments.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        // With no separator left, end is npos and the count is larger than what remains, so
        // substr() takes the rest of the text.
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

json::Object documentJson(const std::string& path, const json::Object& fields) {
    json::Object document;
    document.set("name", kResourcePrefix + path);
    document.set("fields", fields);
    document.set("createTime", FakeCloud::kServerTime);
    document.set("updateTime", FakeCloud::kServerTime);
    return document;
}

} // namespace

FakeCloud::FakeCloud() : server_([this](const RecordedRequest& request) { return answer(request); }) {}

// Adding the same refresh token again moves it to the new uid. No id token is issued, so the
// client has to refresh before its first document request.
void FakeCloud::addUser(const std::string& uid, const std::string& refreshToken) {
    const std::lock_guard lock(mutex_);
    refreshTokens_[refreshToken] = uid;
}

void FakeCloud::revokeIdTokens() {
    const std::lock_guard lock(mutex_);
    // The refresh tokens stay, which lets a client recover by refreshing.
    idTokens_.clear();
}

void FakeCloud::refuseEveryIdToken() {
    const std::lock_guard lock(mutex_);
    refuseAll_ = true;
}

int FakeCloud::signUps() const {
    const std::lock_guard lock(mutex_);
    return signUps_;
}

int FakeCloud::refreshes() const {
    const std::lock_guard lock(mutex_);
    return refreshes_;
}

// Replaces the whole document at the path, without any permission check and without an entry in
// writes().
void FakeCloud::putDocument(const std::string& path, const json::Object& fields) {
    const std::lock_guard lock(mutex_);
    json::Object typedFields;
    for (const auto& [key, value] : fields)
        typedFields.set(key, typed(value));
    documents_[path] = typedFields;
}

std::optional<json::Object> FakeCloud::document(const std::string& path) const {
    const std::lock_guard lock(mutex_);
    const auto found = documents_.find(path);
    if (found == documents_.end()) return std::nullopt;
    json::Object out;
    for (const auto& [key, value] : found->second)
        out.set(key, plain(value));
    return out;
}

std::vector<std::string> FakeCloud::documentPaths() const {
    const std::lock_guard lock(mutex_);
    std::vector<std::string> paths;
    for (const auto& [path, fields] : documents_)
        paths.push_back(path);
    return paths;
}

void FakeCloud::setPageSize(int size) {
    const std::lock_guard lock(mutex_);
    // A page holds at least one document; with a size of 0 a listing would return the same
    // nextPageToken over and over.
    pageSize_ = static_cast<std::size_t>(std::max(size, 1));
}

// Rules are tried in the order they were added and the first match answers, so a later rule cannot
// override an earlier one that covers the same requests.
void FakeCloud::fail(const std::string& method, const std::string& pathPrefix, int status) {
    const std::lock_guard lock(mutex_);
    rules_.push_back({method, pathPrefix, error(status, "failing on purpose")});
}

void FakeCloud::hang(const std::string& method, const std::string& pathPrefix) {
    FakeResponse held{200, "{}"};
    // The delay is waited out by the HTTP server after answer() has returned and released mutex_,
    // so a held request does not block other requests or the test's own calls.
    held.delay = std::chrono::hours(24);
    const std::lock_guard lock(mutex_);
    rules_.push_back({method, pathPrefix, held});
}

std::vector<FakeCloud::Write> FakeCloud::writes() const {
    const std::lock_guard lock(mutex_);
    return writes_;
}

// Matches the end of the path as it was sent, still percent-encoded: ":commit" finds the commits,
// and an id with a space has to be given with "%20".
std::vector<RecordedRequest> FakeCloud::requestsTo(const std::string& pathSuffix) const {
    std::vector<RecordedRequest> matching;
    for (const RecordedRequest& request : server_.requests()) {
        const std::string& path = request.path;
        if (path.size() >= pathSuffix.size() &&
            path.compare(path.size() - pathSuffix.size(), pathSuffix.size(), pathSuffix) == 0)
            matching.push_back(request);
    }
    return matching;
}

FakeResponse FakeCloud::answer(const RecordedRequest& request) {
    const std::lock_guard lock(mutex_);
    if (request.path == "/v1/accounts:signUp" && request.method == "POST") return signUp(request);
    if (request.path == "/v1/token" && request.method == "POST") return refresh(request);
    if (startsWith(request.path, kDocumentsPrefix))
        return documents(request, request.path.substr(kDocumentsPrefix.size()));
    return error(404, "no such service");
}

std::string FakeCloud::issueIdToken(const std::string& uid) {
    // issued_ is not reset by revokeIdTokens(), so a revoked token's text is not handed out again
    // and stays refused.
    const std::string token = "id-token-" + std::to_string(++issued_);
    idTokens_[token] = uid;
    return token;
}

// Each accepted sign-up makes a new user numbered by signUps_: the first one gets "anonymous-1"
// with "refresh-token-1". Refused requests are not counted.
FakeResponse FakeCloud::signUp(const RecordedRequest& request) {
    if (request.header("X-Goog-Api-Key") != kApiKey) return error(400, "API key not valid");
    const json::Value body = json::parse(request.body);
    if (!body.isObject() || !body.asObject().get("returnSecureToken").isTrue())
        return error(400, "returnSecureToken missing");
    ++signUps_;
    const std::string uid = "anonymous-" + std::to_string(signUps_);
    const std::string refreshToken = "refresh-token-" + std::to_string(signUps_);
    refreshTokens_[refreshToken] = uid;
    json::Object reply;
    reply.set("idToken", issueIdToken(uid));
    reply.set("refreshToken", refreshToken);
    reply.set("expiresIn", "3600");
    reply.set("localId", uid);
    return {200, json::encode(reply)};
}

// Expects a form body, such as "grant_type=refresh_token&refresh_token=refresh-token-1". The
// refresh token is not used up: the same one is sent back and works again. Only successful
// refreshes are counted.
FakeResponse FakeCloud::refresh(const RecordedRequest& request) {
    if (request.header("X-Goog-Api-Key") != kApiKey) return error(400, "API key not valid");
    std::string grant, refreshToken;
    for (const std::string& pair : split(request.body, '&')) {
        const std::size_t eq = pair.find('=');
        const std::string key = percentDecode(pair.substr(0, eq));
        const std::string value = eq == std::string::npos ? "" : percentDecode(pair.substr(eq + 1));
        if (key == "grant_type") grant = value;
        if (key == "refresh_token") refreshToken = value;
    }
    const auto found = refreshTokens_.find(refreshToken);
    if (grant != "refresh_token" || found == refreshTokens_.end())
        return error(400, "INVALID_REFRESH_TOKEN");
    ++refreshes_;
    json::Object reply;
    // This token is not entered in idTokens_, so a client that sends it as the bearer token
    // instead of id_token gets a 401.
    reply.set("access_token", "access");
    reply.set("expires_in", "3600");
    reply.set("token_type", "Bearer");
    reply.set("refresh_token", refreshToken);
    reply.set("id_token", issueIdToken(found->second));
    reply.set("user_id", found->second);
    reply.set("project_id", kProject);
    return {200, json::encode(reply)};
}

// The slash after the uid matters: without it user "u1" could also write below "users/u10".
// Administrator rights are looked up on each call, so adding or removing admins/<uid> takes effect
// with the next write.
bool FakeCloud::mayWrite(const std::string& uid, const std::string& path) const {
    if (startsWith(path, "users/" + uid + "/")) return true;
    return startsWith(path, "samples/") && documents_.count("admins/" + uid) > 0;
}

FakeResponse FakeCloud::documents(const RecordedRequest& request, const std::string& rest) {
    // Segments are decoded one by one, so that an encoded "/" inside an id stays in it.
    std::string path;
    // A commit names its documents in the body, so path stays empty for it. A rule therefore
    // matches a commit only if its prefix is empty.
    const bool isCommit = rest == ":commit";
    if (!isCommit) {
        if (!rest.empty() && rest[0] != '/') return error(404, "no such resource");
        // The leading slash is dropped; std::min keeps substr() from throwing when rest is empty.
        // That case yields one empty segment and ends in the 400 below.
        std::vector<std::string> segments = split(rest.substr(std::min<std::size_t>(rest.size(), 1)), '/');
        for (std::string& segment : segments) {
            // In a path a plus sign is an ordinary character, so it is not turned into a space.
            segment = percentDecode(segment, false);
            // A slash that appears after decoding would shift the collection and document levels
            // once the segments are joined, so "samples/A%2FB" gets a 400.
            if (segment.empty() || segment.find('/') != std::string::npos)
                return error(400, "bad document path");
            path += (path.empty() ? "" : "/") + segment;
        }
    }
    for (const Rule& rule : rules_)
        if (rule.method == request.method && startsWith(path, rule.prefix)) {
            // Rules come before the token check, so they also answer requests with a missing or
            // refused token. The write is recorded with the rule's status and the stored documents
            // stay unchanged.
            if (request.method != "GET") writes_.push_back({isCommit ? "commit" : "delete", {path}, request.body, rule.response.status});
            return rule.response;
        }

    const std::optional<std::string> authorization = request.header("Authorization");
    const auto token = authorization && startsWith(*authorization, "Bearer ")
                           ? idTokens_.find(authorization->substr(7))
                           : idTokens_.end();
    if (refuseAll_ || token == idTokens_.end()) {
        if (request.method != "GET")
            writes_.push_back({isCommit ? "commit" : "delete", {path}, request.body, 401});
        // Some services echo what they refused: the application must not show it on.
        return error(401, "Request had invalid authentication credentials: " +
                              (authorization ? authorization->substr(7) : std::string("none")) +
                              " for project key " + kApiKey + ".");
    }
    const std::string uid = token->second;

    if (isCommit && request.method == "POST") return commit(request, uid);
    if (request.method == "GET") {
        // Reading is restricted only below "users/"; a user with an accepted token can read the
        // samples without being an administrator.
        if (startsWith(path, "users/") && !startsWith(path, "users/" + uid + "/"))
            return error(403, "Missing or insufficient permissions.");
        return getOrList(request, path);
    }
    if (request.method == "DELETE") {
        const int status = mayWrite(uid, path) ? 200 : 403;
        writes_.push_back({"delete", {path}, request.body, status});
        if (status != 200) return error(status, "Missing or insufficient permissions.");
        // Deleting a document that does not exist also succeeds, since erase() ignores an unknown
        // key.
        documents_.erase(path);
        return {200, "{}"};
    }
    return error(405, "method not allowed");
}

// Works in three passes: parse every update, check every path, then store. Nothing is stored
// before the last pass, so a bad or forbidden item leaves all documents as they were. The attempt
// is recorded with its status in each case.
FakeResponse FakeCloud::commit(const RecordedRequest& request, const std::string& uid) {
    Write write{"commit", {}, request.body, 200};
    std::vector<std::pair<std::string, json::Object>> updates;
    try {
        const json::Array writes = json::parse(request.body).asObject().get("writes").asArray();
        for (const json::Value& item : writes) {
            const json::Object update = item.asObject().get("update").asObject();
            const std::string name = update.get("name").asString();
            if (!startsWith(name, kResourcePrefix)) throw FormatError("not in this database");
            const std::string path = name.substr(kResourcePrefix.size());
            json::Object fields = deep_copy(update.get("fields")).asObject();
            // Transforms are applied after the given fields, so the server time is added to what
            // the client sent. fieldPath is used as one key and is not split at dots.
            if (const json::Value* transforms = item.asObject().find("updateTransforms"))
                for (const json::Value& transform : transforms->asArray()) {
                    if (transform.asObject().get("setToServerValue").asString() != "REQUEST_TIME")
                        throw FormatError("unknown transform");
                    json::Object time;
                    time.set("timestampValue", kServerTime);
                    fields.set(transform.asObject().get("fieldPath").asString(), time);
                }
            write.documents.push_back(path);
            updates.emplace_back(path, fields);
        }
    } catch (const std::exception& e) {
        // The record then lists the paths read before the faulty item. Malformed JSON ends up here
        // too, with no paths at all.
        write.status = 400;
        writes_.push_back(write);
        return error(400, std::string("bad commit: ") + e.what());
    }
    for (const auto& [path, fields] : updates)
        if (!mayWrite(uid, path)) write.status = 403;
    writes_.push_back(write);
    if (write.status != 200) return error(write.status, "Missing or insufficient permissions.");
    for (auto& [path, fields] : updates)
        documents_[path] = fields;
    return {200, R"({"commitTime":")" + std::string(kServerTime) + "\"}"};
}

FakeResponse FakeCloud::getOrList(const RecordedRequest& request, const std::string& path) {
    // Collections and documents alternate along a path: "samples" has 1 segment and
    // "users/u1/strategies" has 3, both collections, while "samples/A" has 2 and is a document.
    const std::size_t depth = path.empty() ? 0 : split(path, '/').size();
    if (depth % 2 == 0) {
        const auto found = documents_.find(path);
        if (found == documents_.end()) return error(404, "Document not found");
        return {200, json::encode(documentJson(path, found->second))};
    }
    // A collection: its documents in id order, a page at a time.
    std::vector<std::string> ids;
    for (const auto& [stored, fields] : documents_)
        if (startsWith(stored, path + "/") && stored.find('/', path.size() + 1) == std::string::npos)
            ids.push_back(stored);
    std::size_t first = 0;
    // The token is "page-" and the index of the next document. With 5 documents and a page size of
    // 2 the replies carry "page-2", then "page-4", then no token with the last document.
    if (const auto token = request.queryValue("pageToken")) first = std::stoul(token->substr(5));
    std::size_t size = pageSize_;
    // The client can ask for smaller pages but not for larger ones than pageSize_.
    if (const auto asked = request.queryValue("pageSize")) size = std::min(size, std::stoul(*asked));
    json::Array page;
    for (std::size_t i = first; i < ids.size() && i < first + size; ++i)
        page.push_back(documentJson(ids[i], documents_.at(ids[i])));
    json::Object reply;
    if (!page.empty()) reply.set("documents", page);
    if (first + size < ids.size()) reply.set("nextPageToken", "page-" + std::to_string(first + size));
    return {200, json::encode(reply)};
}

} // namespace kestrow::fakes
