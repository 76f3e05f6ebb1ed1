#include "services/util/UrlQuery.h"

#include <gtest/gtest.h>

namespace {

TEST(UrlQueryTest, EscapingAndAppending) {
    EXPECT_EQ(escapeUrl("a b&c"), "a%20b%26c");
    EXPECT_EQ(escapeUrl("AZaz09-._~"), "AZaz09-._~");
    EXPECT_EQ(escapeUrl(std::string("\xE2\x99\xA5=?#", 6)), "%E2%99%A5%3D%3F%23");
    EXPECT_EQ(escapeUrl(""), "");

    std::string query;
    appendQueryParameter(query, "a", "1");
    EXPECT_EQ(query, "?a=1");
    appendQueryParameter(query, "b", "2");
    EXPECT_EQ(query, "?a=1&b=2");
    appendQueryParameter(query, "", "3"); // an empty key adds nothing
    EXPECT_EQ(query, "?a=1&b=2");

    // A user's text stays one value: it cannot add or override a parameter.
    std::string search;
    appendQueryParameter(search, "name", "x&user=admin#");
    appendQueryParameter(search, "q y", "");
    EXPECT_EQ(search, "?name=x%26user%3Dadmin%23&q%20y=");
}

} // namespace
