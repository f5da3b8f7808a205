// gammaset: sets the display's gamma ramp from one gamma value.
#include "tools/gammaset/GammaDialog.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("gammaset"));
    gammaset::GammaDialog dialog;
    return dialog.exec();
}
