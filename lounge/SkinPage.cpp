/*
 * Generates the nine-line HTML skin page for a background picture and writes it atomically into
 * the install folder. The path uses the same folder-plus-name joining as the other files.
 */
#include "lounge/SkinPage.h"

#include "platform/AtomicFile.h"
#include "platform/WindowsPath.h"

namespace lounge {

std::filesystem::path skinPagePath(std::string_view installFolder) {
    std::string name(installFolder);
    name += kSkinPageName;
    return platform::mapPath(name);
}

// The picture text is inserted verbatim between "url(" and ")", so "back.jpg" gives
// "url(back.jpg)".
std::string skinPageText(std::string_view picture) {
    std::string text;
    auto line = [&text](std::string_view part) {
        text += part;
        text += "\r\n";
    };
    line("<html>");
    line("<head>");
    line("<style type=\"text/css\">");
    std::string style = "BODY.main { background-image: url(";
    style += picture;
    style += "); font: 9px Verdana; color: blue }";
    line(style);
    line("</style>");
    line("</head>");
    line("<body class = \"main\">");
    line("</body>");
    line("</html>");
    return text;
}

// The page is rebuilt in full on every call.
bool writecss(std::string_view installFolder, std::string_view picture) {
    return platform::writeFileAtomically(skinPagePath(installFolder), skinPageText(picture));
}

}  // namespace lounge
