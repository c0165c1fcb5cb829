#include "market_data.h"

#include "errors.h"

#include <curl/curl.h>
#include <simdjson.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrow {

namespace {

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// RFC 3986: everything but the unreserved characters as %XX.
std::string percentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (isUnreserved(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

// A segment "." or ".." would be removed by URL normalisation and send the request, key headers
// and all, to another path; "%2E" is the same segment to the server but survives.
std::string requestSegment(std::string_view symbol) {
    if (symbol == "." || symbol == "..") return symbol == "." ? "%2E" : "%2E%2E";
    return percentEncode(symbol);
}

bool isDay(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9') return false;
    auto number = [&](std::size_t at, std::size_t n) {
        int v = 0;
        for (std::size_t i = at; i < at + n; ++i)
            v = v * 10 + (text[i] - '0');
        return v;
    };
    const std::chrono::year_month_day day{std::chrono::year(number(0, 4)),
                                          std::chrono::month(number(5, 2)),
                                          std::chrono::day(number(8, 2))};
    return day.ok();
}

void requireDay(std::string_view text) {
    if (!isDay(text))
        throw ArgumentError("invalid date \"" + std::string(text) + "\": expected yyyy-MM-dd");
}

const json::Value& requireKey(const json::Object& bar, std::string_view key) {
    const json::Value* v = bar.find(key);
    if (!v || v->isNull()) throw TypeError("bar has no \"" + std::string(key) + "\"");
    return *v;
}

double requireNumber(const json::Object& bar, std::string_view key) {
    const json::Value& v = requireKey(bar, key);
    if (!v.isNumber()) throw TypeError("bar \"" + std::string(key) + "\" is not a number");
    return v.asDouble();
}

std::vector<Bar> toBars(const json::Array& objects) {
    std::vector<Bar> bars;
    bars.reserve(objects.size());
    for (const json::Value& v : objects)
        bars.push_back(Bar::fromAlpaca(v));
    return bars;
}

// At most the first few hundred characters of a text from outside, cut at a character boundary.
std::string clipped(std::string_view text) {
    constexpr std::size_t kMax = 300;
    if (text.size() <= kMax) return std::string(text);
    std::size_t cut = kMax;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return std::string(text.substr(0, cut)) + "…";
}

std::string alpacaFailure(const std::string& symbol, std::string_view detail) {
    return "could not load " + clipped(symbol) + " from Alpaca: " + std::string(detail);
}

// The error being handled, of the same kind, with `prefix` in front: the decoder and the bar
// reader say nothing of which symbol or answer they were reading.
[[noreturn]] void rethrowWithPrefix(const std::string& prefix) {
    try {
        throw;
    } catch (const FormatError& e) {
        throw FormatError(prefix + e.message(), clipped(e.source()));
    } catch (const TypeError& e) {
        throw TypeError(prefix + e.message());
    } catch (const ArgumentError& e) {
        throw ArgumentError(prefix + e.message());
    }
}

// Bars the run can rely on: each a day of the range, strictly after the one before (so neither
// out of order nor repeated), with prices a trade can be made at. A service that breaks one of
// these would give a plainly wrong back-test instead of an error.
std::optional<std::string> badBars(const std::vector<Bar>& bars, std::string_view from,
                                   std::string_view to) {
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const Bar& bar = bars[i];
        const auto which = [&] {
            return "bar " + std::to_string(i + 1) + " (" + clipped(bar.date) + ")";
        };
        if (!isDay(bar.date)) return which() + " is not dated with a day";
        if (bar.date < from || bar.date > to)
            return which() + " is outside " + std::string(from) + " to " + std::string(to);
        if (i > 0 && bar.date == bars[i - 1].date) return which() + " repeats the day before it";
        if (i > 0 && bar.date < bars[i - 1].date)
            return which() + " comes after " + bars[i - 1].date + " instead of before it";
        for (const auto& [name, price] : {std::pair{"opening", bar.open}, {"closing", bar.close}})
            if (!std::isfinite(price) || price <= 0)
                return which() + " has the " + std::string(name) + " price " +
                       json::formatDouble(price) + ", not above zero";
    }
    return std::nullopt;
}

// ---- reading cache files ----

// The number a bar field holds, as the generic reader gives it: integers converted from their
// exact value (so "-0" is 0.0), reals as parsed. Read as a double in every case: this simdjson's
// get_number() gives 0 for a real with very many digits, and the correctly rounded double of an
// integer's text is the double its exact value converts to.
std::optional<double> numberOf(simdjson::ondemand::value value) {
    const std::string_view token = value.raw_json_token();
    double x;
    if (value.get_double().get(x) != simdjson::SUCCESS) return std::nullopt;
    if (x == 0.0 && token.find_first_of(".eE") == std::string_view::npos) x = 0.0;
    return x;
}

// One parser per thread: it keeps its buffers, sized for the largest file so far, between reads.
simdjson::ondemand::parser& threadParser() {
    thread_local simdjson::ondemand::parser parser;
    return parser;
}

// The bars of a cache file's text with simdjson, read in one pass over the text without building
// a tree of it. Every value is read, and so checked, whether it is kept or not; nullopt for
// anything that is not plainly a good file (a value nested below a bar included), and the
// generic reader then decides, so the errors keep its wording. `data` must be followed by
// simdjson's padding.
std::optional<std::vector<Bar>> fastBars(const char* data, std::size_t size) {
    // The generic reader refuses a NUL byte anywhere.
    if (std::memchr(data, '\0', size) != nullptr) return std::nullopt;
    using namespace simdjson;
    ondemand::document doc;
    if (threadParser().iterate(data, size, size + SIMDJSON_PADDING).get(doc) != SUCCESS)
        return std::nullopt;
    ondemand::array items;
    if (doc.get_array().get(items) != SUCCESS) return std::nullopt;
    std::vector<Bar> bars;
    for (auto item : items) {
        ondemand::object fields;
        if (std::move(item).get_object().get(fields) != SUCCESS) return std::nullopt;
        std::string_view t;
        std::optional<double> o, h, l, c;
        bool hasT = false;
        // A repeated key counts with its last value, as in the generic reader.
        for (auto entry : fields) {
            ondemand::field field;
            std::string_view key;
            ondemand::json_type type;
            if (std::move(entry).get(field) != SUCCESS ||
                field.unescaped_key().get(key) != SUCCESS ||
                field.value().type().get(type) != SUCCESS)
                return std::nullopt;
            ondemand::value value = field.value();
            std::optional<double> number;
            std::string_view text;
            bool isText = false;
            switch (type) {
            case ondemand::json_type::number:
                number = numberOf(value);
                if (!number) return std::nullopt;
                break;
            case ondemand::json_type::string:
                if (value.get_string().get(text) != SUCCESS) return std::nullopt;
                isText = true;
                break;
            case ondemand::json_type::boolean: {
                bool b;
                if (value.get_bool().get(b) != SUCCESS) return std::nullopt;
                break;
            }
            case ondemand::json_type::null: {
                bool isNull = false;
                if (value.is_null().get(isNull) != SUCCESS || !isNull) return std::nullopt;
                break;
            }
            default:
                return std::nullopt;
            }
            if (key.size() != 1) continue;
            switch (key[0]) {
            case 't':
                hasT = isText;
                t = text;
                break;
            case 'o':
                o = number;
                break;
            case 'h':
                h = number;
                break;
            case 'l':
                l = number;
                break;
            case 'c':
                c = number;
                break;
            default:
                break;
            }
        }
        if (!hasT || t.size() < 10 || !o || !h || !l || !c) return std::nullopt;
        bars.push_back(Bar{std::string(t.substr(0, 10)), *o, *c});
    }
    // Nothing may follow the array.
    if (doc.current_location().error() != OUT_OF_BOUNDS) return std::nullopt;
    return bars;
}

std::vector<Bar> genericBars(std::string_view text) {
    const json::Value decoded = json::parse(text);
    if (!decoded.isArray()) throw TypeError("the file does not hold a JSON array");
    return toBars(decoded.asArray());
}

std::string errnoText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

std::string fileKind(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a pipe";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a regular file";
}

// The whole file, with room for simdjson's padding after it; nullopt when there is no file.
// Only a regular file is read: opening a pipe without a writer would block the run for ever,
// so the file is opened without blocking and checked before any read.
std::optional<std::string> readCacheBytes(const std::string& path, const std::string& symbol) {
    const auto fail = [&](const std::string& why) -> StateError {
        return StateError("could not read the bar cache file " + path + " for " + clipped(symbol) +
                          ": " + why);
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        throw fail(errnoText(errno));
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) throw fail(errnoText(errno));
    if (!S_ISREG(info.st_mode)) throw fail("it is " + fileKind(info.st_mode));
    std::string bytes;
    // The size is a hint only; the file is read to its end.
    bytes.resize(static_cast<std::size_t>(info.st_size) + 1 + simdjson::SIMDJSON_PADDING);
    std::size_t got = 0;
    for (;;) {
        if (bytes.size() - got <= simdjson::SIMDJSON_PADDING)
            bytes.resize(bytes.size() * 2 + 65536);
        const ssize_t n =
            ::read(fd, bytes.data() + got, bytes.size() - got - simdjson::SIMDJSON_PADDING);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw fail(errnoText(errno));
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

// The bars of a cache file, or the reason it cannot serve as one.
struct CacheRead {
    std::vector<Bar> bars;
    std::string damage; // empty when the bars are good
};

CacheRead readCacheFile(const std::string& bytes, std::string_view from, std::string_view to) {
    CacheRead read;
    // The string's capacity is at least its size plus the padding (see readCacheBytes).
    const bool padded = bytes.capacity() >= bytes.size() + simdjson::SIMDJSON_PADDING;
    std::optional<std::vector<Bar>> fast;
    if (padded) {
        fast = fastBars(bytes.data(), bytes.size());
    } else {
        std::string copy;
        copy.reserve(bytes.size() + simdjson::SIMDJSON_PADDING);
        copy.assign(bytes);
        fast = fastBars(copy.data(), copy.size());
    }
    if (fast) {
        read.bars = std::move(*fast);
    } else {
        try {
            read.bars = genericBars(bytes);
        } catch (const Error& e) {
            read.damage = e.message();
            return read;
        }
    }
    if (auto bad = badBars(read.bars, from, to)) read.damage = *bad;
    return read;
}

// A temporary file beside the target, renamed over it: a reader sees the old file, the whole new
// one or none, never part of one, and two writers of the same file cannot interleave.
void writeAtomically(const std::filesystem::path& path, const std::string& content,
                     const std::string& symbol) {
    const auto fail = [&](const std::string& why) -> StateError {
        return StateError("could not write the bar cache file " + path.string() + " for " +
                          clipped(symbol) + ": " + why);
    };
    const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    if (made) throw fail(made.message());
    std::random_device random;
    std::string temp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
        std::ostringstream name;
        name << path.string() << ".tmp" << std::hex << random() << random();
        temp = name.str();
        // O_EXCL: a name another writer already holds is never shared; the umask applies as for
        // any file we write.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) throw fail(errnoText(errno));
    auto abandon = [&](int error) {
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        throw fail(errnoText(error));
    };
    for (std::size_t done = 0; done < content.size();) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) abandon(n < 0 ? errno : EIO);
        done += static_cast<std::size_t>(n);
    }
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) abandon(errno);
    if (::rename(temp.c_str(), path.c_str()) != 0) abandon(errno);
}

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw HttpError("could not initialise the HTTP client");
    });
}

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// One page's body, refused past its cap: an endless or huge answer must not take the memory.
struct Body {
    std::string text;
    std::size_t cap = 0;
    bool over = false;
};

size_t appendBody(char* data, size_t size, size_t count, void* out) {
    auto* body = static_cast<Body*>(out);
    const std::size_t n = size * count;
    if (n > body->cap - std::min(body->cap, body->text.size())) {
        body->over = true;
        return 0; // curl then ends the transfer with a write error
    }
    body->text.append(data, n);
    return n;
}

// "120 s", "1.5 s"
std::string secondsText(std::chrono::milliseconds ms) {
    if (ms.count() % 1000 == 0) return std::to_string(ms.count() / 1000) + " s";
    std::string text = json::formatDouble(static_cast<double>(ms.count()) / 1000);
    return text + " s";
}

std::string megabytesText(std::size_t bytes) {
    if (bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MB";
    return std::to_string(bytes) + " bytes";
}

// A header line with the value as given; curl drops "Name:" with nothing after it, so an empty
// value takes curl's "Name;" form, which is sent as "Name:".
std::string headerLine(std::string_view name, const std::string& value) {
    if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
        throw ArgumentError("the market-data key must not hold a line break");
    return value.empty() ? std::string(name) + ";" : std::string(name) + ": " + value;
}

std::string queryPair(std::string_view key, std::string_view value) {
    return percentEncode(key) + "=" + percentEncode(value);
}

std::string trimSlashes(std::string url) {
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    return url;
}

struct Response {
    long status = 0;
    std::string body;
};

// Only http and https: curl knows schemes such as file:// that would read local files and
// echo them into an error.
void requireWebAddress(const std::string& base) {
    std::string scheme = base.substr(0, base.find(':'));
    for (char& ch : scheme)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const bool web =
        (scheme == "http" || scheme == "https") && base.compare(scheme.size(), 3, "://") == 0;
    if (!web)
        throw ArgumentError("the market-data address must start with http:// or https://, not \"" +
                            clipped(base) + "\"");
}

class Fetch {
public:
    Fetch(const std::string& symbol, const std::string& keyId, const std::string& secret,
          const MarketDataOptions& options)
        : symbol_(symbol), options_(options) {
        initCurlOnce();
        // Built before the handle so that a refused key opens nothing.
        std::unique_ptr<curl_slist, CurlDeleter> headers;
        for (const std::string& line :
             {headerLine("Apca-Api-Key-Id", keyId), headerLine("Apca-Api-Secret-Key", secret)}) {
            curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
            if (!grown) throw HttpError(alpacaFailure(symbol, "could not set up the HTTP client"));
            headers.release();
            headers.reset(grown);
        }
        headers_ = std::move(headers);
        curl_.reset(curl_easy_init());
        if (!curl_) throw HttpError(alpacaFailure(symbol, "could not set up the HTTP client"));
        CURL* c = curl_.get();
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers_.get());
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L); // time-outs without signals, safe in threads
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT,
                         static_cast<long>(options.connectTimeout.count()));
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME,
                         static_cast<long>(options.stallTimeout.count()));
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(options.pageTimeout.count()));
        curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(options.maxPageBytes));
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, appendBody);
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_);
    }

    Response get(const std::string& url) {
        Body body;
        body.cap = options_.maxPageBytes;
        CURL* c = curl_.get();
        error_[0] = '\0';
        curl_easy_setopt(c, CURLOPT_URL, url.c_str());
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
        const auto started = std::chrono::steady_clock::now();
        const CURLcode rc = curl_easy_perform(c);
        if (rc != CURLE_OK) {
            const auto took = std::chrono::steady_clock::now() - started;
            const bool tooLarge = body.over || rc == CURLE_FILESIZE_EXCEEDED;
            throw HttpError(alpacaFailure(symbol_, tooLarge
                                                       ? "the answer is larger than " +
                                                             megabytesText(options_.maxPageBytes)
                                                       : failure(rc, took)),
                            0, !tooLarge);
        }
        Response response;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
        response.body = std::move(body.text);
        return response;
    }

private:
    static constexpr std::chrono::milliseconds kCurlClockSlack{2};

    std::string failure(CURLcode rc, std::chrono::steady_clock::duration took) const {
        if (rc != CURLE_OPERATION_TIMEDOUT) return error_[0] ? error_ : curl_easy_strerror(rc);
        // A request that went out means the connection stood (also a reused one).
        long sent = 0;
        curl_easy_getinfo(curl_.get(), CURLINFO_REQUEST_SIZE, &sent);
        if (sent <= 0)
            return "no connection within " + std::to_string(options_.connectTimeout.count()) + " s";
        // curl reckons its limits in whole milliseconds and can fire one up to a millisecond
        // before our clock says it has passed; a page deadline read as a stall would blame the
        // wrong limit.
        if (took + kCurlClockSlack >= options_.pageTimeout)
            return "no complete answer within " + secondsText(options_.pageTimeout);
        long headerBytes = 0;
        curl_off_t bodyBytes = 0;
        curl_easy_getinfo(curl_.get(), CURLINFO_HEADER_SIZE, &headerBytes);
        curl_easy_getinfo(curl_.get(), CURLINFO_SIZE_DOWNLOAD_T, &bodyBytes);
        const std::string stall = std::to_string(options_.stallTimeout.count()) + " s";
        if (headerBytes <= 0 && bodyBytes <= 0) return "no data received for " + stall;
        return "the answer stalled: less than 1 byte a second for " + stall;
    }

    std::string symbol_;
    const MarketDataOptions& options_;
    std::unique_ptr<curl_slist, CurlDeleter> headers_;
    std::unique_ptr<CURL, CurlDeleter> curl_;
    char error_[CURL_ERROR_SIZE] = {};
};

// The bar objects of every page, in the order received; throws on the first bad page.
json::Array fetchAll(const std::string& symbol, const std::string& from, const std::string& to,
                     const std::string& keyId, const std::string& secret,
                     const MarketDataOptions& options) {
    const std::string base =
        trimSlashes(options.baseUrl.empty() ? marketDataBaseUrl() : options.baseUrl);
    requireWebAddress(base);
    Fetch fetch(symbol, keyId, secret, options);
    const std::string url = base + "/v2/stocks/" + requestSegment(symbol) + "/bars?" +
                            queryPair("start", from + "T0:00:00Z") + "&" +
                            queryPair("end", to + "T0:00:00Z") + "&" +
                            queryPair("timeframe", "1Day") + "&" + queryPair("limit", "10000") +
                            "&" + queryPair("adjustment", "all");
    json::Array objects;
    std::set<std::string> seenTokens;
    std::string token;
    for (std::size_t page = 0;; ++page) {
        // A fresh token on every page would otherwise be followed for ever.
        if (page == options.maxPages)
            throw HttpError(alpacaFailure(symbol, "the service sent more than " +
                                                      std::to_string(options.maxPages) + " pages"),
                            0);
        const Response response =
            fetch.get(page == 0 ? url : url + "&" + queryPair("page_token", token));
        const std::string where = "could not load " + clipped(symbol) + " from Alpaca (" +
                                  std::to_string(response.status) + ")";
        json::Value decoded;
        try {
            decoded = json::parse(response.body); // before the status, as documented
        } catch (const FormatError&) {
            rethrowWithPrefix(where + ": the answer is not JSON: ");
        }
        if (response.status != 200 || !decoded.isObject()) {
            std::string detail = response.body;
            if (decoded.isObject()) {
                const json::Value* message = decoded.asObject().find("message");
                if (message && !message->isNull()) detail = json::textOf(*message);
            }
            throw HttpError(where + ": " + clipped(detail), static_cast<int>(response.status));
        }
        const json::Object body = decoded.asObject();
        const json::Value bars = body.get("bars");
        if (bars.isArray()) {
            if (bars.asArray().size() > options.maxBars - objects.size())
                throw HttpError(alpacaFailure(symbol, "the service sent more than " +
                                                          std::to_string(options.maxBars) +
                                                          " bars"),
                                0);
            for (const json::Value& bar : bars.asArray())
                objects.push_back(bar);
        } else if (!bars.isNull()) {
            throw TypeError("\"bars\" of the market-data page for " + clipped(symbol) +
                            " is not a list");
        }
        const json::Value next = body.get("next_page_token");
        if (next.isNull()) return objects;
        if (!next.isString())
            throw TypeError("\"next_page_token\" of the market-data page for " + clipped(symbol) +
                            " is not a text");
        token = next.asString();
        // A service that hands out a token twice would otherwise be asked for ever.
        if (!seenTokens.insert(token).second)
            throw HttpError(alpacaFailure(symbol, "the page token \"" + clipped(token) +
                                                      "\" came back a second time"),
                            0);
    }
}

// The outside world's failures that are not ours (no memory, no thread, no handle), as one of
// ours naming the symbol.
template <typename F> auto namingFailures(const std::string& symbol, F&& work) {
    try {
        return work();
    } catch (const Error&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw StateError("could not load " + clipped(symbol) + ": out of memory");
    } catch (const std::system_error& e) {
        throw StateError("could not load " + clipped(symbol) + ": " + e.code().message());
    } catch (const std::exception& e) {
        throw StateError("could not load " + clipped(symbol) + ": " + e.what());
    }
}

} // namespace

Bar Bar::fromAlpaca(const json::Value& value) {
    if (!value.isObject()) throw TypeError("bar is not a JSON object");
    const json::Object bar = value.asObject();
    const json::Value& t = requireKey(bar, "t");
    if (!t.isString()) throw TypeError("bar \"t\" is not a text");
    const std::string& stamp = t.asString();
    if (stamp.size() < 10)
        throw ArgumentError("bar \"t\" \"" + stamp + "\" is shorter than ten characters");
    const double open = requireNumber(bar, "o");
    requireNumber(bar, "h");
    requireNumber(bar, "l");
    const double close = requireNumber(bar, "c");
    return Bar{stamp.substr(0, 10), open, close};
}

void BarsBySymbol::set(std::string symbol, std::vector<Bar> bars) {
    for (Entry& e : entries_) {
        if (e.first == symbol) {
            e.second = std::move(bars);
            return;
        }
    }
    entries_.emplace_back(std::move(symbol), std::move(bars));
}

const std::vector<Bar>* BarsBySymbol::find(std::string_view symbol) const {
    for (const Entry& e : entries_)
        if (e.first == symbol) return &e.second;
    return nullptr;
}

std::string marketDataBaseUrl() {
    const char* env = std::getenv("KESTROW_MARKET_DATA_URL");
    return env && *env ? std::string(env) : std::string(kDefaultMarketDataUrl);
}

std::string cachePath(std::string_view symbol, std::string_view from, std::string_view to,
                      const std::filesystem::path& cacheFolder) {
    requireDay(from);
    requireDay(to);
    const std::string name = "data_" + percentEncode(symbol) + "_" + std::string(from) + "_" +
                             std::string(to) + "_v2.json";
    // NAME_MAX, less room for the temporary name a write uses beside it.
    if (name.size() > 255 - 24)
        throw ArgumentError("the symbol \"" + std::string(symbol.substr(0, 40)) +
                            "…\" is too long for a cache file name");
    return (cacheFolder / name).string();
}

std::vector<Bar> barsFromCacheText(std::string_view text) {
    std::string padded;
    padded.reserve(text.size() + simdjson::SIMDJSON_PADDING);
    padded.assign(text);
    if (auto fast = fastBars(padded.data(), padded.size())) return *fast;
    return genericBars(text);
}

std::vector<Bar> getBars(const std::string& symbol, const std::string& from, const std::string& to,
                         const std::string& keyId, const std::string& secret,
                         const MarketDataOptions& options) {
    return namingFailures(symbol, [&] {
        const std::string path = cachePath(symbol, from, to, options.cacheFolder);
        if (const std::optional<std::string> bytes = readCacheBytes(path, symbol)) {
            CacheRead read = readCacheFile(*bytes, from, to);
            if (read.damage.empty()) return std::move(read.bars);
            // Derived data only: fetching the range again mends it, where failing would fail
            // every later run until the user clears the price data.
            std::cerr << "bar cache file " << path << " is damaged (" << read.damage
                      << "); fetching " << clipped(symbol) << " again" << std::endl;
        }
        const json::Array objects = fetchAll(symbol, from, to, keyId, secret, options);
        // Every bar is read and checked before the file is written: a bad one must fail this
        // fetch, not be stored for every later run over this range.
        std::vector<Bar> bars;
        try {
            bars = toBars(objects);
        } catch (const Error&) {
            rethrowWithPrefix("could not load " + clipped(symbol) + " from Alpaca: ");
        }
        if (auto bad = badBars(bars, from, to)) throw HttpError(alpacaFailure(symbol, *bad), 0);
        writeAtomically(path, json::encode(objects), symbol);
        return bars;
    });
}

BarsBySymbol loadBars(const std::vector<std::string>& symbols, const std::string& from,
                      const std::string& to, const std::string& keyId, const std::string& secret,
                      const MarketDataOptions& options) {
    std::vector<std::vector<Bar>> results(symbols.size());
    std::mutex mutex;
    std::exception_ptr firstFailure;
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < symbols.size();) {
            try {
                results[i] = getBars(symbols[i], from, to, keyId, secret, options);
            } catch (...) {
                const std::lock_guard lock(mutex);
                if (!firstFailure) firstFailure = std::current_exception();
            }
        }
    };
    {
        // A bounded pool: a thread and a connection per symbol fail long before 2,000 symbols
        // under ordinary desktop limits.
        const std::size_t wanted =
            std::min(std::max<std::size_t>(options.parallelFetches, 1), symbols.size());
        std::vector<std::jthread> workers;
        workers.reserve(wanted);
        for (std::size_t i = 0; i < wanted; ++i) {
            try {
                workers.emplace_back(work);
            } catch (const std::system_error&) {
                break; // no thread left: those running share the work
            }
        }
        if (workers.empty()) work();
    } // joins every worker
    if (firstFailure) std::rethrow_exception(firstFailure);
    BarsBySymbol bars;
    for (std::size_t i = 0; i < symbols.size(); ++i)
        bars.set(symbols[i], std::move(results[i]));
    return bars;
}

} // namespace kestrow
