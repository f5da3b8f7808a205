/*
 * Builds the skinned Donate dialog with nothing but its title, name and size.
 */
#include "lounge/windows/TForm3.h"

namespace lounge {

TForm3::TForm3(LoungeWindows& windows) : TForm15(windows, QStringLiteral("Donate"))
{
    setObjectName(QStringLiteral("Form3"));
    resize(460, 340);
}

}  // namespace lounge
