/*
 * Encoding copies each text field and raw byte run unchanged into a zero-filled buffer the size of
 * the record, then writes each number at its fixed offset. Form chooses whether four 32-bit values
 * go through the ordered writer or the host-order writer. Decoding reads the same offsets in full
 * form into a local record, copies that record out and wipes it. Formatting builds the whole
 * listing as one string, and printing writes that string to standard output in a single locked
 * write.
 */
#include "VRXLogin/CustomerRecord.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// Form changes only the four 32-bit values passed to fullOnly. Every other slot is written the
// same way in both forms.
enum class Form { Creation, Full };

// The text fields with their offsets, for copying and terminating.
struct TextField {
    size_t offset;
    size_t size;
};
// Each size counts the field's final byte. Copying uses the sizes, and TerminateCustomerTexts
// zeroes offset + size - 1, so lastName gets its byte 32 cleared. The sizes are written out rather
// than taken from sizeof, so they must agree with the record's arrays.
constexpr TextField kTextFields[] = {
    {offsetof(CustomerRecord, lastName), 33},      {offsetof(CustomerRecord, firstName), 25},
    {offsetof(CustomerRecord, address1), 65},      {offsetof(CustomerRecord, address2), 65},
    {offsetof(CustomerRecord, city), 33},          {offsetof(CustomerRecord, state), 6},
    {offsetof(CustomerRecord, postalCode), 11},    {offsetof(CustomerRecord, phone), 21},
    {offsetof(CustomerRecord, country), 10},       {offsetof(CustomerRecord, email), 65},
    {offsetof(CustomerRecord, userName), 33},      {offsetof(CustomerRecord, password), 9},
    {offsetof(CustomerRecord, parentalEmail), 65}, {offsetof(CustomerRecord, hashedPassword), 401},
    {offsetof(CustomerRecord, salt), 21},
};

// Byte runs carried as they are: unused bytes and the reserved block.
constexpr TextField kRawRuns[] = {
    {338, 2}, {386, 2}, {offsetof(CustomerRecord, reserved), 66}, {551, 1},
};

// The eight profile values are reached as consecutive int16_t starting at gender. Both the encode
// and decode loops step through them at kProfileOffset + 2 * i.
const int16_t* profileValues(const CustomerRecord& record) { return &record.gender; }
int16_t* profileValues(CustomerRecord& record) { return &record.gender; }
constexpr size_t kProfileOffset = offsetof(CustomerRecord, gender);
constexpr int kProfileCount = 8;

WireBytes encode(const CustomerRecord& record, Form form)
{
    // The buffer is zero-filled, so any byte not covered by a field, a run or a number goes out as
    // zero.
    WireBytes body(sizeof(CustomerRecord), 0);
    BodyWriter out(body);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    for (const TextField& field : kTextFields) out.bytes(field.offset, bytes + field.offset, field.size);
    for (const TextField& run : kRawRuns) out.bytes(run.offset, bytes + run.offset, run.size);

    // In full form the value goes through u32. In creation form it goes through u32Host, so
    // customerId then travels in host order.
    auto fullOnly = [&](size_t offset, uint32_t value) {
        if (form == Form::Full)
            out.u32(offset, value);
        else
            out.u32Host(offset, value);
    };
    fullOnly(0, record.customerId);
    fullOnly(340, record.numLogins);
    fullOnly(560, record.creationDate);
    fullOnly(564, record.lastAccess);
    // Each profile value goes through u16 in both forms, so i = 3 lands at kProfileOffset + 6. The
    // cast to uint16_t keeps the bits, so -1 goes out as 0xFFFF and the decoder's int16_t cast
    // turns it back into -1.
    for (int i = 0; i < kProfileCount; ++i)
        out.u16(kProfileOffset + 2 * i, static_cast<uint16_t>(profileValues(record)[i]));

    // These values travel in host order in both forms, and the decoder reads them back with the
    // matching host readers.
    out.u32Host(388, record.timeOnline);
    out.u32Host(408, record.pingTime);
    out.u32Host(412, record.hops);
    out.u16Host(482, record.failedLogins);
    out.u16Host(484, record.wantsNews);
    out.u16Host(552, record.nameMayBeSold);
    out.u16Host(554, record.gamePurchasesPerYear);
    out.u32Host(556, record.hoursOnlinePerYear);
    out.u32Host(568, record.birthday);
    out.u16Host(994, static_cast<uint16_t>(record.moduloIndex));
    out.u32Host(996, record.passwordExpiration);
    return body;
}

// A text field as far as its first zero, never past the field.
std::string fieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// ctime_r's text already ends with a line break. On failure a lone line break is returned, so
// every date line still ends properly.
std::string dateText(uint32_t value)
{
    const time_t when = static_cast<time_t>(value);
    char text[64] = {};
    if (!ctime_r(&when, text)) return "\n";
    return text;
}

}  // namespace

WireBytes EncodeCustomerRecordCreation(const CustomerRecord& record) { return encode(record, Form::Creation); }

WireBytes EncodeCustomerRecordFull(const CustomerRecord& record) { return encode(record, Form::Full); }

VRXSTATUS DecodeCustomerRecordFull(const uint8_t* body, size_t size, CustomerRecord& out)
{
    BodyReader in(body, size);
    // The size is checked before any read, so every fixed-offset read below stays inside the body.
    if (!in.holds(0, sizeof(CustomerRecord))) return VRX_SHORT_READ;
    // Decoding goes into a zeroed local record, so `out` changes only after every read has
    // succeeded.
    CustomerRecord record{};
    auto* bytes = reinterpret_cast<uint8_t*>(&record);
    for (const TextField& field : kTextFields) in.bytes(field.offset, bytes + field.offset, field.size);
    for (const TextField& run : kRawRuns) in.bytes(run.offset, bytes + run.offset, run.size);

    record.customerId = in.u32(0);
    record.numLogins = in.u32(340);
    record.creationDate = in.u32(560);
    record.lastAccess = in.u32(564);
    for (int i = 0; i < kProfileCount; ++i)
        profileValues(record)[i] = static_cast<int16_t>(in.u16(kProfileOffset + 2 * i));

    record.timeOnline = in.u32Host(388);
    record.pingTime = in.u32Host(408);
    record.hops = in.u32Host(412);
    record.failedLogins = in.u16Host(482);
    record.wantsNews = in.u16Host(484);
    record.nameMayBeSold = in.u16Host(552);
    record.gamePurchasesPerYear = in.u16Host(554);
    record.hoursOnlinePerYear = in.u32Host(556);
    record.birthday = in.u32Host(568);
    record.moduloIndex = static_cast<int16_t>(in.u16Host(994));
    record.passwordExpiration = in.u32Host(996);
    out = record;
    // The local copy held the password, the hashed password and the salt, so it is wiped once it
    // has been copied out.
    WipeBytes(&record, sizeof record);
    return VRX_OK;
}

void TerminateCustomerTexts(CustomerRecord& record)
{
    auto* bytes = reinterpret_cast<uint8_t*>(&record);
    // Only the last byte of each field is cleared. A shorter text that already ends inside its
    // field keeps its content.
    for (const TextField& field : kTextFields) bytes[field.offset + field.size - 1] = 0;
}

std::string FormatCustomerRecord(const CustomerRecord& r)
{
    std::string out;
    auto line = [&](const char* label, const std::string& value) {
        out += label;
        out += value;
        out += '\n';
    };
    // Each text is cut at its first zero or at its field size, whichever comes first, so a field
    // with no terminator is never read past its end.
    auto text = [&](const char* label, const char* field, size_t size) { line(label, fieldText(field, size)); };
    // Values are widened to long long, so unsigned 32-bit and signed 16-bit fields print as their
    // real values, such as 4000000000 or -1.
    auto number = [&](const char* label, long long value) { line(label, std::to_string(value)); };
    auto date = [&](const char* label, uint32_t value) {
        out += label;
        out += dateText(value);  // ends with its own line break
    };

    number("Customer ID          : ", r.customerId);
    text("Last name            : ", r.lastName, sizeof r.lastName);
    text("First name           : ", r.firstName, sizeof r.firstName);
    text("Address 1            : ", r.address1, sizeof r.address1);
    text("Address 2            : ", r.address2, sizeof r.address2);
    text("City                 : ", r.city, sizeof r.city);
    text("State                : ", r.state, sizeof r.state);
    text("Postal Code          : ", r.postalCode, sizeof r.postalCode);
    text("Phone                : ", r.phone, sizeof r.phone);
    text("Country              : ", r.country, sizeof r.country);
    text("Email                : ", r.email, sizeof r.email);
    number("NumLogins            : ", r.numLogins);
    text("UserName             : ", r.userName, sizeof r.userName);
    number("Time online          : ", r.timeOnline);
    number("Gender               : ", r.gender);
    number("Age                  : ", r.age);
    number("Job Type             : ", r.jobType);
    number("Income level         : ", r.incomeLevel);
    number("Number of computers  : ", r.numberOfComputers);
    number("Computer Types       : ", r.computerTypes);
    number("ModemSpeed           : ", r.modemSpeed);
    number("Ram                  : ", r.memorySize);
    number("Ping time            : ", r.pingTime);
    number("Hops                 : ", r.hops);
    number("Failed logins        : ", r.failedLogins);
    number("Wants OB news        : ", r.wantsNews);
    text("Parental email       : ", r.parentalEmail, sizeof r.parentalEmail);
    number("OK to sell name?     : ", r.nameMayBeSold);
    number("Game purchases /year  : ", r.gamePurchasesPerYear);
    number("Hours online /year    : ", r.hoursOnlinePerYear);
    date("Creation Date         : ", r.creationDate);
    date("Last Access           : ", r.lastAccess);
    date("Birthday              : ", r.birthday);
    number("Modulo index          : ", r.moduloIndex);
    date("Password Exiration    : ", r.passwordExpiration);
    out += "done.\n\n";
    return out;
}

void PrintCustomerRecord(const CustomerRecord& record)
{
    // The listing is built in full before stdout is locked, so the lock is held only for the write
    // itself.
    const std::string listing = FormatCustomerRecord(record);
    // One write under the stream's lock, so listings of two threads never interleave.
    flockfile(stdout);
    fwrite(listing.data(), 1, listing.size(), stdout);
    fflush(stdout);
    funlockfile(stdout);
}
