// The lounge's settings that are not lines of the settings file: user-name lists for
// the moderator tools, the web addresses the client calls or opens, and the caller
// names sent to the web scripts. Kept in the registry store under kRegistryKey; a value
// that is absent takes its default. The addresses' defaults are loopback placeholders:
// a deployment sets its own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Registry;
}

namespace lounge {

struct LoungeSettings {
    static constexpr const char* kRegistryKey = "HKEY_CURRENT_USER\\Software\\Raceden\\Settings";

    // Registry value names. The lists are one string value each, names separated by
    // ","; blanks around a name are dropped and empty entries ignored.
    static constexpr const char* kModeratorNames = "ModeratorNames";
    static constexpr const char* kProtectedNames = "ProtectedNames";
    static constexpr const char* kWebBase = "WebBase";
    static constexpr const char* kCallerName = "CallerName";
    static constexpr const char* kReportCallerName = "ReportCallerName";
    static constexpr const char* kSiteAddress = "SiteAddress";
    static constexpr const char* kStatisticsAddressAX = "StatisticsAddressAX";
    static constexpr const char* kStatisticsAddressTZ = "StatisticsAddressTZ";

    static constexpr const char* kDefaultWebBase = "http://127.0.0.1/raceden/";
    static constexpr const char* kDefaultCallerName = "quiver";
    static constexpr const char* kDefaultReportCallerName = "Quiver";
    static constexpr const char* kDefaultSiteAddress = "http://127.0.0.1/raceden/";
    static constexpr const char* kDefaultStatisticsAddressAX = "http://127.0.0.1/raceden/stats/ax/";
    static constexpr const char* kDefaultStatisticsAddressTZ = "http://127.0.0.1/raceden/stats/tz/";

    std::vector<std::string> moderatorNames;  // empty by default
    std::vector<std::string> protectedNames;  // empty by default
    std::string webBase = kDefaultWebBase;    // server-list web script's base, ends in "/"
    std::string callerName = kDefaultCallerName;
    std::string reportCallerName = kDefaultReportCallerName;
    std::string siteAddress = kDefaultSiteAddress;
    std::string statisticsAddressAX = kDefaultStatisticsAddressAX;
    std::string statisticsAddressTZ = kDefaultStatisticsAddressTZ;

    // From the registry store (platform::Registry::instance() by default); absent
    // values keep their defaults. Reading never writes.
    static LoungeSettings load();
    static LoungeSettings load(const platform::Registry& registry);
    // Writes every value; false when the store could not be saved.
    bool save(platform::Registry& registry) const;

    // The statistics page of a game selector ("AX" or "TZ"); empty for any other.
    std::string statisticsAddress(std::string_view game) const;
    // Exact, case-sensitive name matches.
    bool isModerator(std::string_view userName) const;
    bool isProtected(std::string_view userName) const;

    static std::vector<std::string> splitNames(std::string_view list);
    static std::string joinNames(const std::vector<std::string>& names);
};

}  // namespace lounge
