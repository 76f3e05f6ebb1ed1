/*
 * Escapes texts with libcurl and chains them into a query string; the handle and the escaped
 * buffer are freed on every return.
 */
#include "services/util/UrlQuery.h"

#include <curl/curl.h>

#include <climits>
#include <memory>

std::string escapeUrl(const std::string& text) {
    // Given a length of 0, curl_easy_escape would measure the text with strlen instead.
    if (text.empty())
        return {};
    // libcurl takes the length as an int.
    if (text.size() > INT_MAX)
        return {};
    std::unique_ptr<CURL, void (*)(CURL*)> handle(curl_easy_init(), curl_easy_cleanup);
    if (!handle)
        return {};
    std::unique_ptr<char, void (*)(void*)> escaped(
        curl_easy_escape(handle.get(), text.data(), static_cast<int>(text.size())), curl_free);
    return escaped ? std::string(escaped.get()) : std::string();
}

void appendQueryParameter(std::string& query, const std::string& key, const std::string& value) {
    if (key.empty())
        return;
    query += query.empty() ? "?" : "&";
    query += escapeUrl(key);
    query += "=";
    query += escapeUrl(value);
}
