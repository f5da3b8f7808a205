/*
 * Reads and writes the lounge settings through a platform::Registry store. load starts from the
 * struct's defaults and overwrites only the values the store returns, so a partly filled store
 * still yields a complete set. save writes every value and reports whether all the writes
 * succeeded. The two name lists are stored as one comma-separated string each: splitNames cuts
 * that string on reading and joinNames rebuilds it on saving.
 */
#include "lounge/LoungeSettings.h"

#include <algorithm>

#include "platform/Registry.h"

namespace lounge {

namespace {

void loadText(const platform::Registry& registry, const char* name, std::string& target) {
    // A value the store does not return leaves target as it was, so the member keeps its default.
    if (auto text = registry.getString(LoungeSettings::kRegistryKey, name))
        target = *text;
}

// Only spaces and tabs are trimmed; a field of nothing but blanks becomes empty, and splitNames
// then drops it.
std::string_view trimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool listed(const std::vector<std::string>& names, std::string_view userName) {
    return std::find(names.begin(), names.end(), userName) != names.end();
}

}  // namespace

LoungeSettings LoungeSettings::load() {
    return load(platform::Registry::instance());
}

LoungeSettings LoungeSettings::load(const platform::Registry& registry) {
    LoungeSettings settings;
    if (auto list = registry.getString(kRegistryKey, kModeratorNames))
        settings.moderatorNames = splitNames(*list);
    if (auto list = registry.getString(kRegistryKey, kProtectedNames))
        settings.protectedNames = splitNames(*list);
    loadText(registry, kWebBase, settings.webBase);
    loadText(registry, kCallerName, settings.callerName);
    loadText(registry, kReportCallerName, settings.reportCallerName);
    loadText(registry, kSiteAddress, settings.siteAddress);
    loadText(registry, kStatisticsAddressAX, settings.statisticsAddressAX);
    loadText(registry, kStatisticsAddressTZ, settings.statisticsAddressTZ);
    return settings;
}

bool LoungeSettings::save(platform::Registry& registry) const {
    // The non-short-circuiting &= lets every setString run even after an earlier one failed, so
    // one bad value does not stop the rest from being written.
    bool ok = true;
    ok &= registry.setString(kRegistryKey, kModeratorNames, joinNames(moderatorNames));
    ok &= registry.setString(kRegistryKey, kProtectedNames, joinNames(protectedNames));
    ok &= registry.setString(kRegistryKey, kWebBase, webBase);
    ok &= registry.setString(kRegistryKey, kCallerName, callerName);
    ok &= registry.setString(kRegistryKey, kReportCallerName, reportCallerName);
    ok &= registry.setString(kRegistryKey, kSiteAddress, siteAddress);
    ok &= registry.setString(kRegistryKey, kStatisticsAddressAX, statisticsAddressAX);
    ok &= registry.setString(kRegistryKey, kStatisticsAddressTZ, statisticsAddressTZ);
    return ok;
}

std::string LoungeSettings::statisticsAddress(std::string_view game) const {
    if (game == "AX")
        return statisticsAddressAX;
    if (game == "TZ")
        return statisticsAddressTZ;
    return {};
}

bool LoungeSettings::isModerator(std::string_view userName) const {
    // An empty name is never a moderator. The match is exact and case-sensitive against the loaded
    // list.
    return !userName.empty() && listed(moderatorNames, userName);
}

bool LoungeSettings::isProtected(std::string_view userName) const {
    return !userName.empty() && listed(protectedNames, userName);
}

std::vector<std::string> LoungeSettings::splitNames(std::string_view list) {
    std::vector<std::string> names;
    std::size_t start = 0;
    // The <= makes the loop also handle the field after the last comma. For " ann , ,bob," the
    // fields are " ann ", " ", "bob" and "", which gives {"ann", "bob"}. An empty list runs once
    // and returns no names.
    while (start <= list.size()) {
        std::size_t end = list.find(',', start);
        if (end == std::string_view::npos)
            end = list.size();
        const auto name = trimBlanks(list.substr(start, end - start));
        if (!name.empty())
            names.emplace_back(name);
        start = end + 1;
    }
    return names;
}

std::string LoungeSettings::joinNames(const std::vector<std::string>& names) {
    // No escaping is added, so the round trip through splitNames keeps only names that hold no
    // comma and no blanks at either end.
    std::string list;
    for (const auto& name : names) {
        if (!list.empty())
            list += ",";
        list += name;
    }
    return list;
}

}  // namespace lounge
