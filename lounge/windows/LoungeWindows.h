// The lounge client's windows: created once at start, in the program's order, and kept
// until the program ends. Every window reaches the others through this object.
#pragma once

#include <QString>
#include <memory>
#include <vector>

class QWidget;

namespace platform {
class Registry;
}

namespace lounge {

class LoungeHost;
class TForm1;
class TForm2;
class TForm3;
class TForm4;
class TForm5;
class TForm6;
class TForm7;
class TForm8;
class TForm9;
class TForm10;
class TForm11;
class TForm12;
class TForm13;
class TForm15;
class TForm16;
class TForm17;
class TForm18;
class TForm19;
class TForm20;
class TForm21;

class LoungeWindows {
public:
    // The registry store the windows read (the process-wide store by default; tests
    // hand in their own).
    explicit LoungeWindows(platform::Registry* registry = nullptr);
    ~LoungeWindows();
    LoungeWindows(const LoungeWindows&) = delete;
    LoungeWindows& operator=(const LoungeWindows&) = delete;

    // Creates the twenty windows in order; none is shown.
    void create();

    platform::Registry& registry() const;

    // Every window, in creation order.
    std::vector<QWidget*> all() const { return m_order; }
    // The windows that take the skin colours (panelset, labelset, buttonset).
    std::vector<QWidget*> skinned() const;

    TForm1* Form1 = nullptr;
    TForm2* Form2 = nullptr;
    TForm4* Form4 = nullptr;
    TForm5* Form5 = nullptr;
    TForm7* Form7 = nullptr;
    TForm8* Form8 = nullptr;
    TForm6* Form6 = nullptr;
    TForm10* Form10 = nullptr;
    TForm11* Form11 = nullptr;
    TForm12* Form12 = nullptr;
    TForm13* Form13 = nullptr;
    TForm15* Form15 = nullptr;
    TForm16* Form16 = nullptr;
    TForm17* Form17 = nullptr;
    TForm18* Form18 = nullptr;
    TForm19* Form19 = nullptr;
    TForm20* Form20 = nullptr;
    TForm21* Form21 = nullptr;
    TForm3* Form3 = nullptr;
    TForm9* Form9 = nullptr;

private:
    template <typename Form>
    Form* make();
    platform::Registry* m_registry;
    // The main window as the shared windows (TForm7, TForm12) see it.
    std::unique_ptr<LoungeHost> m_host;
    std::vector<QWidget*> m_order;
};

// The caption of the main window.
inline constexpr const char* kMainCaption = "Raceden - v3.16";

}  // namespace lounge
