/*
 * Gives callers a blocking `perform` on top of libcurl's multi interface, driven by one worker
 * thread per client. `perform` wraps the request in a Transfer and submits it to the Engine's
 * queue, then waits on its future. The Engine thread moves queued transfers into curl, runs them,
 * and finishes each one on completion, inactivity timeout or cancel, fulfilling the promise. The
 * curl callbacks write into the Transfer on that thread and record why they aborted, so the result
 * carries a precise error. Destroying the client stops the thread and completes every pending
 * transfer as Cancelled.
 */
#include "HttpClient.h"

#include <QFile>
#include <condition_variable>
#include <curl/curl.h>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// How often the engine looks at the clock for stalled transfers.
constexpr int kPollMs = 20;

// Owned by the Engine from submit until finish; its address is handed to curl as callback data, so
// it must not move while running, which the unique_ptr ensures.
struct Transfer
{
    HttpRequest request;
    HttpResponse response;
    std::promise<HttpResponse> done;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    std::unique_ptr<QFile> file;
    // Read position in request.body for an in-memory upload.
    qint64 bodyOffset = 0;
    // Updated by every callback; the engine loop compares it with inactivityTimeoutMs to detect a
    // stalled transfer.
    qint64 lastActivityMs = 0;
    // Set by a callback just before it makes curl abort, so that errorOf reports this reason
    // instead of curl's generic abort code.
    HttpResponse::Error abortReason = HttpResponse::Error::None;
    const Clock* clock = nullptr;

    void touch() { lastActivityMs = clock->nowMs(); }
};

size_t onWrite(char* data, size_t size, size_t count, void* context)
{
    auto* transfer = static_cast<Transfer*>(context);
    transfer->touch();
    const size_t bytes = size * count;
    // Returning 0 makes curl fail the transfer; for example with maxReplyBytes 1000, a body of 900
    // bytes and a 200-byte chunk, the transfer ends as TooLarge.
    if (transfer->response.body.size() + qint64(bytes) > transfer->request.maxReplyBytes) {
        transfer->abortReason = HttpResponse::Error::TooLarge;
        return 0;
    }
    transfer->response.body.append(data, int(bytes));
    return bytes;
}

size_t onHeader(char* data, size_t size, size_t count, void* context)
{
    auto* transfer = static_cast<Transfer*>(context);
    transfer->touch();
    const size_t bytes = size * count;
    const QByteArray line = QByteArray(data, int(bytes)).trimmed();
    if (line.startsWith("HTTP/")) {
        // Each status line starts a new header set, so only the headers of the final response
        // remain, such as after a 100 Continue.
        transfer->response.headers.clear(); // a 100 Continue is followed by the final status line
        return bytes;
    }
    const int colon = line.indexOf(':');
    // Names are lower-cased so lookups like "www-authenticate" match any casing, and storing stops
    // once the map holds 100 entries.
    if (colon > 0 && transfer->response.headers.size() < 100)
        transfer->response.headers.insert(line.left(colon).trimmed().toLower(),
                                          line.mid(colon + 1).trimmed());
    return bytes;
}

size_t onRead(char* buffer, size_t size, size_t count, void* context)
{
    auto* transfer = static_cast<Transfer*>(context);
    transfer->touch();
    const auto wanted = static_cast<qint64>(size) * static_cast<qint64>(count);
    qint64 got = 0;
    if (transfer->file) {
        // A read error aborts the upload; 0 bytes read signals the end of the body to curl.
        got = transfer->file->read(buffer, wanted);
        if (got < 0)
            return CURL_READFUNC_ABORT;
    } else {
        // Copies at most what remains of the in-memory body, so the last call returns 0 and ends
        // the upload.
        got = qMin(wanted, transfer->request.body.size() - transfer->bodyOffset);
        memcpy(buffer, transfer->request.body.constData() + transfer->bodyOffset, size_t(got));
    }
    transfer->bodyOffset += got;
    return size_t(got);
}

int onProgress(void* context, curl_off_t, curl_off_t, curl_off_t uploadTotal, curl_off_t uploaded)
{
    auto* transfer = static_cast<Transfer*>(context);
    // A nonzero return aborts the transfer, which errorOf then reports as Cancelled.
    if (transfer->request.cancel && transfer->request.cancel->load()) {
        transfer->abortReason = HttpResponse::Error::Cancelled;
        return 1;
    }
    // Runs on the engine thread, and only once curl knows the upload size.
    if (transfer->request.uploadProgress && uploadTotal > 0)
        transfer->request.uploadProgress(uploaded, uploadTotal);
    return 0;
}

bool hasUserInfo(const QByteArray& url)
{
    const int scheme = url.indexOf("://");
    const int authorityStart = scheme < 0 ? 0 : scheme + 3;
    int authorityEnd = url.indexOf('/', authorityStart);
    if (authorityEnd < 0)
        authorityEnd = url.size();
    return url.mid(authorityStart, authorityEnd - authorityStart).contains('@');
}

} // namespace

const char* httpErrorText(HttpResponse::Error error)
{
    // Failed and any value not listed fall through to "transfer failed".
    switch (error) {
    case HttpResponse::Error::None:
        return "ok";
    case HttpResponse::Error::ConnectFailed:
        return "cannot connect";
    case HttpResponse::Error::TimedOut:
        return "timed out";
    case HttpResponse::Error::TooLarge:
        return "reply too large";
    case HttpResponse::Error::Cancelled:
        return "cancelled";
    case HttpResponse::Error::BadRequest:
        return "bad request";
    case HttpResponse::Error::Failed:
        break;
    }
    return "transfer failed";
}

struct HttpClient::Engine
{
    explicit Engine(Clock& engineClock) : clock(engineClock)
    {
        static std::once_flag initOnce;
        // curl's global setup runs once per process however many clients exist; the thread starts
        // last, after multi exists, because run uses it at once.
        std::call_once(initOnce, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        multi = curl_multi_init();
        thread = std::thread([this] { run(); });
    }

    ~Engine()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // stopping is set under the lock so that submit sees it consistently and queues
            // nothing more; the wakeup ends the current poll early.
            stopping = true;
        }
        curl_multi_wakeup(multi);
        // The thread is joined before multi is cleaned up because the loop and finish still use
        // multi until run returns.
        thread.join();
        curl_multi_cleanup(multi);
    }

    std::future<HttpResponse> submit(std::unique_ptr<Transfer> transfer)
    {
        // The future is taken before the transfer is moved into the queue; after shutdown the
        // promise is fulfilled at once as Cancelled.
        std::future<HttpResponse> result = transfer->done.get_future();
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (stopping) {
                transfer->response.error = HttpResponse::Error::Cancelled;
                transfer->done.set_value(transfer->response);
                return result;
            }
            incoming.push_back(std::move(transfer));
        }
        curl_multi_wakeup(multi);
        return result;
    }

    // Runs on the engine thread. A body file that cannot be opened finishes the transfer as
    // BadRequest before any curl handle exists.
    void start(std::unique_ptr<Transfer> transfer)
    {
        Transfer& t = *transfer;
        t.clock = &clock;
        t.touch();
        const HttpRequest& request = t.request;
        if (!request.bodyFile.isEmpty()) {
            t.file = std::make_unique<QFile>(request.bodyFile);
            if (!t.file->open(QIODevice::ReadOnly)) {
                finish(t, HttpResponse::Error::BadRequest);
                return;
            }
        }
        // Any method other than GET goes out through curl's upload path, even with an empty body,
        // so that the size and the method string are set explicitly.
        const bool hasBody = t.file || !request.body.isEmpty() || request.method != "GET";
        CURL* easy = curl_easy_init();
        t.easy = easy;
        curl_easy_setopt(easy, CURLOPT_URL, request.url.constData());
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        // "*" makes every host bypass proxies, and only http and https URLs are accepted.
        curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(request.connectTimeoutMs));
        curl_easy_setopt(easy, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, request.verifyPeer ? 1L : 0L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, request.verifyPeer ? 2L : 0L);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onWrite);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onProgress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &t);
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        // CURLOPT_PRIVATE lets run map a finished easy handle back to its Transfer.
        curl_easy_setopt(easy, CURLOPT_PRIVATE, &t);
        // If the device does not answer an Expect within 2 seconds, curl sends the body anyway.
        curl_easy_setopt(easy, CURLOPT_EXPECT_100_TIMEOUT_MS, 2000L);
        if (hasBody) {
            const qint64 size = t.file ? t.file->size() : request.body.size();
            curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
            // The custom method overrides the PUT that CURLOPT_UPLOAD would otherwise send.
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.constData());
            curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, curl_off_t(size));
            curl_easy_setopt(easy, CURLOPT_READFUNCTION, onRead);
            curl_easy_setopt(easy, CURLOPT_READDATA, &t);
            // A large body waits for the device's go-ahead, so an authentication refusal never costs
            // the body; a small one goes at once.
            t.headerList = curl_slist_append(t.headerList, size > 65536 ? "Expect: 100-continue" : "Expect:");
        } else if (request.method != "GET") {
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.constData());
        }
        for (const auto& header : request.headers)
            t.headerList =
                curl_slist_append(t.headerList, QByteArray(header.first + ": " + header.second).constData());
        // The header list must outlive the easy handle, so it is freed only in finish.
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t.headerList);
        curl_multi_add_handle(multi, easy);
        running.push_back(std::move(transfer));
    }

    void finish(Transfer& transfer, HttpResponse::Error error)
    {
        transfer.response.error = error;
        if (transfer.easy) {
            long status = 0;
            // The status is read before cleanup; it stays 0 when no response arrived, as for a
            // connect failure.
            curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
            transfer.response.status = int(status);
            curl_multi_remove_handle(multi, transfer.easy);
            curl_easy_cleanup(transfer.easy);
            transfer.easy = nullptr;
        }
        curl_slist_free_all(transfer.headerList);
        transfer.headerList = nullptr;
        // set_value wakes the caller blocked in perform; finish must run at most once per transfer
        // because a promise can be fulfilled only once.
        transfer.done.set_value(std::move(transfer.response));
    }

    static HttpResponse::Error errorOf(const Transfer& transfer, CURLcode code)
    {
        // An abort started by a callback yields a generic curl code, so the recorded reason takes
        // precedence.
        if (transfer.abortReason != HttpResponse::Error::None)
            return transfer.abortReason;
        switch (code) {
        case CURLE_OK:
            return HttpResponse::Error::None;
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST:
            return HttpResponse::Error::ConnectFailed;
        case CURLE_OPERATION_TIMEDOUT:
            return HttpResponse::Error::TimedOut;
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL:
            return HttpResponse::Error::BadRequest;
        default:
            return HttpResponse::Error::Failed;
        }
    }

    void removeDone(Transfer* done, HttpResponse::Error error)
    {
        for (auto it = running.begin(); it != running.end(); ++it) {
            if (it->get() == done) {
                finish(**it, error);
                // Erasing destroys the Transfer, which is safe only because finish has already
                // removed the easy handle from curl.
                running.erase(it);
                return;
            }
        }
    }

    void run()
    {
        for (;;) {
            std::deque<std::unique_ptr<Transfer>> arrived;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (stopping)
                    break;
                // Queued transfers are taken under the lock and started outside it, so opening
                // body files never blocks submit.
                arrived.swap(incoming);
            }
            for (auto& transfer : arrived)
                start(std::move(transfer));
            int active = 0;
            curl_multi_perform(multi, &active);
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
                if (message->msg != CURLMSG_DONE)
                    continue;
                Transfer* transfer = nullptr;
                curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
                removeDone(transfer, errorOf(*transfer, message->data.result));
            }
            // For example with inactivityTimeoutMs 10000 and last activity at 5000, a check at
            // 15000 finishes the transfer as TimedOut.
            const qint64 now = clock.nowMs();
            std::vector<Transfer*> stalled;
            for (const auto& transfer : running) {
                if (now - transfer->lastActivityMs >= transfer->request.inactivityTimeoutMs)
                    stalled.push_back(transfer.get());
                else if (transfer->request.cancel && transfer->request.cancel->load())
                    transfer->abortReason = HttpResponse::Error::Cancelled;
                if (transfer->abortReason == HttpResponse::Error::Cancelled)
                    stalled.push_back(transfer.get());
            }
            // Stalled transfers are collected first and removed afterwards, because removeDone
            // erases from running and would invalidate the loop above.
            for (Transfer* transfer : stalled) {
                const bool cancelled = transfer->abortReason == HttpResponse::Error::Cancelled;
                removeDone(transfer,
                           cancelled ? HttpResponse::Error::Cancelled : HttpResponse::Error::TimedOut);
            }
            // Waits up to kPollMs for socket activity or a wakeup from submit or the destructor.
            curl_multi_poll(multi, nullptr, 0, kPollMs, nullptr);
        }
        // On shutdown both running transfers and queued ones that never started complete as
        // Cancelled, so no caller of perform stays blocked.
        for (auto& transfer : running)
            finish(*transfer, HttpResponse::Error::Cancelled);
        running.clear();
        for (auto& transfer : incoming)
            finish(*transfer, HttpResponse::Error::Cancelled);
        incoming.clear();
    }

    Clock& clock;
    CURLM* multi = nullptr;
    std::mutex mutex;
    bool stopping = false;
    std::deque<std::unique_ptr<Transfer>> incoming;
    std::vector<std::unique_ptr<Transfer>> running;
    std::thread thread;
};

// Each client owns its own engine, and thus its own worker thread and curl multi handle.
HttpClient::HttpClient(Clock& clock) : m_engine(std::make_unique<Engine>(clock)) {}

HttpClient::~HttpClient() = default;

HttpResponse HttpClient::perform(const HttpRequest& request)
{
    // A URL with user info in its authority is refused as BadRequest without any network traffic.
    if (hasUserInfo(request.url)) {
        HttpResponse refused;
        refused.error = HttpResponse::Error::BadRequest;
        return refused;
    }
    auto transfer = std::make_unique<Transfer>();
    transfer->request = request;
    // Blocks the calling thread until the engine finishes the transfer, so it must not be called
    // from the engine thread, for example from an uploadProgress callback.
    return m_engine->submit(std::move(transfer)).get();
}

HttpClient& HttpClient::shared()
{
    // Built on first use; as a function-local static it is destroyed at program exit, which stops
    // its engine thread.
    static HttpClient client;
    return client;
}
