// TForm3, "Donate": a skinned dialog that no command opens.
#pragma once

#include "lounge/windows/TForm15.h"

namespace lounge {

class TForm3 : public TForm15 {
    Q_OBJECT
public:
    explicit TForm3(LoungeWindows& windows);
};

}  // namespace lounge
