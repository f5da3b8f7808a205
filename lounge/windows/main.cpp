// raceden: the lounge client.
#include "lounge/windows/LoungeWindows.h"
#include "lounge/windows/TForm1.h"
#include "platform/Module.h"
#include "platform/qt/Application.h"

PLATFORM_FILE_VERSION("3.16.0.0")

int main(int argc, char** argv)
{
    // The application object is created first, before any window.
    platform::LoungeApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Raceden"));
    lounge::LoungeWindows windows;
    // create builds Form1 and the other windows before Form1 is shown.
    windows.create();
    windows.Form1->show();
    return app.exec();
}
