// TForm15, "Credits": base window of the skinned dialogs (its own copy is never shown).
// A title panel over the skin page, which fills
// the window behind the panels and is shown again every time the window is activated.
#pragma once

#include <QDialog>

#include <functional>
#include <tuple>
#include <utility>

class QFrame;
class QLabel;
class QVBoxLayout;

namespace platform {
class TDsFancyButton;
class TWebBrowser;
}

namespace lounge {

class LoungeWindows;

class TForm15 : public QDialog {
    Q_OBJECT
public:
    TForm15(LoungeWindows& windows, const QString& caption, QWidget* parent = nullptr);

    // Shows the skin page in the window's web view.
    void inetcall();

    platform::TWebBrowser* WebBrowser1 = nullptr;
    QFrame* Panel1 = nullptr;  // title panel
    QLabel* Label1 = nullptr;  // its caption

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // The layout below the title panel that derived windows fill.
    QVBoxLayout* body() const { return m_body; }
    // The foot of a dialog: two buttons on the right, "DsFancyButton1" and
    // "DsFancyButton2", each calling its handler through the exception guard; then the
    // stretch that keeps the body at the top.
    std::pair<platform::TDsFancyButton*, platform::TDsFancyButton*> addButtonRow(const QString& first,
                                                                               const QString& second,
                                                                               std::function<void()> onFirst,
                                                                               std::function<void()> onSecond);
    LoungeWindows& windows() const { return m_windows; }

private:
    LoungeWindows& m_windows;
    QVBoxLayout* m_body = nullptr;
};

}  // namespace lounge
