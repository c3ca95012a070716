/*
 * Answers account queries from the device settings: a request reads "accountsAccess", stores the
 * outcome in the store and reports it later on the global queue, and listing filters the
 * "accounts" array by the type's identifier.
 */
#include "ACAccountStore.h"

#include <Foundation/Dispatch.h>
#include <SimulatedDevice/DeviceSettings.h>

std::shared_ptr<ACAccountType> ACAccountStore::accountTypeWithAccountTypeIdentifier(const std::string& identifier) const
{
    return std::make_shared<ACAccountType>(identifier);
}

void ACAccountStore::requestAccessToAccountsWithType(
    const std::shared_ptr<ACAccountType>& type, const platform::Value&, AccessCompletion completion)
{
    platform::Value access = platform::DeviceSettings::value("accountsAccess");
    // A missing setting counts as granted; a null type is always denied.
    bool granted = type && (access.isNull() || access.boolValue());
    // Set before the completion is queued, so a listing right after the request returns already
    // sees the outcome.
    m_granted = granted;
    dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), [granted, completion] {
        if (completion)
            completion(granted, granted ? std::nullopt : std::optional<std::string>("Access denied"));
    });
}

std::vector<std::shared_ptr<ACAccount>> ACAccountStore::accountsWithAccountType(
    const std::shared_ptr<ACAccountType>& type) const
{
    std::vector<std::shared_ptr<ACAccount>> accounts;
    if (!m_granted || !type)
        return accounts;
    platform::Value list = platform::DeviceSettings::value("accounts");
    if (!list.isArray())
        return accounts;
    for (size_t index = 0; index < list.count(); ++index) {
        const platform::Value& entry = list[index];
        // Entries that are not dictionaries, belong to another type or have an empty username are
        // skipped; the rest keep their order.
        if (!entry.isDictionary() || entry["type"].stringValue() != type->identifier())
            continue;
        std::string username = entry["username"].stringValue();
        if (!username.empty())
            accounts.push_back(std::make_shared<ACAccount>(type, username));
    }
    return accounts;
}
