#pragma once

#include "platform/HttpTransport.h"

#include <mutex>
#include <string>
#include <vector>

struct x509_store_st;

// How the curl transport reaches its servers.
struct HttpTransportSettings {
    // Certificates to trust in place of the system's store, when not empty.
    std::string caFile;
    // "HOST:PORT:CONNECT-TO-HOST:CONNECT-TO-PORT" entries: a connection to the first pair goes to
    // the second one, while the certificate is still checked against the URL's host name.
    std::vector<std::string> connectTo;
    // The longest a whole transfer may take, connection and reply together; a reply that still
    // trickles in then fails.
    long transferDeadlineMs = 120000;
};

// HTTPS transfers over libcurl, one easy handle per transfer. Only https is spoken, and redirects
// are followed only to https, at most 5. The server's certificate and its host name are always
// checked, against certificates loaded once per transport (the CA file, or the system's store) at
// its first transfer and shared by every transfer after it. A connection must be made within
// 60 s, a transfer that moves less than a byte a second for 30 s fails, and so does one that has
// not ended by the deadline of the settings. GET sends no body and no content type; the other
// methods send the body and their content type's line, or no Content-Type at all for type 0. No
// "Expect:" is sent.
class CurlHttpTransport : public HttpTransport {
public:
    explicit CurlHttpTransport(HttpTransportSettings settings = {});
    ~CurlHttpTransport() override;
    CurlHttpTransport(const CurlHttpTransport&) = delete;
    CurlHttpTransport& operator=(const CurlHttpTransport&) = delete;

    HttpTransferResult transfer(const HttpTransferRequest& request) override;

private:
    // The trusted certificates, loaded at the first call that finds them unloaded; null when they
    // cannot be loaded (that transfer then fails its check, and the next one tries again).
    x509_store_st* certificates();

    HttpTransportSettings m_settings;
    std::mutex m_certificatesLock;
    x509_store_st* m_certificates = nullptr;
};

// libcurl's process-wide start (not thread-safe in itself): runs once, whoever calls first; the
// transport calls it too.
void initHttpTransportLibrary();
