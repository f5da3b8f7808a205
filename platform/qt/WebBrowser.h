// The web view of the lounge windows, for local pages only: a QTextBrowser that shows
// an HTML file and paints the page's body background picture (the CSS
// "background-image: url(...)" of the skin page) tiled behind the text. It never loads
// anything from the network and never follows links by itself.
#pragma once

#include <QTextBrowser>
#include <filesystem>
#include <string>

namespace platform {

class TWebBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit TWebBrowser(QWidget* parent = nullptr);

    // Shows the page in the file (a Windows or Linux path). False when it cannot be
    // read; the view then keeps its previous page. documentComplete follows a success.
    bool navigate(const std::string& file);

    // The background picture that the shown page asked for (mapped path), empty if none.
    const std::filesystem::path& backgroundPicture() const { return m_picture; }
    const std::filesystem::path& currentFile() const { return m_file; }

    // Page margins off, no frame, no scroll bars: the page as a plain window background.
    void flattenPage();

    // The CSS background picture named in a page's text, as written there; empty if none.
    static std::string backgroundUrl(const std::string& html);

signals:
    void documentComplete();

private:
    std::filesystem::path m_file;
    std::filesystem::path m_picture;
};

}  // namespace platform
