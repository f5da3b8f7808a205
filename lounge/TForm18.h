// Replay View: the replay check. A skinned dialog (title panel over the skin page).
#pragma once

#include "lounge/TForm15.h"

namespace lounge {

class TForm18 : public TForm15 {
    Q_OBJECT
public:
    explicit TForm18(LoungeWindows& windows);
};

}  // namespace lounge
