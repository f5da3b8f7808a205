// TForm20, "Credits": the credits window (skinned dialog).
#pragma once

#include "lounge/windows/TForm15.h"

namespace lounge {

class TForm20 : public TForm15 {
    Q_OBJECT
public:
    explicit TForm20(LoungeWindows& windows);
};

}  // namespace lounge
