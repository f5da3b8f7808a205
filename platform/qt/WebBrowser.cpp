/*
 * Shows a local HTML file in a QTextBrowser. It reads the file whole, finds the first CSS
 * background-image url in its text and, when that picture loads, paints it as the viewport's base
 * brush; otherwise the base is plain white. navigate records the mapped page path and the picture
 * path it used, and emits documentComplete only after a successful read.
 */
#include "platform/qt/WebBrowser.h"

#include "platform/WindowsPath.h"
#include "platform/qt/TextConvert.h"

#include <QPalette>
#include <QPixmap>
#include <QRegularExpression>
#include <QScrollBar>
#include <fstream>
#include <sstream>

namespace platform {

TWebBrowser::TWebBrowser(QWidget* parent) : QTextBrowser(parent)
{
    // With both link options off, a click on a link only emits anchorClicked and never loads
    // anything.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setReadOnly(true);
    setFocusPolicy(Qt::NoFocus);
}

std::string TWebBrowser::backgroundUrl(const std::string& html)
{
    // Static, so the pattern is built once; quotes are optional, e.g. "background-image:
    // url('sky.png')" captures sky.png.
    static const QRegularExpression pattern(
        QStringLiteral("background-image\\s*:\\s*url\\(\\s*['\"]?([^)'\"]*)['\"]?\\s*\\)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(toQString(html));
    return match.hasMatch() ? fromQString(match.captured(1).trimmed()) : std::string();
}

bool TWebBrowser::navigate(const std::string& file)
{
    const std::filesystem::path path = mapPath(file);
    std::ifstream in(path, std::ios::binary);
    // This returns before any member or the palette changes, so a failed read leaves the previous
    // page and picture shown.
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    const std::string html = text.str();

    m_file = path;
    // Reset first, so a page without a usable picture reports an empty backgroundPicture.
    m_picture.clear();
    QPalette palette = viewport()->palette();
    palette.setBrush(QPalette::Base, QColor(Qt::white));
    const std::string url = backgroundUrl(html);
    if (!url.empty()) {
        // A bare name is taken beside the page, as a browser resolves a relative url.
        std::filesystem::path picture = mapPath(url);
        if (picture.is_relative())
            picture = mapPath(path.parent_path().string() + "/" + url);
        const QPixmap pixmap(QString::fromStdString(picture.string()));
        // A picture that fails to load leaves the white base and an empty m_picture.
        if (!pixmap.isNull()) {
            m_picture = picture;
            palette.setBrush(QPalette::Base, QBrush(pixmap));
        }
    }
    viewport()->setPalette(palette);
    viewport()->setAutoFillBackground(true);
    // The page is the lounge's own generated skin page; it is shown as its author wrote it.
    setHtml(toQString(html));
    emit documentComplete();
    return true;
}

void TWebBrowser::flattenPage()
{
    document()->setDocumentMargin(0);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

}  // namespace platform
