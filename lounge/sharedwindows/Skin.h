// Skin colours on the lounge windows: panels (QFrame named "Panel..."), the labels on
// them, the fancy buttons and the LED lamps' borders. Windows are walked by their
// children, so a window gets the skin by naming its panels "Panel1", "Panel2", ...
#pragma once

#include "lounge/TextCodecs.h"

#include <QColor>
#include <QFrame>
#include <QString>

class QLabel;
class QWidget;

namespace lounge {

QColor toQColor(Rgb colour);
Rgb fromQColor(const QColor& colour);

// A skin panel: a frame that fills itself with the panel colour.
QFrame* makePanel(QWidget* parent, const QString& objectName);
// A label that shows its text as plain text (never as rich text), named as the skin and
// the language file know it when a name is given.
QLabel* makeLabel(const QString& text, QWidget* parent, const char* objectName = nullptr);
// Fills a window that has no controls of its own yet with one skinned panel titled with
// the window's caption, and gives it its size.
void makeTitledPanel(QWidget* window, int width, int height);

void paintPanels(QWidget* window, const QColor& colour);   // panels and lamp borders
void paintLabels(QWidget* window, const QColor& colour);   // labels on panels
void paintButtons(QWidget* window, const QColor& colour);  // fancy buttons

// The background of an edit box (the Options colour boxes show a colour this way).
void setBoxColour(QWidget* box, const QColor& colour);
QColor boxColour(const QWidget* box);

}  // namespace lounge
