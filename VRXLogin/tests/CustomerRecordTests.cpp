// The customer record's forms, its terminators and its listing; the version check.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "LoginTestSupport.h"
#include "VRXLogin/CustomerRecord.h"
#include "VRXLogin/VersionControl.h"

namespace {

using logintest::Bytes;
using logintest::Golden;
using logintest::toBytes;

// Gender is big-endian at 392 in both forms. The customer id is written most significant byte
// first only in the full form; the creation form writes it least significant byte first.
TEST(CustomerRecordForms, GenderAndIdInBothForms)
{
    CustomerRecord record{};
    record.customerId = 1;
    record.gender = 1;
    const Bytes creation = toBytes(EncodeCustomerRecordCreation(record));
    const Bytes full = toBytes(EncodeCustomerRecordFull(record));
    EXPECT_EQ(Bytes(creation.begin() + 392, creation.begin() + 394), (Bytes{0x00, 0x01}));
    EXPECT_EQ(Bytes(full.begin() + 392, full.begin() + 394), (Bytes{0x00, 0x01}));
    EXPECT_EQ(Bytes(full.begin(), full.begin() + 4), (Bytes{0x00, 0x00, 0x00, 0x01}));
    EXPECT_EQ(Bytes(creation.begin(), creation.begin() + 4), (Bytes{0x01, 0x00, 0x00, 0x00}));
}

TEST(CustomerRecordForms, FullFormRoundTripsAndCarriesTheReservedBytes)
{
    Golden reply(1000);
    reply.u32(0, 0x0A0B0C0D).text(4, "Doe").u32(340, 3).u16(392, 0xFFFF).u16(406, 0x0102);
    // The fields at 388, 568, 994 and 996 are written little-endian and the rest big-endian,
    // matching the host-order fields of the full form.
    reply.u32le(388, 0x11).u32(560, 100).u32(564, 200).u32le(568, 300).u16le(994, 0x8000).u32le(996, 400);
    // Distinct values in the 66 reserved bytes from 416 would expose any shift or gap in how they
    // are copied.
    for (int i = 0; i < 66; ++i) reply.raw(416 + i, {static_cast<uint8_t>(i * 7 + 1)});
    CustomerRecord record{};
    ASSERT_EQ(DecodeCustomerRecordFull(reply.bytes().data(), 1000, record), VRX_OK);
    EXPECT_EQ(record.customerId, 0x0A0B0C0Du);
    EXPECT_STREQ(record.lastName, "Doe");
    EXPECT_EQ(record.numLogins, 3u);
    EXPECT_EQ(record.timeOnline, 0x11u);
    // 0xFFFF decodes to -1 and 0x8000 at 994 decodes to -32768, so gender and moduloIndex are read
    // as signed 16-bit values.
    EXPECT_EQ(record.gender, -1);
    EXPECT_EQ(record.memorySize, 0x0102);
    EXPECT_EQ(record.creationDate, 100u);
    EXPECT_EQ(record.lastAccess, 200u);
    EXPECT_EQ(record.birthday, 300u);
    EXPECT_EQ(record.moduloIndex, -32768);
    EXPECT_EQ(record.passwordExpiration, 400u);
    for (int i = 0; i < 66; ++i) EXPECT_EQ(record.reserved[i], static_cast<uint8_t>(i * 7 + 1));
    // Re-encoding gives back the exact 1000 bytes, so the full form keeps every byte the reply
    // held, reserved bytes included.
    EXPECT_EQ(toBytes(EncodeCustomerRecordFull(record)), reply.bytes());
}

TEST(CustomerRecordForms, TerminatingSetsTheLastByteOfEachOfTheFifteenTexts)
{
    CustomerRecord record;
    // Filling the record with 'x' leaves no zero byte, so the 15 zeros counted afterwards are
    // exactly the terminators and none falls elsewhere.
    std::memset(&record, 'x', sizeof record);
    TerminateCustomerTexts(record);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    // Each offset is the last byte of one of the record's text fields.
    const size_t ends[] = {36, 61, 126, 191, 224, 230, 241, 262, 272, 337, 376, 385, 550, 972, 993};
    size_t zeros = 0;
    for (size_t i = 0; i < sizeof record; ++i) zeros += bytes[i] == 0;
    EXPECT_EQ(zeros, 15u);
    for (size_t end : ends) EXPECT_EQ(bytes[end], 0) << end;
}

// Sets every listed field to a distinct value, and fills password, hashedPassword and salt with
// marker texts that the listing must leave out.
CustomerRecord listedRecord()
{
    CustomerRecord r{};
    r.customerId = 12;
    std::strcpy(r.lastName, "Doe");
    std::strcpy(r.firstName, "Jane");
    std::strcpy(r.address1, "1 Lane");
    std::strcpy(r.city, "Town");
    std::strcpy(r.state, "ST");
    std::strcpy(r.postalCode, "12345");
    std::strcpy(r.phone, "555");
    std::strcpy(r.country, "XX");
    std::strcpy(r.email, "jane@example.invalid");
    r.numLogins = 3;
    std::strcpy(r.userName, "jane");
    std::strcpy(r.password, "hunter2");
    r.timeOnline = 60;
    r.gender = 2;
    r.age = -1;
    r.jobType = 3;
    r.incomeLevel = 4;
    r.numberOfComputers = 5;
    r.computerTypes = 6;
    r.modemSpeed = 7;
    r.memorySize = 8;
    r.pingTime = 9;
    r.hops = 10;
    r.failedLogins = 11;
    r.wantsNews = 1;
    std::strcpy(r.parentalEmail, "mum@example.invalid");
    r.nameMayBeSold = 0;
    r.gamePurchasesPerYear = 13;
    r.hoursOnlinePerYear = 14;
    // Times of 0 and 86400 seconds are one day apart, which the listing shows as consecutive days.
    r.creationDate = 0;
    r.lastAccess = 86400;
    r.birthday = 951782400;  // 2000-02-29
    std::strcpy(r.hashedPassword, "HASHVALUE");
    std::strcpy(r.salt, "SALTVALUE");
    r.moduloIndex = -3;
    r.passwordExpiration = 4102444800u;  // 2100-01-01
    return r;
}

TEST(CustomerRecordListing, GoldenListingWithoutSecrets)
{
    // Labels must match character for character, including each line's padding. The expected text
    // has no password, hash or salt line, and it ends with "done." and a blank line.
    const std::string expected =
        "Customer ID          : 12\n"
        "Last name            : Doe\n"
        "First name           : Jane\n"
        "Address 1            : 1 Lane\n"
        "Address 2            : \n"
        "City                 : Town\n"
        "State                : ST\n"
        "Postal Code          : 12345\n"
        "Phone                : 555\n"
        "Country              : XX\n"
        "Email                : jane@example.invalid\n"
        "NumLogins            : 3\n"
        "UserName             : jane\n"
        "Time online          : 60\n"
        "Gender               : 2\n"
        "Age                  : -1\n"
        "Job Type             : 3\n"
        "Income level         : 4\n"
        "Number of computers  : 5\n"
        "Computer Types       : 6\n"
        "ModemSpeed           : 7\n"
        "Ram                  : 8\n"
        "Ping time            : 9\n"
        "Hops                 : 10\n"
        "Failed logins        : 11\n"
        "Wants OB news        : 1\n"
        "Parental email       : mum@example.invalid\n"
        "OK to sell name?     : 0\n"
        "Game purchases /year  : 13\n"
        "Hours online /year    : 14\n"
        "Creation Date         : Thu Jan  1 00:00:00 1970\n"
        "Last Access           : Fri Jan  2 00:00:00 1970\n"
        "Birthday              : Tue Feb 29 00:00:00 2000\n"
        "Modulo index          : -3\n"
        "Password Exiration    : Fri Jan  1 00:00:00 2100\n"
        "done.\n"
        "\n";
    const CustomerRecord record = listedRecord();
    EXPECT_EQ(FormatCustomerRecord(record), expected);

    // PrintCustomerRecord must write to standard output the same text that FormatCustomerRecord
    // returns.
    testing::internal::CaptureStdout();
    PrintCustomerRecord(record);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, expected);
    // The marker texts must not appear anywhere in the printed output.
    EXPECT_EQ(printed.find("hunter2"), std::string::npos);
    EXPECT_EQ(printed.find("HASHVALUE"), std::string::npos);
    EXPECT_EQ(printed.find("SALTVALUE"), std::string::npos);
}

TEST(CustomerRecordListing, FullTextFieldsArePrintedWithinTheirField)
{
    CustomerRecord record;
    // Without any terminator, each text is printed only up to its field's size: 33 characters of
    // last name, 6 of state and 65 of parental email.
    std::memset(&record, 'x', sizeof record);
    const std::string listing = FormatCustomerRecord(record);
    EXPECT_NE(listing.find("Last name            : " + std::string(33, 'x') + "\n"), std::string::npos);
    EXPECT_NE(listing.find("State                : xxxxxx\n"), std::string::npos);
    EXPECT_NE(listing.find("Parental email       : " + std::string(65, 'x') + "\n"), std::string::npos);
}

// One version text with its expected exported result, stored code and code name.
struct VersionCase {
    const char* text;
    int32_t result;
    int32_t code;
    const char* name;
};

TEST(VersionCheck, CodesResultsAndDebuggerLines)
{
    const VersionCase cases[] = {
        {"2.0.0.4", 1, 0, "VRXC_VERSION_IDENTICLE"},
        {"2.0.0.9", 1, -1, "VRXC_VERSION_CODE_CHANGE"},
        {"2.1.0.4", 0, -3, "VRXC_VERSION_INCOMPATABLE_API"},
        {"3.0.0.4", 0, -2, "VRXC_VERSION_INCOMPATABLE_MAJOR"},
        {"2.0.1.4", 0, -4, "VRXC_VERSION_INCOMPATABLE_STRUCT"},
        {"2.0.0", 0, -5, "VRXC_INCOMPATABLE_VERSION_STRING"},
        {"2.0.0.4b", 1, 0, "VRXC_VERSION_IDENTICLE"},
        {nullptr, 0, -5, "VRXC_INCOMPATABLE_VERSION_STRING"},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "null");
        // Collects this iteration's debugger output, so the comparison sees exactly the two lines
        // of one check.
        logintest::DebugCapture debug;
        EXPECT_EQ(VRXLOGINCLIENTDLL_CheckVersionString(c.text), c.result);
        // The stored code is read through LastVersionControlCode after each call, so each check
        // must overwrite the previous one.
        EXPECT_EQ(LastVersionControlCode(), c.code);
        const std::string expected = std::string("Version Check: '") + (c.text ? c.text : "(null)") +
                                     "' vs '2.0.0.4'\r\nDLL VersionControl reports: " + std::to_string(c.code) +
                                     " : " + c.name + "\r\n";
        EXPECT_EQ(debug.joined(), expected);
    }
}

}  // namespace
