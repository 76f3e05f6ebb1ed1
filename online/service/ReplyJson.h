#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

// Reading the level service's JSON replies. A reply that does not parse gives a null root, and
// every member of a null root, or of any root that is not an object, reads as its default. A member
// of another type than the one read counts as absent, so no reply can end the program.

// Parses exactly length bytes through the game's one JSON reader; false (and a null root) when they
// hold no JSON value or nest deeper than that reader allows.
bool parseReply(const unsigned char* bytes, size_t length, Json::Value& root);

// Whether a list reply holds at most `limit` elements, counted over the bytes without parsing them:
// a reply longer than the list asked for is refused before it costs a parse of every element. The
// count skips what the parser skips (a byte-order mark at the start, white space, comments) and
// counts the array the parse would find. An object is refused (no list reply is one, and its
// members could hold any number of values); any other text counts as within (the parse judges it).
bool replyListWithin(const unsigned char* bytes, size_t length, uint32_t limit);

std::string memberText(const Json::Value& root, const char* name, const std::string& absent);
int32_t memberInt(const Json::Value& root, const char* name, int32_t absent);
double memberDouble(const Json::Value& root, const char* name, double absent);
bool memberBool(const Json::Value& root, const char* name, bool absent);

// The text as a JSON string: quoted, with the quote, the backslash and the control characters
// escaped; every other byte, UTF-8 included, unchanged.
std::string jsonQuoted(const std::string& text);
