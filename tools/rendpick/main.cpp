// rendpick: sets game 1's 3D mode and installs its Direct3D renderer variant.
#include "platform/Registry.h"
#include "tools/rendpick/Run3Dfrm.h"
#include "tools/rendpick/choose3dmode.h"
#include "tools/rendpick/d3dSpot.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("rendpick"));
    rendpick::Rendpick program(platform::Registry::instance());
    // Main has already shown its error box when it returns false, so the program ends with status
    // 0 before any window exists.
    if (!rendpick::Main(program)) return 0;
    rendpick::Run3Dfrm renderers(program);
    // The lambda holds renderers by reference, which stays valid because both live in main until
    // exec returns.
    program.showRun3Dfrm = [&renderers] {
        renderers.Form_Load();
        renderers.show();
    };
    rendpick::choose3dmode modes(program);
    modes.show();
    return app.exec();
}
