#include "update/WebLink.h"

#include <gtest/gtest.h>

TEST(WebLinkTest, OnlyHttpAndHttpsInAnyCaseReachTheBrowser)
{
    const struct {
        const char* link;
        bool web;
    } cases[] = {
        {"http://mirror.example/get", true},
        {"HTTPS://MIRROR.EXAMPLE/GET", true},
        {"hTtP://x", true},
        {"http://", true},
        {"http:/x", false},
        {"https:x", false},
        {" http://x", false},
        {"file:///C:/Windows/System32/calc.exe", false},
        {"\\\\server\\share\\setup.exe", false},
        {"javascript:alert(1)", false},
        {"ms-settings:", false},
        {"search-ms:query=x", false},
        {"ftp://x", false},
        {"", false},
        {nullptr, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsWebLink(c.link), c.web) << (c.link ? c.link : "(null)");
}
