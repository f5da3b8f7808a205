// The chat box of the lounge clients' main windows: lines added as plain text in a
// colour (text from outside is never taken as markup), links as anchors of the
// characters that spell them, and the view kept while the user reads back.
#pragma once

#include <string>

class QColor;
class QTextEdit;

namespace lounge {

// Appends `text` as a new line in `colour`; with `links`, the words findLinks finds
// become anchors. With `keepView` the scroll position stays, else the box shows the end.
// The box's insertion colour is left at `colour`.
void appendChatLine(QTextEdit& box, const std::string& text, const QColor& colour, bool links, bool keepView);

}  // namespace lounge
