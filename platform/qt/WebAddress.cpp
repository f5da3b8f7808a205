#include "platform/qt/WebAddress.h"

#include "platform/qt/TextConvert.h"

#include <QDesktopServices>
#include <QUrl>

namespace platform {
namespace {

class DesktopOpener : public WebAddressOpener {
public:
    bool open(const std::string& address) override
    {
        // Only web addresses: a settings value must not start local programs or files.
        const QUrl url(toQString(address), QUrl::StrictMode);
        if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
            return false;
        return QDesktopServices::openUrl(url);
    }
};

DesktopOpener g_desktop;
WebAddressOpener* g_opener = nullptr;

}  // namespace

WebAddressOpener& webAddressOpener()
{
    return g_opener ? *g_opener : g_desktop;
}

void setWebAddressOpener(WebAddressOpener* opener)
{
    g_opener = opener;
}

bool openWebAddress(const std::string& address)
{
    return webAddressOpener().open(address);
}

}  // namespace platform
