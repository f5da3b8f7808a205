/*
 * Draws the full-window screens' picture and makes the label that shows it. The picture is a
 * vertical gradient from dark blue to near black, with two rows of 12-pixel black and white
 * squares along the top.
 */
#include "lounge/earlier/windows/RacePicture.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

namespace lounge::earlier {

QPixmap racePicture(const QSize& size)
{
    // A zero or negative size is raised to at least 1×1, so the painter always has a surface.
    QPixmap picture(size.expandedTo(QSize(1, 1)));
    QPainter painter(&picture);
    QLinearGradient track(0, 0, 0, picture.height());
    track.setColorAt(0, QColor(0x20, 0x28, 0x40));
    track.setColorAt(1, QColor(0x05, 0x05, 0x0A));
    painter.fillRect(picture.rect(), track);
    const int square = 12;
    for (int row = 0; row < 2; ++row)
        for (int x = 0; x * square < picture.width(); ++x)
            painter.fillRect(x * square, row * square, square, square, (x + row) % 2 ? Qt::white : Qt::black);
    return picture;
}

QLabel* makePicture(QWidget* window, const char* name)
{
    auto* picture = new QLabel(window);
    picture->setObjectName(QString::fromLatin1(name));
    picture->setScaledContents(true);
    picture->setMinimumSize(60, 60);
    return picture;
}

}  // namespace lounge::earlier
