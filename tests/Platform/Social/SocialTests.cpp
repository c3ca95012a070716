/*
 * Tests accounts and social requests against device settings. setDeviceSettings supplies the
 * accounts list, the access answer and the URL schemes that these classes read. Answers come
 * through handlers, so each test starts a flag at -1, calls runUntilIdle, and asserts the flag
 * changed before checking its value. Requests never leave the device: each is written as a JSON
 * line to SocialRequestLogPath and answered with status 200.
 */
#include "Support/DeviceFixture.h"

#include <Accounts/ACAccountStore.h>
#include <Base/FileSystem.h>
#include <Base/Json.h>
#include <Base/RunLoop.h>
#include <Social/SLRequest.h>
#include <UIKit/UIApplication.h>

#include <atomic>
#include <gtest/gtest.h>

namespace {

using platform::Value;

class SocialTests : public testing_support::DeviceFixture { };

TEST_F(SocialTests, AccessIsAnsweredAsynchronouslyAndListsOnlyTheTypesAccounts)
{
    // Only entries that are dictionaries with the twitter type and a username count. That leaves
    // "one" and "two", in list order, while the mail entry, the string and the entry with no
    // username are skipped.
    setDeviceSettings(platform::Dictionary { { "accounts",
        platform::Array { platform::Dictionary { { "type", "twitter" }, { "username", "one" } },
            platform::Dictionary { { "type", "mail" }, { "username", "x" } }, "not a dictionary",
            platform::Dictionary { { "type", "twitter" } },
            platform::Dictionary { { "type", "twitter" }, { "username", "two" } } } } });
    ACAccountStore store;
    auto type = store.accountTypeWithAccountTypeIdentifier(ACAccountTypeIdentifierTwitter);
    EXPECT_TRUE(store.accountsWithAccountType(type).empty()) << "nothing before access";
    // -1 means the handler has not run yet; it sets 1 when access is granted and 0 when it is
    // refused.
    std::atomic<int> answer { -1 };
    store.requestAccessToAccountsWithType(
        type, {}, [&](bool granted, std::optional<std::string>) { answer = granted; });
    runUntilIdle();
    ASSERT_NE(answer, -1);
    EXPECT_EQ(answer, 1);
    auto accounts = store.accountsWithAccountType(type);
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(accounts[0]->username(), "one");
    EXPECT_EQ(accounts[1]->username(), "two");
}

TEST_F(SocialTests, RefusedAccessListsNoAccount)
{
    // Setting accountsAccess to false makes the access request answer no.
    setDeviceSettings(platform::Dictionary { { "accountsAccess", false } });
    ACAccountStore store;
    auto type = store.accountTypeWithAccountTypeIdentifier(ACAccountTypeIdentifierTwitter);
    std::atomic<int> answer { -1 };
    store.requestAccessToAccountsWithType(
        type, {}, [&](bool granted, std::optional<std::string>) { answer = granted; });
    runUntilIdle();
    ASSERT_NE(answer, -1);
    EXPECT_EQ(answer, 0);
    EXPECT_TRUE(store.accountsWithAccountType(type).empty());
}

TEST_F(SocialTests, ARequestIsRecordedInTheDeviceAndAnsweredWithoutLeavingIt)
{
    auto request = SLRequest::requestForServiceType(SLServiceTypeTwitter, SLRequestMethod::POST,
        "https://api.example/1/x.json", platform::Dictionary { { "a", "1" } });
    auto type = std::make_shared<ACAccountType>(ACAccountTypeIdentifierTwitter);
    request->setAccount(std::make_shared<ACAccount>(type, "owner"));
    std::atomic<long> status { -1 };
    request->performRequestWithHandler([&](const SLResponse& response, std::optional<std::string> error) {
        // An error maps to 0, so seeing 200 also shows that no error came.
        status = error ? 0 : response.statusCode;
    });
    runUntilIdle();
    ASSERT_NE(status, -1);
    EXPECT_EQ(status, 200);
    // The log is read up to its first newline, so only the first recorded request is parsed.
    auto line = platform::readFile(SocialRequestLogPath).value_or("");
    auto record = platform::parseJson(line.substr(0, line.find('\n')));
    ASSERT_TRUE(record);
    EXPECT_EQ((*record)["method"].stringValue(), "POST");
    EXPECT_EQ((*record)["account"].stringValue(), "owner");
    EXPECT_EQ((*record)["parameters"]["a"].stringValue(), "1");
}

TEST_F(SocialTests, AnUnsignedRequestFails)
{
    // No account is set on this request, so the handler receives an error.
    auto request = SLRequest::requestForServiceType(SLServiceTypeTwitter, SLRequestMethod::POST, "https://x", {});
    std::atomic<int> failed { -1 };
    request->performRequestWithHandler(
        [&](const SLResponse&, std::optional<std::string> error) { failed = bool(error); });
    runUntilIdle();
    ASSERT_NE(failed, -1);
    EXPECT_EQ(failed, 1);
}

TEST_F(SocialTests, AnAppsSchemeOpensOnlyWhenTheDeviceListsIt)
{
    EXPECT_FALSE(UIApplication::sharedApplication().canOpenURL("twitter://user?screen_name=x"));
    setDeviceSettings(platform::Dictionary { { "urlSchemes", platform::Array { "fb", "twitter" } } });
    // The scheme must match a listed entry exactly, so twitterx is not opened even though it
    // begins with twitter.
    EXPECT_TRUE(UIApplication::sharedApplication().canOpenURL("twitter://user?screen_name=x"));
    EXPECT_FALSE(UIApplication::sharedApplication().canOpenURL("twitterx://user"));
}

}
