// The picture of raceden2's full-window screens (suspended, race host): a chequered
// flag band over a dark track, drawn at the size asked for.
#pragma once

#include <QPixmap>

class QLabel;
class QWidget;

namespace lounge::earlier {

QPixmap racePicture(const QSize& size);

// A picture label of a full-window screen, named for its click handler; it scales what
// it is given to its size.
QLabel* makePicture(QWidget* window, const char* name);

}  // namespace lounge::earlier
