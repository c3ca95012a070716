#pragma once

// The device's system accounts. ".device/device.plist" describes them:
//
//     "accounts"        array of dictionaries { "type" = "twitter"; "username" = "..."; }, in order
//     "accountsAccess"  bool, default true: whether the owner grants the app access
//
// Access is answered on a queue of the store's own (the global queue), as on the platform.

#include "ACAccount.h"

#include <Base/Value.h>

#include <functional>
#include <optional>
#include <vector>

class ACAccountStore {
public:
    using AccessCompletion = std::function<void(bool granted, std::optional<std::string> error)>;

    std::shared_ptr<ACAccountType> accountTypeWithAccountTypeIdentifier(const std::string& identifier) const;
    void requestAccessToAccountsWithType(
        const std::shared_ptr<ACAccountType>&, const platform::Value& options, AccessCompletion);
    // The accounts of the type once access was granted; empty before.
    std::vector<std::shared_ptr<ACAccount>> accountsWithAccountType(const std::shared_ptr<ACAccountType>&) const;

private:
    bool m_granted { false };
};
