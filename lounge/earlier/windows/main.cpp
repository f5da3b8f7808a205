// raceden2: the earlier lounge client.
#include "lounge/earlier/windows/EarlierWindows.h"
#include "lounge/earlier/windows/TForm1.h"
#include "platform/Module.h"
#include "platform/qt/Application.h"

PLATFORM_FILE_VERSION("2.7.5.0")

int main(int argc, char** argv)
{
    // The application object has to exist before any window is built.
    platform::LoungeApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Raceden2"));
    lounge::earlier::EarlierWindows windows;
    // create builds the windows; Form1 is used only after it.
    windows.create();
    windows.Form1->show();
    // Runs the event loop until the application quits and returns its exit code.
    return app.exec();
}
