// Opens a web address (http, https or mailto) with the user's default browser or mail
// program; other schemes are refused. Tests install a recorder.
#pragma once

#include <string>
#include <vector>

namespace platform {

class WebAddressOpener {
public:
    virtual ~WebAddressOpener() = default;
    // False when no browser took the address.
    virtual bool open(const std::string& address) = 0;
};

WebAddressOpener& webAddressOpener();
void setWebAddressOpener(WebAddressOpener* opener);  // not owned; nullptr restores the desktop's

// Shorthand for webAddressOpener().open(address).
bool openWebAddress(const std::string& address);

class RecordingWebAddressOpener : public WebAddressOpener {
public:
    bool open(const std::string& address) override
    {
        opened.push_back(address);
        return browserPresent;
    }
    std::vector<std::string> opened;
    bool browserPresent = true;  // false: every address is refused, as without a browser
};

class ScopedWebAddressOpener {
public:
    explicit ScopedWebAddressOpener(WebAddressOpener& opener) { setWebAddressOpener(&opener); }
    ~ScopedWebAddressOpener() { setWebAddressOpener(nullptr); }
    ScopedWebAddressOpener(const ScopedWebAddressOpener&) = delete;
    ScopedWebAddressOpener& operator=(const ScopedWebAddressOpener&) = delete;
};

}  // namespace platform
