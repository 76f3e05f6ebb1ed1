/*
 * Carries one HTTPS request through libcurl and hands back either a whole reply or an error number
 * without bytes. Each transfer builds its own easy handle, gathers every setup failure in one flag
 * and performs only if that flag still holds. While it blocks, curl calls back into this code to
 * give the TLS context its certificates, to store reply bytes and to ask whether to go on. The
 * certificate store is loaded under a lock and shared by reference count, so transfers may run
 * side by side.
 */
#include "platform/CurlHttpTransport.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <memory>
#include <mutex>

namespace {

// Passed to both the write and the progress callback. It only borrows the reply buffer and the
// cancel flag, so both must outlive the transfer.
struct Receiver {
    std::vector<unsigned char>* bytes;
    const std::atomic<bool>* cancelled;
};

size_t receive(char* data, size_t size, size_t count, void* user) {
    Receiver& receiver = *static_cast<Receiver*>(user);
    const size_t length = size * count;
    // Tested before the insert, so the buffer never exceeds the limit; a reply of exactly
    // httpReplyLimit bytes still passes.
    if (receiver.bytes->size() + length > httpReplyLimit)
        return 0; // ends the transfer with a write error: a reply over the limit is no reply
    receiver.bytes->insert(receiver.bytes->end(), data, data + length);
    return length;
}

// A nonzero return makes curl abort the transfer, which then ends as an error like any other.
// Without a flag the request can't be cancelled.
int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const Receiver& receiver = *static_cast<const Receiver*>(user);
    return receiver.cancelled && receiver.cancelled->load() ? 1 : 0;
}

// Gives the connection's TLS context the transport's certificates in place of a store of its own.
CURLcode useCertificates(CURL*, void* context, void* user) {
    X509_STORE* store = static_cast<X509_STORE*>(user);
    // A null store means loading failed, and the error ends the connection. The count goes up
    // first because the context frees its store when it goes; otherwise the first closed
    // connection would take the transport's own reference.
    if (!store || X509_STORE_up_ref(store) != 1)
        return CURLE_SSL_CACERT_BADFILE;
    SSL_CTX_set_cert_store(static_cast<SSL_CTX*>(context), store); // takes the reference
    return CURLE_OK;
}

using Handle = std::unique_ptr<CURL, void (*)(CURL*)>;
using Headers = std::unique_ptr<curl_slist, void (*)(curl_slist*)>;

bool append(Headers& list, const char* line) {
    curl_slist* next = curl_slist_append(list.get(), line);
    if (!next)
        return false;
    // For a list that already has entries, curl returns the same head, so a reset without this
    // release would free the list just extended.
    list.release();
    list.reset(next);
    return true;
}

} // namespace

const char* httpContentTypeLine(int32_t contentType) {
    switch (contentType) {
    case 1:
        return "Content-Type: application/json";
    case 2:
        return "Content-Type: text/plain";
    case 3:
        return "Content-Type: application/x-www-form-urlencoded";
    default:
        return nullptr;
    }
}

void initHttpTransportLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CurlHttpTransport::CurlHttpTransport(HttpTransportSettings settings) : m_settings(std::move(settings)) {
    // Done before any easy handle exists, since curl_easy_init would otherwise make the global
    // start itself, perhaps on several threads at once.
    initHttpTransportLibrary();
}

CurlHttpTransport::~CurlHttpTransport() {
    X509_STORE_free(m_certificates);
}

x509_store_st* CurlHttpTransport::certificates() {
    // Held during loading too, so simultaneous first transfers wait and then share one store.
    std::lock_guard lock(m_certificatesLock);
    if (m_certificates)
        return m_certificates;
    X509_STORE* store = X509_STORE_new();
    if (!store)
        return nullptr;
    const bool loaded = m_settings.caFile.empty()
                            ? X509_STORE_set_default_paths(store) == 1
                            : X509_STORE_load_file(store, m_settings.caFile.c_str()) == 1;
    if (!loaded) {
        X509_STORE_free(store);
        return nullptr;
    }
    m_certificates = store;
    return m_certificates;
}

HttpTransferResult CurlHttpTransport::transfer(const HttpTransferRequest& request) {
    HttpTransferResult result;
    Handle handle(curl_easy_init(), curl_easy_cleanup);
    if (!handle) {
        result.errorNumber = CURLE_FAILED_INIT;
        return result;
    }
    CURL* curl = handle.get();
    Headers headers(nullptr, curl_slist_free_all);
    Headers connectTo(nullptr, curl_slist_free_all);
    Receiver receiver{&result.bytes, request.cancelled};

    // A name with nothing after the colon removes that header. Otherwise curl may announce a
    // larger body with "Expect: 100-continue" and wait for the server's answer before sending it.
    bool ready = append(headers, "Expect:");
    for (const std::string& entry : m_settings.connectTo)
        ready = ready && append(connectTo, entry.c_str());

    // Every option below that fails leaves ready false: a transfer is never made half set up.
    auto set = [&](CURLcode code) { ready = ready && code == CURLE_OK; };
    set(curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L));
    set(curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str()));
    set(curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https"));
    set(curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https"));
    set(curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L));
    set(curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L));
    // The one place where certificates and host names are checked; nothing turns it off.
    set(curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L));
    set(curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L));
    // No file or folder of curl's own: the connection gets the certificates loaded once.
    set(curl_easy_setopt(curl, CURLOPT_CAINFO, nullptr));
    set(curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr));
    set(curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, useCertificates));
    set(curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, certificates()));
    if (connectTo)
        set(curl_easy_setopt(curl, CURLOPT_CONNECT_TO, connectTo.get()));
    set(curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 60L));
    set(curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L));
    set(curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 30L));
    set(curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, m_settings.transferDeadlineMs));
    set(curl_easy_setopt(curl, CURLOPT_USERAGENT, "Quillow/1.0"));
    set(curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, receive));
    set(curl_easy_setopt(curl, CURLOPT_WRITEDATA, &receiver));
    set(curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L));
    set(curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress));
    set(curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &receiver));

    if (request.method == 0) {
        set(curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L));
    } else {
        // Curl doesn't copy the body, and a null pointer would make it ask a read callback for the
        // data. An empty body therefore points at this static byte, with length 0.
        static const unsigned char none = 0;
        set(curl_easy_setopt(curl, CURLOPT_POST, 1L));
        set(curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.bodyLength)));
        set(curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body ? request.body : &none));
        // These replace only the method word; the body still goes out the way a POST sends it.
        // Methods other than 0, 2 and 3 stay POST.
        if (request.method == 2)
            set(curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "PUT"));
        else if (request.method == 3)
            set(curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "DELETE"));
        // Without a line of its own, curl would send its form type: an empty one suppresses it.
        const char* line = httpContentTypeLine(request.contentType);
        ready = ready && append(headers, line ? line : "Content-Type:");
    }
    if (!request.authorization.empty()) {
        bool plain = true;
        // A line break in the value would begin another header, so one control character fails the
        // whole request. The cast keeps bytes from 0x80 up from counting as negative where char is
        // signed.
        for (const char c : request.authorization)
            plain = plain && static_cast<unsigned char>(c) >= 0x20 && c != 0x7f;
        const std::string line = "Authorization: " + request.authorization;
        ready = ready && plain && append(headers, line.c_str());
    }
    set(curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get()));
    if (!ready) {
        result.errorNumber = CURLE_FAILED_INIT;
        result.bytes.clear();
        return result;
    }

    const CURLcode code = curl_easy_perform(curl);
    if (code != CURLE_OK) {
        result.errorNumber = static_cast<uint32_t>(code);
        result.bytes.clear(); // partial bytes are no reply
        return result;
    }
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    // Completed means a reply arrived, not that the server agreed: a 404 also gets here, with its
    // status and body.
    result.completed = true;
    return result;
}
