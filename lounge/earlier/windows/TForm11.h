// TForm11, "Race Host": shown modally while this client hosts a race. Its activation
// starts the game; a click on its pictures closes it, and the main window then tells
// the lounge the race is over.
#pragma once

#include <QDialog>

class QLabel;

namespace lounge::earlier {

class EarlierHost;

class TForm11 : public QDialog {
    Q_OBJECT
public:
    explicit TForm11(EarlierHost& host, QWidget* parent = nullptr);

    // Runs once each time the window is shown.
    void FormActivate();
    void Image1Click();
    void Image2Click();

    QLabel* Image1 = nullptr;  // the picture behind the texts
    QLabel* Image2 = nullptr;  // the picture beside them

public slots:
    // Esc and the close box close it as a click does.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    EarlierHost& m_host;
};

}  // namespace lounge::earlier
