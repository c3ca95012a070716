#include "Subcommands.h"

#include <algorithm>

namespace device {

namespace {

    struct Subcommand {
        std::string name;
        std::string help;
        SubcommandHandler handler;
    };

    std::vector<Subcommand>& subcommands()
    {
        static std::vector<Subcommand> s_subcommands;
        return s_subcommands;
    }

}

void registerSubcommand(std::string name, std::string help, SubcommandHandler handler)
{
    auto& all = subcommands();
    auto existing = std::find_if(all.begin(), all.end(), [&](const Subcommand& s) { return s.name == name; });
    if (existing != all.end()) {
        *existing = { std::move(name), std::move(help), std::move(handler) };
        return;
    }
    all.push_back({ std::move(name), std::move(help), std::move(handler) });
}

std::optional<int> runSubcommand(const std::string& name, std::vector<std::string> arguments)
{
    for (const auto& subcommand : subcommands()) {
        if (subcommand.name == name)
            return subcommand.handler(std::move(arguments));
    }
    return std::nullopt;
}

std::string subcommandHelp()
{
    std::string text;
    for (const auto& subcommand : subcommands())
        text += "  " + subcommand.help + "\n";
    return text;
}

}
