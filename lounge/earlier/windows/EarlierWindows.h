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

class EarlierHost;
class TForm1;

class EarlierWindows {
public:
    // The registry store the windows read (the process-wide store by default).
    explicit EarlierWindows(platform::Registry* registry = nullptr);
    ~EarlierWindows();
    EarlierWindows(const EarlierWindows&) = delete;
    EarlierWindows& operator=(const EarlierWindows&) = delete;

    // Creates the windows in order and wires the main window's hooks; none is shown.
    void create();

    std::vector<QWidget*> all() const { return m_order; }

    TForm1* Form1 = nullptr;
    TForm7* Form7 = nullptr;    // "Auto Logout", shared with raceden
    TForm12* Form12 = nullptr;  // chat menu, shared with raceden

private:
    platform::Registry* m_registry;
    std::unique_ptr<EarlierHost> m_host;
    std::vector<QWidget*> m_order;
};

}  // namespace lounge::earlier
