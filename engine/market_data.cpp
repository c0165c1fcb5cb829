#include "market_data.h"

#include "errors.h"

#include <curl/curl.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <system_error>
#include <thread>

#include <fcntl.h>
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

std::vector<Bar> readCacheFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::filesystem::filesystem_error("could not read the bar cache file", path,
                                                std::make_error_code(std::errc::io_error));
    // Read in large blocks into a buffer sized from the file: a character-at-a-time read costs as
    // much as decoding the bars. The size is a hint only; the file is read to its end.
    std::error_code sizeError;
    const std::uintmax_t size = std::filesystem::file_size(path, sizeError);
    std::string text(sizeError ? 0 : static_cast<std::size_t>(size), '\0');
    std::size_t got = 0;
    for (;;) {
        if (got == text.size()) text.resize(text.size() + 65536);
        const std::streamsize n =
            in.rdbuf()->sgetn(text.data() + got, static_cast<std::streamsize>(text.size() - got));
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    text.resize(got);
    const json::Value decoded = json::parse(text);
    if (!decoded.isArray())
        throw TypeError("bar cache file " + path.string() + " does not hold a JSON array");
    return toBars(decoded.asArray());
}

// A temporary file beside the target, renamed over it: a reader sees the old file, the whole new
// one or none, never part of one, and two writers of the same file cannot interleave.
void writeAtomically(const std::filesystem::path& path, const std::string& content) {
    const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    std::filesystem::create_directories(folder);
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
    if (fd < 0)
        throw std::filesystem::filesystem_error("could not create a temporary bar cache file", path,
                                                std::error_code(errno, std::generic_category()));
    auto fail = [&](std::error_code ec) {
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        throw std::filesystem::filesystem_error("could not write the bar cache file", path, ec);
    };
    for (std::size_t done = 0; done < content.size();) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail(std::error_code(n < 0 ? errno : EIO, std::generic_category()));
        done += static_cast<std::size_t>(n);
    }
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) fail(std::error_code(errno, std::generic_category()));
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) fail(ec);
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

size_t appendBody(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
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
            if (!grown) throw HttpError("could not initialise the HTTP client");
            headers.release();
            headers.reset(grown);
        }
        headers_ = std::move(headers);
        curl_.reset(curl_easy_init());
        if (!curl_) throw HttpError("could not initialise the HTTP client");
        CURL* c = curl_.get();
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers_.get());
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L); // time-outs without signals, safe in threads
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT,
                         static_cast<long>(options.connectTimeout.count()));
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME,
                         static_cast<long>(options.stallTimeout.count()));
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, appendBody);
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_);
    }

    Response get(const std::string& url) {
        Response response;
        CURL* c = curl_.get();
        error_[0] = '\0';
        curl_easy_setopt(c, CURLOPT_URL, url.c_str());
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &response.body);
        const CURLcode rc = curl_easy_perform(c);
        if (rc != CURLE_OK) throw HttpError(failure(rc), 0);
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
        return response;
    }

private:
    std::string failure(CURLcode rc) const {
        std::string detail;
        if (rc == CURLE_OPERATION_TIMEDOUT) {
            // A request that went out means the connection stood (also a reused one).
            long sent = 0;
            curl_easy_getinfo(curl_.get(), CURLINFO_REQUEST_SIZE, &sent);
            detail = sent > 0 ? "no data received for " +
                                    std::to_string(options_.stallTimeout.count()) + " s"
                              : "no connection within " +
                                    std::to_string(options_.connectTimeout.count()) + " s";
        } else {
            detail = error_[0] ? error_ : curl_easy_strerror(rc);
        }
        return "could not load " + symbol_ + " from Alpaca: " + detail;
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
    Fetch fetch(symbol, keyId, secret, options);
    const std::string base =
        trimSlashes(options.baseUrl.empty() ? marketDataBaseUrl() : options.baseUrl);
    const std::string url = base + "/v2/stocks/" + requestSegment(symbol) + "/bars?" +
                            queryPair("start", from + "T0:00:00Z") + "&" +
                            queryPair("end", to + "T0:00:00Z") + "&" +
                            queryPair("timeframe", "1Day") + "&" + queryPair("limit", "10000") +
                            "&" + queryPair("adjustment", "all");
    json::Array objects;
    std::set<std::string> seenTokens;
    std::string token;
    bool first = true;
    for (;;) {
        const Response response =
            fetch.get(first ? url : url + "&" + queryPair("page_token", token));
        first = false;
        const json::Value page = json::parse(response.body); // before the status, as documented
        if (response.status != 200 || !page.isObject()) {
            std::string detail = response.body;
            if (page.isObject()) {
                const json::Value* message = page.asObject().find("message");
                if (message && !message->isNull()) detail = json::textOf(*message);
            }
            throw HttpError("could not load " + symbol + " from Alpaca (" +
                                std::to_string(response.status) + "): " + detail,
                            static_cast<int>(response.status));
        }
        const json::Object body = page.asObject();
        const json::Value bars = body.get("bars");
        if (bars.isArray()) {
            for (const json::Value& bar : bars.asArray())
                objects.push_back(bar);
        } else if (!bars.isNull()) {
            throw TypeError("\"bars\" of the market-data page for " + symbol + " is not a list");
        }
        const json::Value next = body.get("next_page_token");
        if (next.isNull()) return objects;
        if (!next.isString())
            throw TypeError("\"next_page_token\" of the market-data page for " + symbol +
                            " is not a text");
        token = next.asString();
        // A service that hands out a token twice would otherwise be asked for ever.
        if (!seenTokens.insert(token).second)
            throw HttpError("could not load " + symbol + " from Alpaca: the page token \"" + token +
                                "\" came back a second time",
                            0);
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
    return (cacheFolder / name).string();
}

std::vector<Bar> getBars(const std::string& symbol, const std::string& from, const std::string& to,
                         const std::string& keyId, const std::string& secret,
                         const MarketDataOptions& options) {
    const std::filesystem::path path = cachePath(symbol, from, to, options.cacheFolder);
    if (std::filesystem::exists(path)) return readCacheFile(path);

    const json::Array objects = fetchAll(symbol, from, to, keyId, secret, options);
    // Every bar is read before the file is written: a bad one must fail this fetch, not be
    // stored and fail every later run over this range.
    std::vector<Bar> bars = toBars(objects);
    writeAtomically(path, json::encode(objects));
    return bars;
}

BarsBySymbol loadBars(const std::vector<std::string>& symbols, const std::string& from,
                      const std::string& to, const std::string& keyId, const std::string& secret,
                      const MarketDataOptions& options) {
    std::vector<std::vector<Bar>> results(symbols.size());
    std::mutex mutex;
    std::exception_ptr firstFailure;
    {
        std::vector<std::jthread> workers;
        workers.reserve(symbols.size());
        for (std::size_t i = 0; i < symbols.size(); ++i) {
            workers.emplace_back([&, i] {
                try {
                    results[i] = getBars(symbols[i], from, to, keyId, secret, options);
                } catch (...) {
                    const std::lock_guard lock(mutex);
                    if (!firstFailure) firstFailure = std::current_exception();
                }
            });
        }
    } // joins every worker
    if (firstFailure) std::rethrow_exception(firstFailure);
    BarsBySymbol bars;
    for (std::size_t i = 0; i < symbols.size(); ++i)
        bars.set(symbols[i], std::move(results[i]));
    return bars;
}

} // namespace kestrow
