// TForm9, "Reset Server": the moderator's server reset (skinned dialog).
#pragma once

#include "lounge/windows/TForm15.h"

namespace lounge {

class TForm9 : public TForm15 {
    Q_OBJECT
public:
    explicit TForm9(LoungeWindows& windows);
};

}  // namespace lounge
