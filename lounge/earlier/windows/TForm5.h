// TForm5, "Registration": registers a new name on a connection of its own ("~U~"). The
// name takes only the name filter's characters; a name beginning "[" is a team name,
// whose password the user types instead of getting one generated.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace lounge::earlier {

class EarlierHost;

class TForm5 : public QDialog {
    Q_OBJECT
public:
    explicit TForm5(EarlierHost& host, QWidget* parent = nullptr);

    void Button1Click();  // Register
    void Button2Click();  // Cancel
    void Edit1Change();

    QLineEdit* Edit1 = nullptr;  // user name
    QLineEdit* Edit2 = nullptr;  // e-mail
    QLineEdit* Edit3 = nullptr;  // team password (hidden until a team name)
    QLabel* Label5 = nullptr;    // "Team Password"
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

public slots:
    // Esc and the close box take the way of "Cancel".
    void reject() override;

protected:
    // Edit1KeyPress: a typed key outside the name filter is dropped.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    EarlierHost& m_host;
};

}  // namespace lounge::earlier
