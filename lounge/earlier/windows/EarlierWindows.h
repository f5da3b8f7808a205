// raceden2's windows: created once at start, in the program's order, and kept until
// the program ends. The main window reaches the others through the hooks this object
// sets on it.
#pragma once

#include <memory>
#include <vector>

class QWidget;

namespace platform {
class Registry;
}

namespace lounge {
class TForm7;
class TForm12;
}  // namespace lounge

namespace lounge::earlier {

class RaceHostWindow;
class TForm1;
class TForm1Host;
class TForm10;
class TForm11;
class TForm2;
class TForm3;
class TForm4;
class TForm5;
class TForm8;
class TForm9;

class EarlierWindows {
public:
    // The registry store the windows read (the process-wide store by default).
    explicit EarlierWindows(platform::Registry* registry = nullptr);
    ~EarlierWindows();
    EarlierWindows(const EarlierWindows&) = delete;
    EarlierWindows& operator=(const EarlierWindows&) = delete;

    // Creates the windows in the program's order and wires the main window's hooks;
    // none is shown.
    void create();

    std::vector<QWidget*> all() const { return m_order; }

    TForm1* Form1 = nullptr;
    TForm2* Form2 = nullptr;    // "Race Details"
    TForm4* Form4 = nullptr;    // "Find Game"
    TForm3* Form3 = nullptr;    // "Raceden Suspended"
    TForm5* Form5 = nullptr;    // "Registration"
    TForm7* Form7 = nullptr;    // "Auto Logout", shared with raceden
    TForm8* Form8 = nullptr;    // "Change Password"
    TForm9* Form9 = nullptr;    // "Options"
    TForm10* Form10 = nullptr;  // the race host's capture (no window of its own)
    TForm11* Form11 = nullptr;  // "Race Host"
    TForm12* Form12 = nullptr;  // chat menu, shared with raceden

private:
    template <typename Form, typename... Arguments>
    Form* make(Arguments&&... arguments);

    platform::Registry* m_registry;
    std::unique_ptr<TForm1Host> m_host;
    std::unique_ptr<TForm10> m_capture;
    std::unique_ptr<RaceHostWindow> m_raceHost;
    std::vector<QWidget*> m_order;
};

}  // namespace lounge::earlier
