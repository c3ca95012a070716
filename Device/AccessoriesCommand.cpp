/*
 * Implements the accessories subcommand over the accessory store's property list, a dictionary
 * whose "devices" array holds one entry per accessory. The listing goes through the store's own
 * reader, so it shows what the framework would report and warns about entries it drops. Add, set
 * and remove instead read the raw array and change one entry through Store::setField. Each then
 * writes the whole dictionary back once, and returns before writing if any step fails.
 * Registration binds CLI11 options to shared variables, which a runner closure reads after parsing
 * to pick the subcommand.
 */
#include "AccessoriesCommand.h"

#include "Subcommands.h"

#include <Base/FileSystem.h>
#include <Base/PropertyList.h>
#include <BatteryCenter/AccessoryStore.h>
#include <CommandLoop/TextWidth.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>
#include <optional>

namespace device {

namespace {

    namespace Store = platform::AccessoryStore;

    // Footer for the command and for add and set. The group default it names matches addAccessory,
    // which copies the name into group before the FIELD=VALUE words are applied.
    constexpr const char* kFields
        = "Fields:\n"
          "  name           the accessory's name (set renames it)\n"
          "  group          the kind of device, such as Watch (the name if not given)\n"
          "  percentCharge  a whole number from 0 to 100 (100 if not given)\n"
          "  internal       yes or no: the device's own battery, which the app never shows (no if not given)\n"
          "  charging       yes or no (no if not given)\n";

    // The file's entries as they stand, so that an edit keeps entries it does not touch exactly as
    // they are, hand-made ones included. A failure for a file that is not an accessory list.
    platform::Expected<platform::Array> readEntries()
    {
        // A missing file reads as an empty list, so the first add creates the file. A file that is
        // unreadable or has no "devices" array is refused, never overwritten.
        auto root = platform::readDictionary(Store::path);
        if (root.isMissing())
            return platform::Array {};
        const platform::Value* devices = root ? root->find("devices") : nullptr;
        if (!devices || !devices->isArray()) {
            return platform::failure(platform::hostPath(Store::path).string()
                + " is not an accessory list (a dictionary with a \"devices\" array); it is left as it is");
        }
        return *devices->array();
    }

    // Rebuilds the root as a dictionary holding the devices array alone.
    platform::Outcome writeEntries(platform::Array entries)
    {
        if (platform::writePropertyListAtomically(
                Store::path, platform::Dictionary { { "devices", std::move(entries) } }))
            return {};
        return platform::failure("cannot write " + platform::hostPath(Store::path).string());
    }

    // Returns the first entry whose "name" compares equal to `name`, or end() when none does.
    platform::Array::iterator findNamed(platform::Array& entries, const std::string& name)
    {
        return std::find_if(
            entries.begin(), entries.end(), [&](const platform::Value& entry) { return entry["name"] == name; });
    }

    // FIELD=VALUE words applied in order; the first bad one stops with its reason.
    platform::Outcome applyFields(Store::Accessory& accessory, const std::vector<std::string>& words)
    {
        for (const auto& word : words) {
            // The split is at the first '=': "percentCharge=80" gives field "percentCharge" and
            // value "80". A position of 0 rejects "=80", which has no field name. Whatever follows
            // the '=' goes to setField to judge.
            auto equals = word.find('=');
            if (equals == std::string::npos || equals == 0)
                return platform::failure("\"" + word + "\" is not FIELD=VALUE");
            // On the first failing word, setField's own reason is returned. Earlier words stay
            // applied only to the in-memory accessory, which every caller then discards without
            // writing.
            if (auto set = Store::setField(
                    accessory, std::string_view(word).substr(0, equals), std::string_view(word).substr(equals + 1));
                !set)
                return set;
        }
        return {};
    }

    // Both flags give "internal, charging", one gives just its word, and none gives an empty
    // string, which the listing omits.
    std::string flags(const Store::Accessory& accessory)
    {
        std::string text;
        if (accessory.internal)
            text += "internal";
        if (accessory.charging)
            text += std::string(text.empty() ? "" : ", ") + "charging";
        return text;
    }

    // A name may hold anything (the list is a file of the device): it is listed, and measured, as a
    // terminal can take it.
    size_t shownWidth(const std::string& text) { return platform::displayWidth(platform::terminalSafeText(text)); }

    // Pads by display columns rather than bytes, so wide or multi-byte names still line up. Text
    // already wider than `width` gets no padding.
    std::string padded(const std::string& text, size_t width)
    {
        std::string shown = platform::terminalSafeText(text);
        size_t columns = platform::displayWidth(shown);
        return shown + std::string(width > columns ? width - columns : 0, ' ');
    }

}

int listAccessories(std::ostream& out, std::ostream& err)
{
    // Checked first so that a file that is no property list gets its own message, apart from one
    // that parses but lacks the accessory list.
    if (platform::readDictionary(Store::path).isUnreadable()) {
        err << "error: " << platform::hostPath(Store::path).string() << " is not a property list\n";
        return 1;
    }
    auto listing = Store::read();
    if (listing.unreadable) {
        err << "error: " << platform::hostPath(Store::path).string()
            << " is not an accessory list (a dictionary with a \"devices\" array)\n";
        return 1;
    }
    // Dropped entries only produce warnings; the listing still succeeds.
    for (const auto& problem : listing.problems)
        err << "warning: left out, as the framework leaves it out: " << platform::terminalSafeText(problem) << "\n";
    if (listing.devices.empty()) {
        out << "no accessories connected\n";
        return 0;
    }
    // The widths start at the header lengths, NAME 4 and GROUP 5, so short names never make the
    // columns narrower than their headers.
    size_t nameWidth = 4;
    size_t groupWidth = 5;
    for (const auto& accessory : listing.devices) {
        nameWidth = std::max(nameWidth, shownWidth(accessory.name));
        groupWidth = std::max(groupWidth, shownWidth(accessory.group));
    }
    out << padded("NAME", nameWidth) << "  " << padded("GROUP", groupWidth) << "  CHARGE\n";
    for (const auto& accessory : listing.devices) {
        // CHARGE is right-aligned in six columns: "80%" gets three leading spaces and "100%" gets
        // two.
        std::string charge = std::to_string(accessory.percentCharge) + "%";
        out << padded(accessory.name, nameWidth) << "  " << padded(accessory.group, groupWidth) << "  "
            << std::string(charge.size() < 6 ? 6 - charge.size() : 0, ' ') << charge;
        if (auto extra = flags(accessory); !extra.empty())
            out << "  (" << extra << ")";
        out << "\n";
    }
    return 0;
}

platform::Outcome addAccessory(const std::string& name, const std::vector<std::string>& fields)
{
    auto entries = readEntries();
    if (!entries)
        return entries.outcome();
    // The name goes through setField like any other field, so its checks apply. The group then
    // defaults to the name, and a later group= word overrides it.
    Store::Accessory accessory;
    if (auto named = Store::setField(accessory, "name", name); !named)
        return named;
    accessory.group = accessory.name;
    if (auto applied = applyFields(accessory, fields); !applied)
        return applied;
    // Uniqueness is checked after the fields are applied, so a name= word among them is what
    // counts.
    if (findNamed(*entries, accessory.name) != entries->end())
        return platform::failure(
            "an accessory named \"" + accessory.name + "\" is already connected; change it with set");
    entries->push_back(Store::toValue(accessory));
    return writeEntries(std::move(*entries));
}

platform::Outcome changeAccessory(const std::string& name, const std::vector<std::string>& fields)
{
    auto entries = readEntries();
    if (!entries)
        return entries.outcome();
    auto entry = findNamed(*entries, name);
    if (entry == entries->end())
        return platform::failure("no accessory named \"" + name + "\"");
    // The raw entry is parsed back into an Accessory. An entry the parser rejects cannot be
    // edited, only removed and added again.
    auto accessory = Store::fromValue(*entry);
    if (!accessory)
        return platform::failure(
            "the entry of \"" + name + "\" is broken (" + accessory.error() + "); remove it and add it again");
    if (auto applied = applyFields(*accessory, fields); !applied)
        return applied;
    // After a rename, a different entry with the new name is a clash. Finding the edited entry
    // itself, when the name is unchanged, is not.
    if (auto other = findNamed(*entries, accessory->name); other != entries->end() && other != entry)
        return platform::failure("an accessory named \"" + accessory->name + "\" is already connected");
    *entry = Store::toValue(*accessory);
    return writeEntries(std::move(*entries));
}

platform::Outcome removeAccessories(const std::vector<std::string>& names)
{
    auto entries = readEntries();
    if (!entries)
        return entries.outcome();
    // Removes names one at a time, in order. A missing name returns before the write, so the file
    // keeps every entry. A name given twice fails at its second turn, because the first turn
    // erased it.
    for (const auto& name : names) {
        auto entry = findNamed(*entries, name);
        if (entry == entries->end())
            return platform::failure("no accessory named \"" + name + "\"");
        entries->erase(entry);
    }
    return writeEntries(std::move(*entries));
}

int exitStatus(const platform::Outcome& outcome, std::ostream& err)
{
    if (outcome)
        return 0;
    err << "error: " << outcome.error() << "\n";
    return 1;
}

void registerAccessoriesCommand()
{
    registerSubcommand("accessories",
        "list, connect, change or disconnect accessory batteries (list without a subcommand)",
        [](CLI::App& command) -> SubcommandRunner {
            // With no subcommand the runner lists; at most one subcommand is accepted.
            command.require_subcommand(0, 1);
            command.footer(kFields);
            command.add_subcommand("list", "list the connected accessories");
            // The option targets live in shared_ptrs so they outlive this setup lambda. The runner
            // captures them and reads what CLI11 parsed into them. Add and set share `name` and
            // `fields`, since only one of them runs.
            auto name = std::make_shared<std::string>();
            auto names = std::make_shared<std::vector<std::string>>();
            auto fields = std::make_shared<std::vector<std::string>>();
            auto* add = command.add_subcommand("add", "connect an accessory");
            add->add_option("NAME", *name, "its name, unique on the device")->required();
            add->add_option("FIELD=VALUE", *fields, "its other fields");
            add->footer(kFields);
            auto* set = command.add_subcommand("set", "change a connected accessory");
            set->add_option("NAME", *name, "its name")->required();
            // Unlike add, set requires at least one FIELD=VALUE word.
            set->add_option("FIELD=VALUE", *fields, "the fields to change")->required();
            set->footer(kFields);
            auto* remove = command.add_subcommand("remove", "disconnect accessories");
            remove->add_option("NAME", *names, "their names")->required();
            // The first subcommand that reports parsed() decides the action. Given list, or no
            // subcommand at all, the runner lists.
            return [add, set, remove, name, names, fields] {
                if (add->parsed())
                    return exitStatus(addAccessory(*name, *fields), std::cerr);
                if (set->parsed())
                    return exitStatus(changeAccessory(*name, *fields), std::cerr);
                if (remove->parsed())
                    return exitStatus(removeAccessories(*names), std::cerr);
                return listAccessories(std::cout, std::cerr);
            };
        });
}
}
