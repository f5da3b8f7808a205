// The picture of raceden2's full-window screens (suspended, race host): a chequered
// flag band over a dark track, drawn at the size asked for.
#pragma once

#include <QPixmap>

namespace lounge::earlier {

QPixmap racePicture(const QSize& size);

}  // namespace lounge::earlier
