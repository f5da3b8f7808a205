#include "lounge/sharedwindows/MainWindowParts.h"

#include "lounge/LoungeSession.h"
#include "lounge/LoungeText.h"
#include "lounge/RaceList.h"
#include "platform/qt/Application.h"
#include "platform/qt/MessageBoxes.h"
#include "platform/qt/TextConvert.h"
#include "platform/qt/WebAddress.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTextEdit>
#include <QTreeWidget>

using platform::fromQString;
using platform::toQString;

namespace lounge {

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
    const int widths[] = {30, 60, 0, 52, 60, 46, 38};
    for (int column = 0; column < 7; ++column)
        if (widths[column] > 0)
            list->setColumnWidth(column, widths[column]);
    return list;
}

void addRaceRow(QTreeWidget& list, const RaceRow& row)
{
    auto* item = new QTreeWidgetItem(&list);
    const auto columns = row.columns();
    for (int column = 0; column < static_cast<int>(columns.size()); ++column)
        item->setText(column, toQString(columns[static_cast<std::size_t>(column)]));
}

void applyButtonMode(QWidget& form, const ButtonMode& mode, QLineEdit& manualHost)
{
    for (const auto& [name, change] : mode.enabled) {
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
        platform::guarded([&] { session.chatEnter(fromQString(input.text())); })();
        return true;
    }
    const QString text = key.text();
    if (text.size() != 1 || text[0].unicode() > 0xFF)
        return false;
    return !session.chatKey(static_cast<char>(text[0].unicode()));
}

bool openChatLinkAt(const QTextEdit& box, const QPoint& viewportPoint)
{
    const std::string address = fromQString(box.anchorAt(viewportPoint));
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
    return list.indexOfTopLevelItem(selected.front());
}

std::optional<std::string> selectedUser(const QListWidget& list)
{
    const QList<QListWidgetItem*> selected = list.selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    return fromQString(selected.front()->text());
}

void openStatistics(QWidget* parent, const MainState& state)
{
    if (state.gameSelector.empty()) {
        platform::messageBoxes().information(parent, kSelectServerMessage);
        return;
    }
    const std::string address = state.loungeSettings.statisticsAddress(state.gameSelector);
    if (!address.empty())
        platform::openWebAddress(address);
}

}  // namespace lounge
