/*
 * Value types for system accounts: a type holds only its identifier, and an account pairs a shared
 * type with a username, both set at construction.
 */
#pragma once

// An account of the device's system accounts and the type it belongs to.

#include <memory>
#include <string>

// Compared against each entry's "type" in the device settings.
inline constexpr const char* ACAccountTypeIdentifierTwitter = "twitter";

class ACAccountType {
public:
    explicit ACAccountType(std::string identifier)
        : m_identifier(std::move(identifier))
    {
    }
    const std::string& identifier() const { return m_identifier; }

private:
    std::string m_identifier;
};

class ACAccount {
public:
    ACAccount(std::shared_ptr<ACAccountType> type, std::string username)
        : m_accountType(std::move(type))
        , m_username(std::move(username))
    {
    }
    const std::string& username() const { return m_username; }

private:
    std::shared_ptr<ACAccountType> m_accountType;
    std::string m_username;
};
