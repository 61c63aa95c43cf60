#include "lib/net/UrlComponents.h"

#include <gtest/gtest.h>

namespace lodestar {
namespace {

TEST(UrlComponentsTest, SplitsEveryPart) {
    const auto url = CreateUrlComponents("HTTPS://user:pa%40ss@Example.org:8443/lists/hosts.zip?v=2&x=1#top");
    EXPECT_EQ(url->Scheme(), "https");
    EXPECT_EQ(url->UserName(), "user");
    EXPECT_EQ(url->Password(), "pa%40ss");
    EXPECT_EQ(url->HostName(), "Example.org");
    EXPECT_EQ(url->Port(), 8443);
    EXPECT_EQ(url->UrlPath(), "/lists/hosts.zip");
    EXPECT_EQ(url->ExtraInfo(), "?v=2&x=1#top");
}

TEST(UrlComponentsTest, LeavesPartsEmptyOrUnchangedForNoAddress) {
    for (const char* text : {"", "hosts.txt", "/etc/hosts", "http://", "http://exa mple.org/", "http://a\nb/",
                             "http://host:99999/"}) {
        const auto url = CreateUrlComponents(text);
        EXPECT_EQ(url->Scheme(), "") << text;
        EXPECT_EQ(url->HostName(), "") << text;
    }
    const auto url = CreateUrlComponents("http://example.org/a");
    EXPECT_FALSE(url->SetUrl("no address"));
    EXPECT_EQ(url->HostName(), "example.org");
    EXPECT_EQ(url->UrlPath(), "/a");
}

TEST(UrlComponentsTest, JoinsThePartsAgain) {
    const auto url = CreateUrlComponents("http://example.org/hosts.txt");
    EXPECT_EQ(url->Port(), 0);
    url->SetScheme("https");
    url->SetPort(444);
    url->SetUserName("me");
    url->SetPassword("secret");
    url->SetExtraInfo("?a=1#b");
    std::string text;
    ASSERT_TRUE(url->GetUrl(text));
    EXPECT_EQ(text, "https://me:secret@example.org:444/hosts.txt?a=1#b");
    url->SetHostName("");
    EXPECT_FALSE(url->GetUrl(text));
}

}  // namespace
}  // namespace lodestar
