// TForm3, "Raceden Suspended": shown while the lounge is suspended for a race. A click
// on either picture or any of its texts closes it, and the main window goes on.
#pragma once

#include <QDialog>

class QLabel;

namespace lounge::earlier {

class TForm3 : public QDialog {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);

    void Image1Click();
    void Image2Click();
    void Label1Click();
    void Label2Click();
    void Label3Click();

    QLabel* Image1 = nullptr;
    QLabel* Image2 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;

public slots:
    // Esc and the close box close it as a click does.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

}  // namespace lounge::earlier
