// The customer record's wire forms and its listing on standard output.
//
// Full form (the update request 0x0508 and every 0x0601 that carries the record): the
// customer id, number of logins, creation date, last access and the eight 16-bit profile
// values big-endian. Creation form (0x0506): only the eight 16-bit profile values
// big-endian. Every other number travels in host order in both forms; texts, unused bytes
// and the 66 reserved bytes travel as the record holds them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Common/VRXLib/Src/VRXStatus.h"
#include "VRXLogin/LoginRecords.h"
#include "VRXLogin/WireBytes.h"

WireBytes EncodeCustomerRecordCreation(const CustomerRecord& record);
WireBytes EncodeCustomerRecordFull(const CustomerRecord& record);
// Reads the full form from a body of at least 1000 bytes; VRX_SHORT_READ and `out`
// untouched otherwise.
VRXSTATUS DecodeCustomerRecordFull(const uint8_t* body, size_t size, CustomerRecord& out);

// Sets the last byte of every text field to zero, so each text ends inside its field.
void TerminateCustomerTexts(CustomerRecord& record);

// The listing: one labelled line per field, dates as ctime texts, then "done." and an
// empty line. The password, the hashed password and the salt are never listed; each
// text is read only within its field.
std::string FormatCustomerRecord(const CustomerRecord& record);
// Writes the listing to standard output in one piece.
void PrintCustomerRecord(const CustomerRecord& record);
