#pragma once

#include "online/http/HttpTypes.h"

namespace k {

// Receives the results of the requests that name it, on the main thread, from
// HttpClient::dispatchResponses (or onRequestFinished alone from HttpClient::clearResponses). It
// must stay valid until every such request has been delivered or dropped.
class NetworkDataListener {
public:
    virtual ~NetworkDataListener() = default;
    virtual void onDataReceived(const HttpResponse& response) = 0;
    virtual void onRequestFailed(const RequestInfo& info, const HttpError& error) = 0;
    virtual void onRequestFinished(const RequestInfo&) {}
};

} // namespace k
