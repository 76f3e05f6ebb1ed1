#pragma once

#include "platform/HttpTransport.h"

#include <string>
#include <vector>

// How the curl transport reaches its servers.
struct HttpTransportSettings {
    // Certificates to trust in place of the system's store, when not empty.
    std::string caFile;
    // "HOST:PORT:CONNECT-TO-HOST:CONNECT-TO-PORT" entries: a connection to the first pair goes to
    // the second one, while the certificate is still checked against the URL's host name.
    std::vector<std::string> connectTo;
};

// HTTPS transfers over libcurl, one easy handle per transfer. Only https is spoken, and redirects
// are followed only to https, at most 5. The server's certificate and its host name are always
// checked. A connection must be made within 60 s, and a transfer that moves less than a byte a
// second for 30 s fails. GET sends no body and no content type; the other methods send the body
// and their content type's line, or no Content-Type at all for type 0. No "Expect:" is sent.
class CurlHttpTransport : public HttpTransport {
public:
    explicit CurlHttpTransport(HttpTransportSettings settings = {});
    HttpTransferResult transfer(const HttpTransferRequest& request) override;

private:
    HttpTransportSettings m_settings;
};

// libcurl's process-wide start (not thread-safe in itself): runs once, whoever calls first; the
// transport calls it too.
void initHttpTransportLibrary();
