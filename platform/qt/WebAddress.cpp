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
        // Only web pages and mail addresses: a settings value or a link in the chat must
        // not start local programs or open local files.
        const QUrl url(toQString(address), QUrl::StrictMode);
        const QString scheme = url.scheme();
        if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https") &&
                               scheme != QLatin1String("mailto")))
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
