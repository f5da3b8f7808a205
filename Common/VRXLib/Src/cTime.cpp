/*
 * Converts between a 32-bit count of seconds and local calendar parts: parts() goes one way
 * through localtime_r, setFrom the other through mktime. Every setter reads the current parts,
 * changes one field and passes them to setFrom. setFrom checks the ranges, lets mktime normalise,
 * refuses any result that carried into another day or month or that leaves 0 to INT32_MAX, and
 * writes m_time only when all checks pass. Getters and texts convert afresh on each call.
 */
#include "Common/VRXLib/Src/cTime.h"

#include <cstdio>
#include <ctime>
#include <limits>

#include "platform/Clock.h"

namespace {

// Zero-pads to at least two digits, so 7 becomes "07"; larger values keep all their digits.
std::string twoDigits(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%2.2d", value);
    return text;
}

}  // namespace

cTime::Parts cTime::parts() const
{
    const std::time_t value = m_time;
    std::tm local{};
    // If the conversion fails the result is 1970-01-01 00:00:00 with day of week 5, which is
    // Thursday in the 1 to 7 numbering used here.
    if (!localtime_r(&value, &local))
        return Parts{1970, 1, 1, 0, 0, 0, 5};
    // struct tm counts years from 1900, months from 0 and weekdays from 0 for Sunday; adding these
    // offsets gives the calendar year, month 1 to 12 and weekday 1 to 7.
    return Parts{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                 local.tm_min,         local.tm_sec,     local.tm_wday + 1};
}

int cTime::setFrom(const Parts& wanted)
{
    // Only rough ranges are checked here: day 31 passes for any month. The month length is checked
    // after mktime, by looking for a carry.
    if (wanted.year < 1900 || wanted.month < 1 || wanted.month > 12 || wanted.day < 1 || wanted.day > 31 ||
        wanted.hour < 0 || wanted.hour > 23 || wanted.minute < 0 || wanted.minute > 59 || wanted.second < 0 ||
        wanted.second > 59)
        return 0;
    std::tm local{};
    local.tm_year = wanted.year - 1900;
    local.tm_mon = wanted.month - 1;
    local.tm_mday = wanted.day;
    local.tm_hour = wanted.hour;
    local.tm_min = wanted.minute;
    local.tm_sec = wanted.second;
    local.tm_isdst = -1;  // let the zone say whether daylight-saving time applies
    // Kept before mktime, which normalises local in place; the comparison below needs the values
    // the caller asked for.
    const std::tm asked = local;
    const std::time_t value = std::mktime(&local);
    // A day past the month's end (31 April) is refused, not carried into the next month.
    if (local.tm_mday != asked.tm_mday || local.tm_mon != asked.tm_mon)
        return 0;
    // Rejects times before 1970 and past INT32_MAX seconds (early 2038 UTC). This also covers
    // mktime's -1 error result, so a year such as 1960 passes the range check above and is refused
    // here.
    if (value < 0 || value > std::numeric_limits<int32_t>::max())
        return 0;
    m_time = static_cast<int32_t>(value);
    return 1;
}

void cTime::SetNow()
{
    // The milliseconds are divided down to whole seconds, so the sub-second part is truncated
    // rather than rounded.
    const int64_t ms = platform::epochMsFromSystemTime(platform::clock().systemTimeUtc());
    m_time = static_cast<int32_t>(ms / 1000);
}

int cTime::SetToday()
{
    cTime now;
    now.SetNow();
    // Midnight is set on the local parts and goes back through setFrom, so "today" is the local
    // date, not the UTC one.
    Parts today = now.parts();
    today.hour = today.minute = today.second = 0;
    return setFrom(today);
}

int cTime::SetParts(int year, int month, int day, int hour, int minute, int second)
{
    return setFrom(Parts{year, month, day, hour, minute, second, 0});
}

int cTime::SetPacked(const uint8_t packed[7])
{
    // Each offset byte is checked against its offset before subtracting, so no part goes negative.
    // Month and day have no offset and are left to setFrom.
    if (!packed || packed[0] < 100 || packed[1] < 100 || packed[4] < 1 || packed[5] < 1 || packed[6] < 1)
        return 0;
    // Example: {120, 124, 3, 15, 11, 31, 1} gives year 20 * 100 + 24 = 2024, 15 March, 10:30:00.
    const int year = (packed[0] - 100) * 100 + (packed[1] - 100);
    return setFrom(Parts{year, packed[2], packed[3], packed[4] - 1, packed[5] - 1, packed[6] - 1, 0});
}

void cTime::GetPacked(uint8_t packed[7]) const
{
    const Parts p = parts();
    // The inverse of SetPacked: 2024 gives 120 and 124. The caller's array must hold seven bytes.
    packed[0] = static_cast<uint8_t>(p.year / 100 + 100);
    packed[1] = static_cast<uint8_t>(p.year % 100 + 100);
    packed[2] = static_cast<uint8_t>(p.month);
    packed[3] = static_cast<uint8_t>(p.day);
    packed[4] = static_cast<uint8_t>(p.hour + 1);
    packed[5] = static_cast<uint8_t>(p.minute + 1);
    packed[6] = static_cast<uint8_t>(p.second + 1);
}

int cTime::Year() const { return parts().year; }
int cTime::Month() const { return parts().month; }
int cTime::Day() const { return parts().day; }
int cTime::Hour() const { return parts().hour; }
int cTime::Minute() const { return parts().minute; }
int cTime::Second() const { return parts().second; }
int cTime::DayOfWeek() const { return parts().dayOfWeek; }

std::string cTime::YearText() const
{
    char text[16];
    std::snprintf(text, sizeof text, "%4.4d", Year());
    return text;
}
std::string cTime::MonthText() const { return twoDigits(Month()); }
std::string cTime::DayText() const { return twoDigits(Day()); }
std::string cTime::HourText() const { return twoDigits(Hour()); }
std::string cTime::MinuteText() const { return twoDigits(Minute()); }
std::string cTime::SecondText() const { return twoDigits(Second()); }

// Month first, for example "03/15/2024"; DateTimeText then gives "03/15/2024 - 10:30:00".
std::string cTime::DateText() const { return MonthText() + "/" + DayText() + "/" + YearText(); }
std::string cTime::TimeText() const { return HourText() + ":" + MinuteText() + ":" + SecondText(); }
std::string cTime::DateTimeText() const { return DateText() + " - " + TimeText(); }

int cTime::SetYear(int year)
{
    Parts p = parts();
    p.year = year;
    return setFrom(p);
}

// Example: SetMonth(2) on 31 March asks for 31 February. mktime carries it into March, setFrom
// refuses it, and the call returns 0 with the time unchanged.
int cTime::SetMonth(int month)
{
    Parts p = parts();
    p.month = month;
    return setFrom(p);
}

int cTime::SetDay(int day)
{
    Parts p = parts();
    p.day = day;
    return setFrom(p);
}

int cTime::SetHour(int hour)
{
    Parts p = parts();
    p.hour = hour;
    return setFrom(p);
}

int cTime::SetMinute(int minute)
{
    Parts p = parts();
    p.minute = minute;
    return setFrom(p);
}

int cTime::SetSecond(int second)
{
    Parts p = parts();
    p.second = second;
    return setFrom(p);
}

// Years may be negative. Adding 1 to 29 February 2024 asks for 29 February 2025, which carries
// into March and is refused.
int cTime::AddYears(int years)
{
    Parts p = parts();
    p.year += years;
    return setFrom(p);
}
