// TForm6, never shown: holder of the info-message routine ("~I~", the answers to
// account requests).
#pragma once

#include <QDialog>
#include <string>

namespace lounge {

class LoungeWindows;

class TForm6 : public QDialog {
    Q_OBJECT
public:
    explicit TForm6(LoungeWindows& windows);

    // Shows the text of a known info code, drops the front web call and shows the skin
    // page in the main window again.
    void infomess(const std::string& payload);

protected:
    LoungeWindows& m_windows;
};

}  // namespace lounge
