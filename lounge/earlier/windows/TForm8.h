// TForm8, "Change Password": a new password and/or e-mail address, each typed twice,
// sent as "~I~" on the logged-in connection.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace lounge::earlier {

class EarlierHost;

class TForm8 : public QDialog {
    Q_OBJECT
public:
    explicit TForm8(EarlierHost& host, QWidget* parent = nullptr);

    void Button1Click();  // Set
    void Button2Click();  // Cancel

    static constexpr int kPasswordLength = 8;

    QLineEdit* Edit1 = nullptr;  // Password1
    QLineEdit* Edit2 = nullptr;  // Password2
    QLineEdit* Edit3 = nullptr;  // Email 1
    QLineEdit* Edit4 = nullptr;  // Email 2
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

public slots:
    // Esc and the close box take the way of "Cancel".
    void reject() override;

private:
    EarlierHost& m_host;
};

}  // namespace lounge::earlier
