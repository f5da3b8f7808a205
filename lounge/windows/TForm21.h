// TForm21, "Change": change password or e-mail (skinned dialog).
#pragma once

#include "lounge/windows/TForm15.h"

namespace lounge {

class TForm21 : public TForm15 {
    Q_OBJECT
public:
    explicit TForm21(LoungeWindows& windows);
};

}  // namespace lounge
