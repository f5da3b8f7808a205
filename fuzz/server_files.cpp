// The lounge's server sources: the server-list script's reply text and the server files
// (servers.rdn, lastused.rdn). Neither fills more than the table's slots; every entry
// read has a name and a port in 1..65535, and writing the table and reading the file
// back gives entries of the table.
#include <cstdlib>
#include <string>

#include "fuzz/FuzzInput.h"
#include "lounge/ServerList.h"
#include "lounge/ServerTable.h"
#include "lounge/TextCodecs.h"

namespace {

void checkSlot(const lounge::ServerSlot& slot)
{
    const auto port = lounge::parsePort(slot.port);
    if (slot.name.empty() || !port || *port < 1 || *port > 65535)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::FuzzInput input(data, size);
    const bool reply = input.byte() & 1;
    const std::string_view text = input.rest();

    if (reply) {
        const auto entries = lounge::parseServerListReply(text);
        if (entries.size() > static_cast<std::size_t>(lounge::ServerTable::kSlots))
            std::abort();
        for (const auto& entry : entries)
            checkSlot(entry);
        return 0;
    }

    lounge::ServerTable table;
    const int added = lounge::readserverbytes(table, text);
    if (added < 0 || added > lounge::ServerTable::kSlots || table.usedCount() != added)
        std::abort();
    std::string written;
    for (int i = 0; i < table.usedCount(); ++i) {
        checkSlot(table.slot(i));
        const std::string line = lounge::serverLine(table.slot(i));
        if (lounge::isStorableHost(table.slot(i).host) && line.size() <= lounge::kDigitCodecMaxLength)
            written += lounge::passenc(line) + "\r\n";
    }
    lounge::ServerTable again;
    lounge::readserverbytes(again, written);
    for (int i = 0; i < again.usedCount(); ++i) {
        const auto& a = again.slot(i);
        bool found = false;
        for (int j = 0; j < table.usedCount() && !found; ++j)
            found = table.slot(j).name == a.name && table.slot(j).host == a.host && table.slot(j).port == a.port;
        if (!found)
            std::abort();
    }
    return 0;
}
