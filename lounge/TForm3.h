// Donate: a window that no command opens. A skinned dialog (title panel over the skin page).
#pragma once

#include "lounge/TForm15.h"

namespace lounge {

class TForm3 : public TForm15 {
    Q_OBJECT
public:
    explicit TForm3(LoungeWindows& windows);
};

}  // namespace lounge
