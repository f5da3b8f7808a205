/*
 * Builds the shared parts of a lounge main window and answers its events: the race list control
 * and its rows, button modes applied to controls found by object name, the chat input's keys,
 * chat-box link clicks, the current race-row and user selection, web pages and the statistics
 * page, and a one-shot start-up hook. Most functions are stateless helpers that the window calls
 * from its own handlers. Calls into the session that can throw are wrapped by platform::guarded.
 * FirstActivation holds the only state: a callback that is emptied the first time it runs.
 */
#include "lounge/sharedwindows/MainWindowParts.h"

#include "lounge/LoungeSession.h"
#include "lounge/LoungeText.h"
#include "lounge/RaceList.h"
#include "platform/qt/Application.h"
#include "platform/qt/MessageBoxes.h"
#include "platform/qt/TextConvert.h"
#include "platform/qt/WebAddress.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

using platform::fromQString;
using platform::toQString;

namespace lounge {

namespace {

// An event filter that is a child of the window, so it is destroyed with the window. It stays
// installed after the callback has run, but from then on run() does nothing.
class FirstActivation : public QObject {
public:
    FirstActivation(QWidget& window, std::function<void()> startUp)
        : QObject(&window), m_startUp(std::move(startUp))
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Activation runs the callback at once. A Show waits for a zero-delay timer, so a window
        // manager that activates the window right after showing it has already run the callback,
        // and the queued call finds it empty.
        if (event->type() == QEvent::WindowActivate)
            run();
        else if (event->type() == QEvent::Show)
            QTimer::singleShot(0, this, [this] { run(); });
        // Events are only observed, never consumed, so the window handles them as usual.
        return QObject::eventFilter(watched, event);
    }

private:
    void run()
    {
        if (!m_startUp)
            return;
        // The callback is moved out and cleared before it is called. If startUp itself shows or
        // activates a window, the reentrant run() finds it empty, so it runs only once. A
        // moved-from std::function is not guaranteed empty, which is why nullptr is assigned
        // explicitly.
        const std::function<void()> startUp = std::move(m_startUp);
        m_startUp = nullptr;
        startUp();
    }

    std::function<void()> m_startUp;
};

}  // namespace

void onFirstActivation(QWidget& window, std::function<void()> startUp)
{
    // No pointer is kept: the window owns the filter as its QObject parent.
    new FirstActivation(window, std::move(startUp));
}

QTreeWidget* makeRaceList(QWidget* parent)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QStringLiteral("ListView1"));
    list->setRootIsDecorated(false);
    list->setHeaderLabels({QStringLiteral("Pit"), QStringLiteral("Host"), QStringLiteral("Description"),
                           QStringLiteral("Status"), QStringLiteral("Track"), QStringLiteral("Start"),
                           QStringLiteral("Ping")});
    list->header()->setStretchLastSection(false);
    list->header()->setSectionResizeMode(2, QHeaderView::Stretch);
    // A width of 0 leaves "Description" unsized because it stretches. The fixed columns add up to
    // 30+60+52+60+46+38 = 286 pixels.
    const int widths[] = {30, 60, 0, 52, 60, 46, 38};
    int fixed = 0;
    for (int column = 0; column < 7; ++column) {
        if (widths[column] > 0)
            list->setColumnWidth(column, widths[column]);
        fixed += widths[column];
    }
    // The stretching "Description" keeps room for its heading however narrow the window.
    const int heading = list->header()->fontMetrics().horizontalAdvance(QStringLiteral("Description")) +
                        2 * list->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, list->header());
    // Minimum width = 286 + the heading's text width with both header margins + both frame sides +
    // 4.
    list->setMinimumWidth(fixed + heading + 2 * list->frameWidth() + 4);
    return list;
}

void addRaceRow(QTreeWidget& list, const RaceRow& row)
{
    auto* item = new QTreeWidgetItem(&list);
    const auto columns = row.columns();
    // As many columns are set as the row supplies.
    for (int column = 0; column < static_cast<int>(columns.size()); ++column) {
        item->setText(column, toQString(columns[static_cast<std::size_t>(column)]));
        // A tooltip shows the full text where a narrow column cuts it off.
        item->setToolTip(column, item->text(column));  // the whole text where the column cuts it
    }
}

void applyButtonMode(QWidget& form, const ButtonMode& mode, QLineEdit& manualHost)
{
    for (const auto& [name, change] : mode.enabled) {
        // Unchanged leaves a control as it is, On enables it, and any other value disables it. A
        // name that matches no child of the form is skipped.
        if (change == Change::Unchanged)
            continue;
        if (auto* control = form.findChild<QWidget*>(QString::fromStdString(name)))
            control->setEnabled(change == Change::On);
    }
    if (mode.emptyManualHost)
        manualHost.clear();
}

bool chatInputKey(LoungeSession& session, QLineEdit& input, QKeyEvent& key)
{
    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) {
        // Enter is always consumed, even when chatEnter throws, because the guard catches the
        // exception.
        platform::guarded([&] { session.chatEnter(fromQString(input.text())); })();
        return true;
    }
    const QString text = key.text();
    // Only single-character keys in the Latin-1 range reach the session's filter. For example, 'é'
    // (0xE9) goes through, while '€' (0x20AC) and keys with no text, such as arrows, go to the
    // line edit untouched.
    if (text.size() != 1 || text[0].unicode() > 0xFF)
        return false;
    // When chatKey returns true the key goes on to the line edit; when it returns false the key is
    // consumed here.
    return !session.chatKey(static_cast<char>(text[0].unicode()));
}

bool openChatLinkAt(const QTextEdit& box, const QPoint& viewportPoint)
{
    const std::string address = fromQString(box.anchorAt(viewportPoint));
    // An empty anchor means no link under the point. A link that isOpenableLink rejects is left to
    // the caller.
    if (address.empty() || !isOpenableLink(address))
        return false;
    platform::openWebAddress(address);  // a failure to open is ignored
    return true;
}

std::optional<int> selectedRow(const QTreeWidget& list)
{
    const QList<QTreeWidgetItem*> selected = list.selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    // Only the first selected item counts, and its index among the top-level items is returned.
    return list.indexOfTopLevelItem(selected.front());
}

std::optional<std::string> selectedUser(const QListWidget& list)
{
    const QList<QListWidgetItem*> selected = list.selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    return fromQString(selected.front()->text());
}

void openWebPage(const std::string& address, const std::function<void(const std::string&)>& systemLine)
{
    if (!platform::openWebAddress(address))
        systemLine(kNoBrowserLine + shownAddress(address));
}

void openStatistics(QWidget* parent, const MainState& state,
                    const std::function<void(const std::string&)>& systemLine)
{
    // With no game selected, a message box asks for a server and no page opens.
    if (state.gameSelector.empty()) {
        platform::messageBoxes().information(parent, kSelectServerMessage);
        return;
    }
    const std::string address = state.loungeSettings.statisticsAddress(state.gameSelector);
    // An empty address from the settings opens nothing and shows no message.
    if (!address.empty())
        openWebPage(address, systemLine);
}

}  // namespace lounge
