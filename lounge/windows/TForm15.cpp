/*
 * Builds the base skinned dialog: a web view covering the whole window, a bold title panel, and a
 * body layout that derived windows fill and may close with a two-button row. The web view is kept
 * lowest in the stacking order so that the panels paint over it. Each resize stretches it to the
 * window again and lowers it once more. Each show reloads the skin page from the main window's
 * install folder, so a skin written while the dialog was hidden appears the next time it opens.
 */
#include "lounge/windows/TForm15.h"

#include "lounge/sharedwindows/ButtonRow.h"

#include "lounge/windows/LoungeWindows.h"
#include "lounge/sharedwindows/Skin.h"
#include "lounge/SkinPage.h"
#include "lounge/windows/TForm1.h"
#include "platform/qt/DsFancyButton.h"
#include "platform/qt/Application.h"
#include "platform/qt/WebBrowser.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace lounge {

TForm15::TForm15(LoungeWindows& windows, const QString& caption, QWidget* parent)
    : QDialog(parent), m_windows(windows)
{
    setObjectName(QStringLiteral("Form15"));
    setWindowTitle(caption);
    setModal(true);

    WebBrowser1 = new platform::TWebBrowser(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    // Every completed page load is flattened. The browser itself is the connection's context, so
    // the connection ends when the browser does.
    connect(WebBrowser1, &platform::TWebBrowser::documentComplete, WebBrowser1,
            [this] { WebBrowser1->flattenPage(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    Panel1 = makePanel(this, QStringLiteral("Panel1"));
    auto* titleLayout = new QHBoxLayout(Panel1);
    Label1 = new QLabel(caption, Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);
    QFont titleFont = Label1->font();
    titleFont.setBold(true);
    // The title is 1.3 times the label's default size; for example, 10 pt becomes 13 pt.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    Label1->setFont(titleFont);
    titleLayout->addWidget(Label1);
    layout->addWidget(Panel1);
    m_body = new QVBoxLayout;
    // Stretch factor 1 gives the body all the spare height below the title panel.
    layout->addLayout(m_body, 1);
    // The browser was created before the panels. Lowering it keeps it underneath them, although it
    // is a sibling that fills the same area.
    WebBrowser1->lower();
}

std::pair<platform::TDsFancyButton*, platform::TDsFancyButton*> TForm15::addButtonRow(const QString& first,
                                                                                   const QString& second,
                                                                                   std::function<void()> onFirst,
                                                                                   std::function<void()> onSecond)
{
    const auto buttons = lounge::addButtonRow<platform::TDsFancyButton>(
        this, m_body, first, second, "DsFancyButton1", "DsFancyButton2", std::move(onFirst), std::move(onSecond));
    // The stretch goes in after the buttons, so a derived window should add its own controls to
    // the body before calling this.
    m_body->addStretch(1);
    return buttons;
}

void TForm15::inetcall()
{
    // Nothing loads before the main window exists. The path is the install folder with the page
    // name appended directly, so installFolder is expected to end with its separator, as
    // makesound's path in the main window also assumes.
    if (m_windows.Form1)
        WebBrowser1->navigate(m_windows.Form1->state.installFolder + kSkinPageName);
}

void TForm15::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The page fills the whole dialog, including the area under the title panel. It is lowered
    // again because setGeometry does not keep the stacking order.
    WebBrowser1->setGeometry(rect());
    WebBrowser1->lower();
}

void TForm15::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Reloaded on every show, not only the first, so a skin page rewritten by the Options window
    // is picked up here.
    inetcall();
}

}  // namespace lounge
