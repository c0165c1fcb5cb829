/*
 * Reads, lists, writes and deletes documents of the cloud document database over REST for the
 * signed-in user. A channel call is checked for its path and an initialised app, turned into a
 * request and sent through sendAsUser, which adds the id token and handles one refusal. On the way
 * out typedValue wraps plain JSON values in the service's typed form; on the way back plainValue
 * unwraps them. The number of path segments tells the two kinds of path apart: even for a
 * document, odd for a collection.
 */
#include "cloud_database_plugin.h"

#include "cloud_auth_plugin.h"
#include "cloud_core_plugin.h"
#include "json.h"
#include "platform/http_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

#include <memory>

namespace kestrow {

namespace {

const QString kService = QStringLiteral("The cloud document database");
constexpr int kPageSize = 300;
// A service that keeps handing out page tokens must not keep the client listing for ever.
constexpr int kMaxPages = 1000;

using Done = std::function<void(const HttpResponse& response, const ChannelReply& failure)>;

ChannelReply badArguments(const QString& message) {
    return ChannelReply::failure(QStringLiteral("bad-arguments"), message);
}

// The segments of a path, or nothing when one of them could leave its place in the address.
std::optional<QStringList> segmentsOf(const QJsonValue& path) {
    if (!path.isArray() || path.toArray().isEmpty()) return std::nullopt;
    QStringList segments;
    for (const QJsonValue& item : path.toArray()) {
        const QString segment = item.toString();
        // Dots would be resolved as steps in the address, and a slash would add a level: "a/b" as
        // an id would turn a document path of two segments into a collection path of three.
        if (!item.isString() || segment.isEmpty() || segment == QLatin1String(".") ||
            segment == QLatin1String("..") || segment.contains(QLatin1Char('/')))
            return std::nullopt;
        segments.append(segment);
    }
    return segments;
}

// Holds the project id as it is, for names inside request bodies; documentUrl builds its own
// encoded form.
QString databaseRoot(const CloudAppOptions& app) {
    return QStringLiteral("projects/") + app.projectId + QStringLiteral("/databases/(default)/documents");
}

// The resource name inside request bodies: segments as they are.
QString documentName(const CloudAppOptions& app, const QStringList& segments) {
    return databaseRoot(app) + QLatin1Char('/') + segments.join(QLatin1Char('/'));
}

// The address: every segment percent-encoded, so that "?", "#" or "%" in an id stays in it.
QUrl documentUrl(const CloudAppOptions& app, const QStringList& segments, const QString& query = {}) {
    QString path = QStringLiteral("/v1/projects/") +
                   QString::fromLatin1(QUrl::toPercentEncoding(app.projectId)) +
                   QStringLiteral("/databases/(default)/documents");
    for (const QString& segment : segments)
        path += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(segment));
    if (!query.isEmpty()) path += QLatin1Char('?') + query;
    // Everything variable is encoded by now, so strict parsing makes a malformed address invalid
    // instead of letting Qt repair it into a different one.
    return QUrl(serviceAddress(app.databaseUrl, path), QUrl::StrictMode);
}

// Matches an object whose single entry is ".sv" with the text "timestamp". With a second key it is
// an ordinary map.
bool isServerTime(const QJsonValue& value) {
    const QJsonObject object = value.toObject();
    return value.isObject() && object.size() == 1 &&
           object.value(QStringLiteral(".sv")).toString() == QLatin1String("timestamp");
}

// Declared ahead because typedFields and typedValue call each other for nested maps.
json::Value typedValue(const QJsonValue& value);

json::Object typedFields(const QJsonObject& object) {
    json::Object fields;
    for (auto it = object.begin(); it != object.end(); ++it)
        fields.set(it.key().toStdString(), typedValue(*it));
    return fields;
}

// Wraps a value in an object with one key that names its type: true becomes {"booleanValue":
// true}. Arrays and objects are wrapped recursively.
json::Value typedValue(const QJsonValue& value) {
    json::Object typed;
    switch (value.type()) {
    case QJsonValue::Bool:
        typed.set("booleanValue", value.toBool());
        break;
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // JSON has one number type, the service two. 3 goes out as the integer "3", in text form
        // as the service expects for 64-bit integers; 2.5 and 1e16 go out as doubles. The limit
        // lies just below 2^53, so each whole number under it is exact in a double and the cast
        // cannot overflow.
        if (std::trunc(number) == number && std::abs(number) < 9.0e15)
            typed.set("integerValue", std::to_string(static_cast<std::int64_t>(number)));
        else
            typed.set("doubleValue", number);
        break;
    }
    case QJsonValue::String:
        typed.set("stringValue", value.toString().toStdString());
        break;
    case QJsonValue::Array: {
        json::Array values;
        for (const QJsonValue& item : value.toArray())
            values.push_back(typedValue(item));
        json::Object array;
        // An empty array goes out without "values"; plainValue reads the missing key as an empty
        // array, so it comes back the same. Empty maps and "fields" work alike.
        if (!values.empty()) array.set("values", values);
        typed.set("arrayValue", array);
        break;
    }
    case QJsonValue::Object: {
        json::Object map;
        const json::Object fields = typedFields(value.toObject());
        if (!fields.empty()) map.set("fields", fields);
        typed.set("mapValue", map);
        break;
    }
    // Null and undefined both end here.
    default:
        typed.set("nullValue", nullptr);
        break;
    }
    return typed;
}

QJsonValue plainValue(const QJsonObject& typed);

QJsonObject plainFields(const QJsonObject& fields) {
    QJsonObject plain;
    for (auto it = fields.begin(); it != fields.end(); ++it)
        plain.insert(it.key(), plainValue(it->toObject()));
    return plain;
}

// The reverse of typedValue. A typed value carries one key, so the order of the tests does not
// affect the result.
QJsonValue plainValue(const QJsonObject& typed) {
    if (typed.contains(QStringLiteral("stringValue"))) return typed.value(QStringLiteral("stringValue"));
    if (typed.contains(QStringLiteral("booleanValue"))) return typed.value(QStringLiteral("booleanValue"));
    // Integers arrive as text and become doubles, so beyond 2^53 neighbouring values can fall
    // together.
    if (typed.contains(QStringLiteral("integerValue")))
        return typed.value(QStringLiteral("integerValue")).toString().toDouble();
    if (typed.contains(QStringLiteral("doubleValue"))) return typed.value(QStringLiteral("doubleValue"));
    // Timestamps, like references below, come back as their text. Written again, they go out as
    // strings.
    if (typed.contains(QStringLiteral("timestampValue")))
        return typed.value(QStringLiteral("timestampValue"));
    if (typed.contains(QStringLiteral("referenceValue")))
        return typed.value(QStringLiteral("referenceValue"));
    if (typed.contains(QStringLiteral("arrayValue"))) {
        QJsonArray plain;
        const QJsonArray values =
            typed.value(QStringLiteral("arrayValue")).toObject().value(QStringLiteral("values")).toArray();
        for (const QJsonValue& item : values)
            plain.append(plainValue(item.toObject()));
        return plain;
    }
    if (typed.contains(QStringLiteral("mapValue")))
        return plainFields(
            typed.value(QStringLiteral("mapValue")).toObject().value(QStringLiteral("fields")).toObject());
    // A null value ends here, as does any type not tested above.
    return QJsonValue::Null;
}

// A field name as a field path: plain names as they are, others quoted in backticks.
std::string fieldPath(const QString& name) {
    // A name such as score passes unchanged, while "top score" or "a.b" is quoted; unquoted, the
    // dot would separate two levels of a path.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z_0-9]*$"));
    if (plain.match(name).hasMatch()) return name.toStdString();
    QString quoted = name;
    // Backslashes are doubled first; the other way round, the ones added before backticks would be
    // doubled too.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('`'), QStringLiteral("\\`"));
    return "`" + quoted.toStdString() + "`";
}

// Sent as the signed-in user; turned away as unauthenticated, sent once more with a renewed token.
void sendAsUser(HttpRequest request, Done done, bool renewed = false) {
    // The flag does two jobs: it asks for a new token instead of the one in memory, and it marks
    // the second round, so that a further 401 ends the call instead of looping.
    CloudAuthPlugin::idToken(renewed, [request = std::move(request), done = std::move(done),
                                       renewed](const QString& token, const ChannelReply& failure) {
        // An empty token means failure. The response passed on is then a blank one, which is why
        // callers look at the failure before the response.
        if (token.isEmpty()) {
            done({}, failure);
            return;
        }
        // The header goes on a copy. The untouched request is kept for the second round, which
        // would otherwise carry two Authorization headers, the old token among them.
        HttpRequest authorized = request;
        authorized.headers.emplace_back("Authorization", "Bearer " + token.toUtf8());
        sendHttp(std::move(authorized), [request, done, renewed](const HttpResponse& response) {
            if (response.answered() && response.status == 401 && !renewed) {
                sendAsUser(request, done, true);
                return;
            }
            // The empty failure counts as ok for the callers, which then judge the response
            // themselves, a second 401 included.
            done(response, {});
        });
    });
}

// The deadline and retry set here apply to each send, so the resend after a 401 starts with its
// own two attempts.
HttpRequest requestFor(QByteArray method, QUrl url) {
    HttpRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.deadlineMs = cloud::kDeadlineMs;
    // Reads, whole-document writes and deletes come out the same when repeated.
    request.retry.attempts = 2;
    request.retry.delayMs = 1000;
    return request;
}

void getDocument(const CloudAppOptions& app, const QStringList& path, ChannelReplyFn reply) {
    sendAsUser(requestFor("GET", documentUrl(app, path)),
               [reply](const HttpResponse& response, const ChannelReply& failure) {
                   if (!failure.ok()) return reply(failure);
                   // A missing document is a normal result, so this test has to come before the
                   // general one, which would make a "not-found" failure of it.
                   if (response.answered() && response.status == 404)
                       return reply(ChannelReply::success(QJsonObject{{QStringLiteral("exists"), false}}));
                   if (!response.isSuccess()) return reply(cloud::failureOf(response, kService));
                   // A document without fields has no "fields" key and gives an empty data object.
                   const QJsonObject document = QJsonDocument::fromJson(response.body).object();
                   reply(ChannelReply::success(QJsonObject{
                       {QStringLiteral("exists"), true},
                       {QStringLiteral("data"),
                        plainFields(document.value(QStringLiteral("fields")).toObject())}}));
               });
}

// The state of one list call, shared by the callbacks of its pages and freed with the last of
// them. Exactly one page ends the call by using the reply.
struct Listing {
    CloudAppOptions app;
    QStringList path;
    ChannelReplyFn reply;
    QJsonArray documents;
    // Counts the pages that named a successor; the last page of a complete listing is not counted.
    int pages = 0;
};

// Fetches one page and, from its callback, the next, so requests follow one another and documents
// keep the service's order. An empty token asks for the first page.
void listPage(const std::shared_ptr<Listing>& listing, const QString& pageToken) {
    QString query = QStringLiteral("pageSize=%1").arg(kPageSize);
    if (!pageToken.isEmpty())
        query += QStringLiteral("&pageToken=") + QString::fromLatin1(QUrl::toPercentEncoding(pageToken));
    sendAsUser(requestFor("GET", documentUrl(listing->app, listing->path, query)),
               [listing](const HttpResponse& response, const ChannelReply& failure) {
                   // A failure on a later page drops what was gathered: the caller gets the whole
                   // collection or an error, not a part that looks complete.
                   if (!failure.ok()) return listing->reply(failure);
                   if (!response.isSuccess())
                       return listing->reply(cloud::failureOf(response, kService));
                   const QJsonObject page = QJsonDocument::fromJson(response.body).object();
                   for (const QJsonValue& item : page.value(QStringLiteral("documents")).toArray()) {
                       const QJsonObject document = item.toObject();
                       const QString name = document.value(QStringLiteral("name")).toString();
                       // The service sends full resource names; the id is what follows the last
                       // slash, so a name ending in "documents/users/u1" gives "u1".
                       listing->documents.append(QJsonObject{
                           {QStringLiteral("id"), name.section(QLatin1Char('/'), -1)},
                           {QStringLiteral("data"),
                            plainFields(document.value(QStringLiteral("fields")).toObject())}});
                   }
                   const QString next = page.value(QStringLiteral("nextPageToken")).toString();
                   // Only a missing token ends the listing. A page with a token but no documents
                   // is followed like the others.
                   if (next.isEmpty()) return listing->reply(ChannelReply::success(listing->documents));
                   // If the 1000th page still names another, the call fails. At 300 documents a
                   // page, up to 300,000 can be listed.
                   if (++listing->pages >= kMaxPages)
                       return listing->reply(ChannelReply::failure(
                           QStringLiteral("failed"), kService + QStringLiteral(" sent too many pages")));
                   listPage(listing, next);
               });
}

// {"writes": [{"update": {"name", "fields"}, "updateTransforms": [server time]}, …]}: without an
// update mask each document is replaced whole.
std::optional<std::string> commitBody(const CloudAppOptions& app, const QJsonArray& writes) {
    // One malformed write makes the whole result empty, so nothing is sent for the good ones
    // either.
    json::Array bodyWrites;
    for (const QJsonValue& item : writes) {
        const QJsonObject write = item.toObject();
        const std::optional<QStringList> path = segmentsOf(write.value(QStringLiteral("path")));
        // ["users", "u1"] names a document and passes; ["users"] names a collection and is
        // refused.
        if (!path || path->size() % 2 != 0) return std::nullopt;
        json::Object fields;
        json::Array transforms;
        // Fields come as pairs of name and value. A write without any gives an empty "fields",
        // which leaves the document with no fields.
        for (const QJsonValue& pair : write.value(QStringLiteral("fields")).toArray()) {
            const QJsonArray field = pair.toArray();
            // Reading before the size check is fine: Qt gives an undefined value for an index past
            // the end, which becomes an empty name and is refused on the next line.
            const QString name = field.at(0).toString();
            if (field.size() != 2 || name.isEmpty()) return std::nullopt;
            // A server time cannot be sent as a value, because the service fills it in when it
            // commits. The field moves to the transforms and stays out of "fields".
            if (isServerTime(field.at(1))) {
                json::Object transform;
                // Transforms name a field by path and need the quoting; the keys of "fields" below
                // are taken literally and must not be quoted.
                transform.set("fieldPath", fieldPath(name));
                transform.set("setToServerValue", "REQUEST_TIME");
                transforms.push_back(transform);
            } else {
                fields.set(name.toStdString(), typedValue(field.at(1)));
            }
        }
        json::Object update;
        update.set("name", documentName(app, *path).toStdString());
        update.set("fields", fields);
        json::Object bodyWrite;
        bodyWrite.set("update", update);
        if (!transforms.empty()) bodyWrite.set("updateTransforms", transforms);
        bodyWrites.push_back(bodyWrite);
    }
    json::Object body;
    body.set("writes", bodyWrites);
    return json::encode(body);
}

// All writes travel in one request. The body is built first, so bad arguments are reported before
// a token is asked for.
void commit(const CloudAppOptions& app, const QJsonArray& writes, ChannelReplyFn reply) {
    const std::optional<std::string> body = commitBody(app, writes);
    if (!body) return reply(badArguments(QStringLiteral("A write needs a document path and named fields")));
    HttpRequest request =
        requestFor("POST", QUrl(serviceAddress(app.databaseUrl, QStringLiteral("/v1/") +
                                                                    databaseRoot(app) +
                                                                    QStringLiteral(":commit"))));
    request.headers.emplace_back("Content-Type", "application/json");
    request.body = QByteArray::fromStdString(*body);
    sendAsUser(std::move(request), [reply](const HttpResponse& response, const ChannelReply& failure) {
        if (!failure.ok()) return reply(failure);
        if (!response.isSuccess()) return reply(cloud::failureOf(response, kService));
        reply(ChannelReply::success());
    });
}

// Unlike getDocument, this gives a 404 no special meaning and passes it on as a "not-found"
// failure.
void deleteDocument(const CloudAppOptions& app, const QStringList& path, ChannelReplyFn reply) {
    sendAsUser(requestFor("DELETE", documentUrl(app, path)),
               [reply](const HttpResponse& response, const ChannelReply& failure) {
                   if (!failure.ok()) return reply(failure);
                   if (!response.isSuccess()) return reply(cloud::failureOf(response, kService));
                   reply(ChannelReply::success());
               });
}

} // namespace

void CloudDatabasePlugin::registerWith(PluginRegistrar& registrar) {
    registrar.addChannel(kCloudDatabaseChannel, [](const QString& method, const QJsonValue& args,
                                                   ChannelReplyFn reply) {
        const QJsonObject object = args.toObject();
        // Fetched on each call, so the channel may be registered before the app is initialised.
        const std::optional<CloudAppOptions> app = CloudCorePlugin::defaultApp();
        // Handled ahead of the path check because a commit has no path of its own; commitBody
        // checks the one in each write.
        if (method == QLatin1String("commit")) {
            if (!app) return reply(cloud::noApp());
            return commit(*app, object.value(QStringLiteral("writes")).toArray(), std::move(reply));
        }
        const std::optional<QStringList> path = segmentsOf(object.value(QStringLiteral("path")));
        if (!path) return reply(badArguments(QStringLiteral("Not a document path")));
        if (!app) return reply(cloud::noApp());
        // A method used with the wrong kind of path, such as "get" on a collection, matches no
        // branch and ends in the last reply.
        const bool isDocument = path->size() % 2 == 0;
        if (method == QLatin1String("get") && isDocument) return getDocument(*app, *path, std::move(reply));
        if (method == QLatin1String("delete") && isDocument)
            return deleteDocument(*app, *path, std::move(reply));
        if (method == QLatin1String("list") && !isDocument) {
            // The page callbacks run after this handler has returned, so the listing owns its
            // copies of the options, path and reply.
            listPage(std::make_shared<Listing>(Listing{*app, *path, std::move(reply), {}, 0}), {});
            return;
        }
        reply(ChannelReply::failure(QStringLiteral("not-implemented"),
                                    QStringLiteral("Unknown cloud database call ") + method));
    });
}

} // namespace kestrow
