// TForm12, borderless: the chat menu, a pop-up at the mouse position with "Copy to
// Clipboard" (the chat box's selection) and "Cancel".
#pragma once

#include <QDialog>

class QLabel;

namespace lounge {

class LoungeHost;

class TForm12 : public QDialog {
    Q_OBJECT
public:
    explicit TForm12(LoungeHost& host);

    // Places the menu at a screen point and shows it modally.
    void popUpAt(const QPoint& screenPoint);

    void Label1Click();      // Copy to Clipboard
    void Label2Click();      // Cancel
    void Label1MouseMove();
    void Label2MouseMove();

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    LoungeHost& m_host;
};

}  // namespace lounge
