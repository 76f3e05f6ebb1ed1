#pragma once

#include <string>

// libcurl's URL escaping of the whole text: every byte except A-Z, a-z, 0-9, "-", ".", "_" and "~"
// becomes %XX. The empty text when escaping fails.
std::string escapeUrl(const std::string& text);

// Appends "?" (to an empty query) or "&", then the key, "=" and the value, both escaped with
// escapeUrl. Callers pass raw texts: user text can never add or override a parameter. An empty key
// adds nothing.
void appendQueryParameter(std::string& query, const std::string& key, const std::string& value);
