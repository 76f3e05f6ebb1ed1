/*
 * Appends finished responses to the completed list and answers every cache query with a miss.
 */
#include "online/http/ResponseStore.h"

bool ResponseStore::hasEntry(HttpRequest&) {
    return false;
}

bool ResponseStore::getEntry(HttpRequest&, ResponseBytes&) {
    return false;
}

void ResponseStore::store(HttpRequest&, HttpResponse&& response, bool) {
    append(std::move(response));
}

void ResponseStore::remove(uint32_t, uint32_t) {}

void ResponseStore::forget(const HttpRequest&) {}

void ResponseStore::clear() {}

void ResponseStore::append(HttpResponse&& response) {
    completed.push_back(std::move(response));
    // Set after the push, so the count already includes the new record.
    completedCount.store(static_cast<uint32_t>(completed.size()));
}
