// TForm11, "Race Host": shown modally while this client hosts a race. Its activation
// reports "Opening", starts a new roster, opens the capture when the settings switch
// it on, and starts the game; a click on its pictures closes the capture and the
// window, and the main window then tells the lounge the race is over.
#pragma once

#include "lounge/earlier/Pit.h"

#include <QDialog>

#include <string>

class QLabel;

namespace lounge::earlier {

class EarlierHost;
class TForm10;

class TForm11 : public QDialog {
    Q_OBJECT
public:
    explicit TForm11(EarlierHost& host, QWidget* parent = nullptr);

    // The capture form that scores the race (none: nothing is captured or reported).
    void setCapture(TForm10* capture) { m_capture = capture; }

    // Runs once each time the window is shown. A capture that cannot be opened does not
    // stop the game: CaptureLine then says why.
    void FormActivate();
    void Image1Click();
    void Image2Click();
    // Shows why capture is off below the fixed texts; the window grows to show it whole.
    void showCaptureOff(const std::string& reason);
    // A "~P~" roster line read while the window is shown.
    void joiner(const std::string& text);

    // The racers of the race being hosted; a new one at each activation.
    pit roster;

    QLabel* Image1 = nullptr;       // the picture behind the texts
    QLabel* Image2 = nullptr;       // the picture beside them
    QLabel* CaptureLine = nullptr;  // why capture is off, when it could not be opened

public slots:
    // Esc and the close box close it as a click does.
    void reject() override;
    // Every way out closes the capture first.
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    EarlierHost& m_host;
    TForm10* m_capture = nullptr;
};

}  // namespace lounge::earlier
