// raceden2's main window as the shared windows (idle check, chat menu) see it.
#pragma once

#include "lounge/sharedwindows/LoungeHost.h"

namespace lounge::earlier {

class TForm1;

class EarlierHost : public LoungeHost {
public:
    explicit EarlierHost(TForm1& form) : m_form(form) {}

    void writeSocket(const std::string& message) override;
    void logout() override;
    void sendmess(const std::string& text) override;
    std::string startFolder() const override;
    QTextEdit* chatBox() const override;

private:
    TForm1& m_form;
};

}  // namespace lounge::earlier
