/*
 * Shows the "Raceden Suspended" dialog: a picture on each side of three centred texts. An event
 * filter on all five labels turns a mouse release into the matching click handler. Each handler,
 * like Esc and the close box, ends the dialog as accepted. Both pictures are redrawn at their new
 * size on every resize.
 */
#include "lounge/earlier/windows/TForm3.h"

#include "lounge/earlier/windows/RacePicture.h"
#include "lounge/sharedwindows/Skin.h"
#include "platform/qt/Application.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace lounge::earlier {

TForm3::TForm3(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Raceden Suspended"));
    setModal(true);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Image1 = makePicture(this, "Image1");
    Image2 = makePicture(this, "Image2");
    Label1 = makeLabel(QStringLiteral("Suspended for Racing"), this, "Label1");
    Label2 = makeLabel(QStringLiteral("Click anywhere on this screen"), this, "Label2");
    Label3 = makeLabel(QStringLiteral("When racing is Complete"), this, "Label3");
    QFont big = Label1->font();
    big.setBold(true);
    // The heading is bold and 1.6 times its default point size.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    Label1->setFont(big);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(16, 16, 16, 16);
    texts->addStretch(1);
    for (QLabel* label : {Label1, Label2, Label3}) {
        label->setAlignment(Qt::AlignCenter);
        texts->addWidget(label);
    }
    texts->addStretch(1);
    // Both pictures have stretch 1, so the texts column keeps its natural width and the pictures
    // split the remaining width equally.
    layout->addWidget(Image1, 1);
    layout->addLayout(texts);
    layout->addWidget(Image2, 1);
    // Labels emit no click signal, so the dialog filters their mouse events instead.
    for (QLabel* clickable : {Image1, Image2, Label1, Label2, Label3})
        clickable->installEventFilter(this);
    resize(560, 220);
}

void TForm3::Image1Click() { done(Accepted); }
void TForm3::Image2Click() { done(Accepted); }
void TForm3::Label1Click() { done(Accepted); }
void TForm3::Label2Click() { done(Accepted); }
void TForm3::Label3Click() { done(Accepted); }

void TForm3::reject()
{
    // Esc and the close box also return Accepted, so the caller cannot tell them from a click.
    done(Accepted);
}

bool TForm3::eventFilter(QObject* watched, QEvent* event)
{
    // The window closes on the release, once the mouse button comes back up.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == Image1)
            Image1Click();
        else if (watched == Image2)
            Image2Click();
        else if (watched == Label1)
            Label1Click();
        else if (watched == Label2)
            Label2Click();
        else if (watched == Label3)
            Label3Click();
        else
            return QDialog::eventFilter(watched, event);
        // The release is consumed, so the label never receives it.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TForm3::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Each picture is drawn at its label's current size.
    for (QLabel* image : {Image1, Image2})
        image->setPixmap(racePicture(image->size()));
}

}  // namespace lounge::earlier
