#include "update/WebLink.h"

#include <gtest/gtest.h>

TEST(WebLinkTest, OnlyWebLinksReachTheBrowserAsOneArgument)
{
    const struct {
        const char* link;
        const char* opened;  // "" when refused
    } cases[] = {
        {"http://mirror.example/get", "http://mirror.example/get"},
        {"HTTPS://MIRROR.EXAMPLE/GET", "HTTPS://MIRROR.EXAMPLE/GET"},
        {"hTtP://x", "hTtP://x"},
        // Pretty-printed manifests put white space around the link.
        {" http://x", "http://x"},
        {"\r\n\t  http://mirror.example/get \t\r\n", "http://mirror.example/get"},
        // Encoded as a browser sends them, so the link stays one argument.
        {"http://mirror.example/codec setup.exe", "http://mirror.example/codec%20setup.exe"},
        {"http://x/a\" -new-window \"file:///c:/", "http://x/a%22%20-new-window%20%22file:///c:/"},
        {"http://x/%20already", "http://x/%20already"},
        {"http://x/\xB0\xA1.exe", "http://x/\xB0\xA1.exe"},
        // Nothing to open.
        {"http://", ""},
        {"  https://  ", ""},
        {"http:/x", ""},
        {"https:x", ""},
        // Control characters inside the link.
        {"http://x/a\tb", ""},
        {"http://x/a\nb", ""},
        {"http://x/\x01", ""},
        {"http://x/\x7F", ""},
        // Other schemes.
        {"file:///C:/Windows/System32/calc.exe", ""},
        {"\\\\server\\share\\setup.exe", ""},
        {"javascript:alert(1)", ""},
        {"ms-settings:", ""},
        {"search-ms:query=x", ""},
        {"ftp://x", ""},
        {"", ""},
        {nullptr, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WebLinkToOpen(c.link).str(), c.opened) << (c.link ? c.link : "(null)");
}
