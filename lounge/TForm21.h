// Change: a new password or e-mail address. A skinned dialog (title panel over the skin page).
#pragma once

#include "lounge/TForm15.h"

namespace lounge {

class TForm21 : public TForm15 {
    Q_OBJECT
public:
    explicit TForm21(LoungeWindows& windows);
};

}  // namespace lounge
