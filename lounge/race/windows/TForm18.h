// TForm18, "Replay View": the replay check (skinned dialog).
#pragma once

#include "lounge/windows/TForm15.h"

namespace lounge {

class TForm18 : public TForm15 {
    Q_OBJECT
public:
    explicit TForm18(LoungeWindows& windows);
};

}  // namespace lounge
