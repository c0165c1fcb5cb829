/*
 * Mirrors the user's own strategy files into a cloud database and, for an admin account, uploads
 * the sample strategies. Start-up is a chain of channel calls: initialise the app, look for a
 * signed-in user, wait a while for one, else sign in anonymously, then check for samples to
 * upload. Until that chain reaches signedIn, saves and removals send nothing. Afterwards saveSoon
 * delays each save so that quick successive changes become one write, with _pending holding one
 * timer per path. Replies pass through call(), which drops them once the object is gone, and
 * failures end in a console line or a crash report, not an exception.
 */
#include "cloud/cloud_sync.h"

#include "platform/build_settings.h"
#include "platform/channel_registry.h"
#include "platform/console.h"
#include "platform/scheduler.h"
#include "reports/crash_reports.h"
#include "store/strategy_files.h"
#include "strategy_tree.h"
#include "tables/sample_categories.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <cstdint>
#include <set>

namespace kestrow {

namespace {

// Document ids longer than this are refused by the database.
constexpr qsizetype kMaxIdBytes = 1500;

// The 64-bit FNV-1a hash. Its result becomes part of stored document ids, so changing the
// calculation would make the affected files point at new documents. The cast to unsigned keeps
// bytes above 127 from being sign-extended into the upper bits.
std::uint64_t fnv1a(const QByteArray& bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char byte : bytes) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 1099511628211ull;
    }
    return hash;
}

// The last segment of the path, "\" counting as "/".
QString fileNameOf(const QString& path) {
    QString name = path;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return name.section(QLatin1Char('/'), -1);
}

// Gives "message (code)", the form used in both console lines and reports.
QString describe(const ChannelReply& reply) {
    return reply.errorMessage + QStringLiteral(" (") + reply.errorCode + QLatin1Char(')');
}

// A service that could not be reached (offline, a time-out) is an expected condition: a console
// line, not an error report. Every other failure is recorded, without a popup.
void report(const QString& kind, const QString& what, const ChannelReply& reply) {
    if (reply.errorCode == QLatin1String("unavailable")) {
        consoleLine(kind + QStringLiteral(": ") + what);
        return;
    }
    CrashReports::record(kind, what, {}, false);
}

// Converts recursively. Integers keep their own case so that they are not turned into doubles on
// the way, and a kind not listed here becomes null.
QJsonValue toQt(const json::Value& value) {
    switch (value.kind()) {
    case json::Value::Kind::Bool:
        return value.asBool();
    case json::Value::Kind::Int:
        return static_cast<qint64>(value.asInt());
    case json::Value::Kind::Double:
        return value.asDouble();
    case json::Value::Kind::String:
        return QString::fromStdString(value.asString());
    case json::Value::Kind::Array: {
        QJsonArray array;
        for (const json::Value& item : value.asArray())
            array.append(toQt(item));
        return array;
    }
    case json::Value::Kind::Object: {
        QJsonObject object;
        for (const auto& [key, item] : value.asObject())
            object.insert(QString::fromStdString(key), toQt(item));
        return object;
    }
    default:
        return QJsonValue::Null;
    }
}

// The fields in their order, as [name, value] pairs.
QJsonArray fieldPairs(const json::Object& fields) {
    // An array of pairs is used because QJsonObject keeps its keys sorted, which would lose the
    // order of the fields. Objects nested inside a value are still converted to QJsonObject.
    QJsonArray pairs;
    for (const auto& [name, value] : fields)
        pairs.append(QJsonArray{QString::fromStdString(name), toQt(value)});
    return pairs;
}

// One entry of a commit. The path travels as separate segments, so nothing has to split or escape
// a joined string.
QJsonObject writeOf(const QStringList& path, const json::Object& fields) {
    return {{QStringLiteral("path"), QJsonArray::fromStringList(path)},
            {QStringLiteral("fields"), fieldPairs(fields)}};
}

QJsonObject pathArgs(const QStringList& path) {
    return {{QStringLiteral("path"), QJsonArray::fromStringList(path)}};
}

// A missing key and an explicit null both give empty text, so the stored document has the field in
// either case.
std::string textOrEmpty(const json::Object& tree, std::string_view key) {
    const json::Value* value = tree.find(key);
    return value && !value->isNull() ? json::textOf(*value) : std::string();
}

// Throws when the file holds valid JSON that is not an object; the caller adds the path to the
// message.
json::Object readSample(const QString& path) {
    const QByteArray bytes = readStrategyFileBytes(path);
    const json::Value value =
        json::parse(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!value.isObject()) throw FormatError("the sample is not a JSON object");
    return value.asObject();
}

QString categoryOf(const QString& path) {
    const SampleCategory* category = sampleCategoryFor(path.toStdString());
    // The length is passed along because the title is a view, which need not end in a null
    // character.
    return category ? QString::fromUtf8(category->title.data(),
                                        static_cast<qsizetype>(category->title.size()))
                    : QStringLiteral("Other");
}

} // namespace

CloudOptions CloudOptions::fromEnvironment() {
    CloudOptions options;
    options.apiKey = environmentSetting("KESTROW_CLOUD_API_KEY");
    options.appId = environmentSetting("KESTROW_CLOUD_APP_ID");
    options.messagingSenderId = environmentSetting("KESTROW_CLOUD_SENDER_ID");
    // The project id is replaced only by a non-empty setting, so the value a fresh CloudOptions
    // starts with survives. The other fields take whatever the environment gives, even if that is
    // empty.
    if (const QString project = environmentSetting("KESTROW_CLOUD_PROJECT_ID"); !project.isEmpty())
        options.projectId = project;
    options.storageBucket = environmentSetting("KESTROW_CLOUD_STORAGE_BUCKET");
    options.bundleId = environmentSetting("KESTROW_CLOUD_BUNDLE_ID");
    options.authUrl = environmentSetting("KESTROW_CLOUD_AUTH_URL");
    options.tokenUrl = environmentSetting("KESTROW_CLOUD_TOKEN_URL");
    options.databaseUrl = environmentSetting("KESTROW_CLOUD_DATABASE_URL");
    return options;
}

// Lists the settings sync cannot start without, in table order and by their environment names,
// ready to be shown. The app id, sender id, storage bucket and bundle id are optional and are not
// reported.
QStringList CloudOptions::missing() const {
    QStringList names;
    const std::pair<const QString*, const char*> required[] = {
        {&apiKey, "KESTROW_CLOUD_API_KEY"},
        {&projectId, "KESTROW_CLOUD_PROJECT_ID"},
        {&authUrl, "KESTROW_CLOUD_AUTH_URL"},
        {&tokenUrl, "KESTROW_CLOUD_TOKEN_URL"},
        {&databaseUrl, "KESTROW_CLOUD_DATABASE_URL"}};
    for (const auto& [value, name] : required)
        if (value->isEmpty()) names.append(QString::fromLatin1(name));
    return names;
}

CloudSync::CloudSync() {
    // From here on, code that goes through CloudCopy reaches this object.
    CloudCopy::setInstance(this);
}

// The scheduled saves capture a plain `this`, so they must be cancelled before the object goes.
// They are dropped, not written out early.
CloudSync::~CloudSync() {
    for (const auto& [path, pending] : _pending)
        pending.scheduler->cancel(pending.handle);
    // Clears the instance only if it is still this one, so that a successor installed in the
    // meantime stays in place.
    if (&CloudCopy::instance() == this) CloudCopy::setInstance(nullptr);
}

// The single way to the channels. Callbacks passed here may capture a plain `this`: the weak
// pointer to alive_ expires with the object, and a reply arriving after that is discarded without
// running `then`.
void CloudSync::call(const QString& channel, const QString& method, const QJsonValue& args,
                     std::function<void(const ChannelReply&)> then) {
    ChannelRegistry::instance().invoke(
        channel, method, args,
        [guard = std::weak_ptr<bool>(alive_), then = std::move(then)](const ChannelReply& reply) {
            if (!guard.expired()) then(reply);
        });
}

// Each step starts in the reply to the one before it, and the first failure ends the chain.
// `settled` runs once the chain has ended, whether or not sign-in succeeded, and may be empty.
void CloudSync::init(const CloudOptions& options, std::function<void()> settled) {
    const QJsonObject app{{QStringLiteral("apiKey"), options.apiKey},
                          {QStringLiteral("appId"), options.appId},
                          {QStringLiteral("messagingSenderId"), options.messagingSenderId},
                          {QStringLiteral("projectId"), options.projectId},
                          {QStringLiteral("storageBucket"), options.storageBucket},
                          {QStringLiteral("bundleId"), options.bundleId},
                          {QStringLiteral("authUrl"), options.authUrl},
                          {QStringLiteral("tokenUrl"), options.tokenUrl},
                          {QStringLiteral("databaseUrl"), options.databaseUrl}};
    const QJsonObject args{{QStringLiteral("name"), QStringLiteral("[DEFAULT]")},
                           {QStringLiteral("options"), app}};
    call(kCloudCoreChannel, QStringLiteral("initializeApp"), args,
         [this, settled](const ChannelReply& reply) {
             if (!reply.ok()) return failed(kSyncKind, reply, settled);
             call(kCloudAuthChannel, QStringLiteral("currentUser"), {},
                  [this, settled](const ChannelReply& user) {
                      if (!user.ok()) return failed(kSyncKind, user, settled);
                      // An object means a user is already signed in, so the wait can be skipped.
                      if (user.value.isObject())
                          return signedIn(user.value[QStringLiteral("uid")].toString(), settled);
                      waitForUser(settled);
                  });
         });
}

void CloudSync::waitForUser(std::function<void()> settled) {
    // Whichever comes first: a user signing in, or the end of the wait. Our own anonymous
    // sign-in also ends the wait for a user, and is then ignored there.
    auto decided = std::make_shared<bool>(false);
    // The flag is shared by the timer and the reply below. Whichever runs first sets it and
    // carries on alone, so `settled` is not called from both branches.
    userWait_ = std::make_unique<Timer>([this, decided, settled] {
        *decided = true;
        call(kCloudAuthChannel, QStringLiteral("signInAnonymously"), {},
             [this, settled](const ChannelReply& reply) {
                 if (!reply.ok()) return failed(kSyncKind, reply, settled);
                 signedIn(reply.value[QStringLiteral("uid")].toString(), settled);
             });
    });
    // Started before the call below, so the wait is limited even if that call is answered late or
    // not at all.
    userWait_->start(kUserWaitMs);
    call(kCloudAuthChannel, QStringLiteral("waitForUser"), {},
         [this, decided, settled](const ChannelReply& reply) {
             // The deadline has passed and the anonymous sign-in has taken over; acting here as
             // well would sign in and upload a second time.
             if (*decided) return;
             *decided = true;
             userWait_->stop();
             // A failed wait ends the chain here; the anonymous sign-in belongs to the timeout
             // alone.
             if (!reply.ok()) return failed(kSyncKind, reply, settled);
             signedIn(reply.value[QStringLiteral("uid")].toString(), settled);
         });
}

void CloudSync::signedIn(const QString& uid, std::function<void()> settled) {
    if (uid.isEmpty())
        return failed(kSyncKind, QStringLiteral("The cloud sign-in gave no user id"), settled);
    uid_ = uid;
    // Opens the gate for saveSoon, save and remove. Changes made earlier were not queued, so they
    // reach the cloud with the next save of that strategy.
    ready_ = true;
    consoleLine(QStringLiteral("Cloud sync signed in as ") + uid);
    // Wrapped because the upload code calls its `done` without a check, and calling an empty
    // std::function throws.
    _uploadSamplesIfAdmin([settled] {
        if (settled) settled();
    });
}

// For failures without a channel reply: these are recorded in every case, while the overload below
// lets an unreachable service pass with a console line.
void CloudSync::failed(const QString& kind, const QString& what, std::function<void()> settled) {
    CrashReports::record(kind, what, {}, false);
    if (settled) settled();
}

void CloudSync::failed(const QString& kind, const ChannelReply& reply, std::function<void()> settled) {
    report(kind, describe(reply), reply);
    if (settled) settled();
}

// Gives no value until sign-in has completed, which is how save, remove and the sample upload find
// out that they have nothing to do.
std::optional<QString> CloudSync::uid() const {
    if (!ready_ || uid_.isEmpty()) return std::nullopt;
    return uid_;
}

void CloudSync::saveSoon(const QString& path, const json::Object& tree) {
    if (!ready_ || path.isEmpty() || tree.empty() || !isMyStrategy(path)) return;
    // Each call restarts the wait: three changes in quick succession cancel two timers and lead to
    // one save.
    cancelPending(path);
    Scheduler& scheduler = Scheduler::instance();
    // The tree handle, not a copy: the document shows the strategy as it is when the wait ends.
    const Scheduler::Handle handle = scheduler.schedule(kSaveDelayMs, [this, path, tree] {
        // The entry goes first, since its handle has already fired and must not be cancelled
        // later.
        _pending.erase(path);
        save(path, tree);
    });
    // The scheduler is stored beside its handle so that cancelling goes to the one that issued it,
    // whatever Scheduler::instance() returns by then.
    _pending[path] = Pending{&scheduler, handle};
}

void CloudSync::cancelPending(const QString& path) {
    const auto found = _pending.find(path);
    if (found == _pending.end()) return;
    found->second.scheduler->cancel(found->second.handle);
    _pending.erase(found);
}

void CloudSync::save(const QString& path, const json::Object& tree) {
    const std::optional<QString> user = uid();
    if (!user) return;
    QJsonArray writes;
    // Building the fields can throw. The usual caller is a timer, with nobody above it to handle
    // the error, so it is recorded here and the save is given up.
    try {
        json::Object fields = _fields(tree);
        // Added here because _fields sees just the tree, and the tree does not say which file it
        // came from.
        fields.set("file", fileNameOf(path).toStdString());
        writes.append(writeOf({QStringLiteral("users"), *user, QStringLiteral("strategies"), docId(path)},
                              fields));
    } catch (const std::exception& error) {
        CrashReports::record(kSaveKind, path + QStringLiteral(": ") + QString::fromUtf8(error.what()),
                             {}, false);
        return;
    }
    call(kCloudDatabaseChannel, QStringLiteral("commit"), QJsonObject{{QStringLiteral("writes"), writes}},
         [path](const ChannelReply& reply) {
             // The path keeps reports of different strategies apart.
             if (!reply.ok()) report(kSaveKind, path + QStringLiteral(": ") + describe(reply), reply);
         });
}

void CloudSync::remove(const QString& path) {
    // Comes before the checks below so that a waiting save is dropped in every case; left running,
    // it would write the document again after its removal.
    cancelPending(path);
    const std::optional<QString> user = uid();
    if (!user || !isMyStrategy(path)) return;
    const QStringList document{QStringLiteral("users"), *user, QStringLiteral("strategies"),
                               docId(path)};
    call(kCloudDatabaseChannel, QStringLiteral("delete"), pathArgs(document),
         [path](const ChannelReply& reply) {
             if (!reply.ok()) report(kDeleteKind, path + QStringLiteral(": ") + describe(reply), reply);
         });
}

// Derives the id from the file name alone: "strategies\Tech Mix.JSON" gives "Tech Mix". Control
// characters become "_" and outer spaces are trimmed. save, remove and the sample upload all
// depend on getting the same id for the same path, so a change here would separate existing files
// from their documents.
QString CloudSync::docId(const QString& path) {
    QString id = fileNameOf(path);
    if (id.endsWith(QLatin1String(".json"), Qt::CaseInsensitive)) id.chop(5);
    for (QChar& c : id)
        if (c.unicode() < 32 || c == QLatin1Char('/')) c = QLatin1Char('_');
    id = id.trimmed();
    // The database refuses these as ids: "." and "..", names wrapped in double underscores, and
    // ids over its size limit. A hash of the name keeps such a file's document stable across
    // runs.
    static const QRegularExpression reserved(QStringLiteral("^__.*__$"),
                                             QRegularExpression::DotMatchesEverythingOption);
    // The limit counts UTF-8 bytes, not characters: 800 letters of two bytes each make 1600 and
    // are over it.
    const QByteArray bytes = id.toUtf8();
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String("..") ||
        reserved.match(id).hasMatch() || bytes.size() > kMaxIdBytes)
        return QLatin1Char('_') + QString::number(fnv1a(bytes));
    // A refused name such as "__x__" becomes "_" followed by the decimal hash of its bytes. The
    // single leading underscore keeps the result outside the reserved pattern.
    return id;
}

// Returns a marker object, not a time: the local clock is not read.
json::Object CloudSync::serverTimestamp() {
    json::Object sentinel;
    sentinel.set(".sv", "timestamp");
    return sentinel;
}

// The fields that user strategies and samples have in common; both callers add their own
// afterwards. The whole tree is stored as encoded text in "json", beside the few values lifted out
// of it.
json::Object CloudSync::_fields(const json::Object& tree) {
    json::Object fields;
    fields.set("name", textOrEmpty(tree, "name"));
    fields.set("description", textOrEmpty(tree, "description"));
    fields.set("json", json::encode(tree));
    json::Array tickers;
    std::set<std::string> seen;
    for (const json::Object& node : tree_nodes(tree)) {
        const json::Value* ticker = node.find("ticker");
        if (!ticker || ticker->isNull()) continue;
        std::string text = json::textOf(*ticker);
        // Keeps the first occurrence of each ticker in tree order: SPY, TLT, SPY gives SPY, TLT.
        // The set receives a copy, so moving the text afterwards is fine.
        if (seen.insert(text).second) tickers.push_back(std::move(text));
    }
    fields.set("tickers", tickers);
    fields.set("updatedAt", serverTimestamp());
    fields.set("appBuild", kAppBuild.toStdString());
    return fields;
}

// `done` must not be empty here, as several paths call it directly.
void CloudSync::_uploadSamplesIfAdmin(std::function<void()> done) {
    const std::optional<QString> user = uid();
    if (!user) return done();
    call(kCloudDatabaseChannel, QStringLiteral("get"),
         pathArgs({QStringLiteral("admins"), *user}), [this, done](const ChannelReply& admin) {
             if (!admin.ok()) return failed(kUploadKind, admin, done);
             // What counts is that a document exists under admins with this user's id; its content
             // is not looked at. Other users end here without an error.
             if (!admin.value[QStringLiteral("exists")].toBool()) return done();
             call(kCloudDatabaseChannel, QStringLiteral("list"), pathArgs({QStringLiteral("samples")}),
                  [this, done](const ChannelReply& listed) {
                      if (!listed.ok()) return failed(kUploadKind, listed, done);
                      uploadChangedSamples(listed.value.toArray(), done);
                  });
         });
}

// Compares the sample folder with the stored documents and sends the differences as one commit.
// Stored samples whose file is no longer in the folder are left as they are.
void CloudSync::uploadChangedSamples(const QJsonArray& stored, std::function<void()> done) {
    if (!QDir(kSampleFolder).exists()) return done();
    QHash<QString, QJsonObject> before;
    for (const QJsonValue& document : stored)
        before.insert(document[QStringLiteral("id")].toString(),
                      document[QStringLiteral("data")].toObject());
    QJsonArray writes;
    try {
        const QStringList names = QDir(kSampleFolder).entryList(QDir::Files | QDir::Hidden, QDir::NoSort);
        for (const QString& name : names) {
            const QString path = kSampleFolder + QLatin1Char('/') + name;
            // The suffix is matched without regard to case, as docId does when it removes it.
            if (!path.toLower().endsWith(QLatin1String(".json"))) continue;
            json::Object sample;
            try {
                sample = readSample(path);
            } catch (const std::exception& error) {
                // Names the file in the message. The outer handler then abandons the upload, so
                // one unreadable sample means that none of the changes are sent.
                throw Error(path.toStdString() + ": " + error.what());
            }
            const std::string text = json::encode(sample);
            const QString id = docId(path);
            const QString category = categoryOf(path);
            // An id not stored before gives an empty object. Its "json" text cannot equal an
            // encoded sample, so new samples always count as changed.
            const QJsonObject old = before.value(id);
            // Unchanged samples are skipped, or each start by an admin would rewrite them and
            // renew their updatedAt. A moved category counts as a change even when the strategy
            // text is the same.
            if (old.value(QStringLiteral("json")).toString().toStdString() == text &&
                old.value(QStringLiteral("category")).toString() == category)
                continue;
            json::Object fields = _fields(sample);
            fields.set("json", text);
            fields.set("file", name.toStdString());
            fields.set("category", category.toStdString());
            writes.append(writeOf({QStringLiteral("samples"), id}, fields));
        }
    } catch (const std::exception& error) {
        return failed(kUploadKind, QString::fromUtf8(error.what()), done);
    }
    // Within this method the name hides the failure helper above. The counts are copied now, so
    // the lambda can be kept by the reply callback after the locals are gone.
    const auto report = [count = writes.size(), existing = before.size()] {
        consoleLine(QStringLiteral("Sample upload: %1 documents written, %2 there before")
                        .arg(count)
                        .arg(existing));
    };
    if (writes.isEmpty()) {
        report();
        return done();
    }
    call(kCloudDatabaseChannel, QStringLiteral("commit"), QJsonObject{{QStringLiteral("writes"), writes}},
         [this, done, report](const ChannelReply& reply) {
             if (!reply.ok()) return failed(kUploadKind, reply, done);
             report();
             done();
         });
}

void startCloudSync(const CloudOptions& options) {
    const QStringList missing = options.missing();
    if (!missing.isEmpty()) {
        // The project id is left out of this test because it can have a value without being
        // configured. With nothing else set, the message says that sync is simply off instead of
        // listing names.
        const bool nothingSet = options.apiKey.isEmpty() && options.authUrl.isEmpty() &&
                                options.tokenUrl.isEmpty() && options.databaseUrl.isEmpty();
        consoleLine(nothingSet ? QStringLiteral("Cloud sync is off: no cloud project is configured")
                               : QStringLiteral("Cloud sync is off: not set: ") +
                                     missing.join(QStringLiteral(", ")));
        return;
    }
    // Lives for the rest of the run, like the timers it holds.
    static CloudSync* sync = new CloudSync();
    sync->init(options);
}

} // namespace kestrow
