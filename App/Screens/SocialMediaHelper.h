#pragma once

// The follow prompt: counts the owner's events, asks once per app version (on the fifth event of a
// run) whether they would like to follow the product's Twitter account, and carries out the answer
// through a system Twitter account or, failing that, by opening the account's profile.

#include <Accounts/ACAccount.h>

#include <memory>
#include <string>

class NSUserDefaults;
class UIViewController;

// Per-version keys: the prefix followed by the md5 of the app's short version string.
inline constexpr const char* SocialEventCountKeyFormat = "b55ee92560e7999aa1cf9c5f656309ff%@";
inline constexpr const char* SocialAskedKeyFormat = "a51a582f13cc6cbc26428ead394e2d3d%@";
inline constexpr const char* SocialFollowedKey = "d4fd7f519c38d6441fd822decee1ddf0";
inline constexpr const char* SocialNoAccountKey = "e26bbc7ceb2be87cd9edaf0d38154165";

class SocialMediaHelper : public std::enable_shared_from_this<SocialMediaHelper> {
public:
    static std::shared_ptr<SocialMediaHelper> sharedInstance();
    // alloc/init: a new helper that becomes the shared one.
    static std::shared_ptr<SocialMediaHelper> create();
    SocialMediaHelper();

    void userDidEvent();
    void askTwitterFollow();
    void twitterFollow();
    void twitterFollowWithAccount(const std::shared_ptr<ACAccount>&);
    void twitterFollowAlternate();
    void twitterEvent();
    std::shared_ptr<UIViewController> socialTopMostController() const;
    void presentWhenFree(const std::shared_ptr<UIViewController>&);

    std::shared_ptr<NSUserDefaults> defaults() const { return m_defaults; }
    const std::string& twitterAccount() const { return m_twitterAccount; }
    void setTwitterAccount(std::string account) { m_twitterAccount = std::move(account); }
    long maxSocialEvents() const { return m_maxSocialEvents; }
    long socialEvents() const { return m_socialEvents; }

    // The stored key of a per-version format for the running app version.
    static std::string versionKey(const char* format);
    // Where the Twitter app and the web site show the account's profile.
    std::string twitterAppProfileURL() const;
    std::string twitterWebProfileURL() const;

    static void resetSharedInstanceForTesting();

private:
    std::shared_ptr<NSUserDefaults> m_defaults;
    std::string m_twitterAccount;
    long m_maxSocialEvents { 5 };
    long m_socialEvents { 0 };
};
