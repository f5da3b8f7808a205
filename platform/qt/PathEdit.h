// A line edit for file and folder paths: while it does not have the focus, a path too
// long for the box shows elided in the middle (the drive or root and the file name stay
// visible), and the whole path is its tooltip. Editing shows the whole text as usual.
#pragma once

#include <QLineEdit>

namespace platform {

class TPathEdit : public QLineEdit {
public:
    explicit TPathEdit(QWidget* parent = nullptr);

    // The text as the box shows it now.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int textWidth() const;
};

}  // namespace platform
