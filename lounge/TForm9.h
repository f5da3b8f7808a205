// Reset Server: the moderator's server reset. A skinned dialog (title panel over the skin page).
#pragma once

#include "lounge/TForm15.h"

namespace lounge {

class TForm9 : public TForm15 {
    Q_OBJECT
public:
    explicit TForm9(LoungeWindows& windows);
};

}  // namespace lounge
