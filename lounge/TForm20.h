// The credits window. A skinned dialog (title panel over the skin page).
#pragma once

#include "lounge/TForm15.h"

namespace lounge {

class TForm20 : public TForm15 {
    Q_OBJECT
public:
    explicit TForm20(LoungeWindows& windows);
};

}  // namespace lounge
