// A calendar time of 32 bits (seconds since 1970-01-01 UTC), read and set through the
// machine's local time; used for the logging facility's date and time prefixes and for
// the packed 7-byte dates of server records.
#pragma once

#include <cstdint>
#include <string>

class cTime {
public:
    cTime() = default;
    explicit cTime(int32_t value) : m_time(value) {}

    void SetZero() { m_time = 0; }
    void Set(int32_t value) { m_time = value; }
    // Now, from the replaceable clock.
    void SetNow();
    // Today at 00:00 local time (daylight-saving time respected). 0 when it cannot be
    // represented, else 1.
    int SetToday();
    // Local year, month (1-12), day, hour, minute, second. 0 when the time cannot be
    // represented (before 1970, after 2038, or out of range), else 1; unchanged on 0.
    int SetParts(int year, int month, int day, int hour, int minute, int second);
    // From the packed date: century + 100, year of the century + 100, month, day,
    // hour + 1, minute + 1, second + 1. 0 when it is no valid time.
    int SetPacked(const uint8_t packed[7]);
    void GetPacked(uint8_t packed[7]) const;

    int32_t Value() const { return m_time; }

    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const;
    int Minute() const;
    int Second() const;
    // 1 (Sunday) to 7 (Saturday).
    int DayOfWeek() const;

    std::string YearText() const;    // "%4.4d"
    std::string MonthText() const;   // "%2.2d", as the others
    std::string DayText() const;
    std::string HourText() const;
    std::string MinuteText() const;
    std::string SecondText() const;
    std::string DateText() const;      // month "/" day "/" year
    std::string TimeText() const;      // hour ":" minute ":" second
    std::string DateTimeText() const;  // date " - " time

    // Change one part, keeping the others; 0 when the result cannot be represented
    // (the time is then unchanged), else 1.
    int SetYear(int year);
    int SetMonth(int month);
    int SetDay(int day);
    int SetHour(int hour);
    int SetMinute(int minute);
    int SetSecond(int second);
    int AddYears(int years);

    bool operator==(const cTime& other) const { return m_time == other.m_time; }
    bool operator!=(const cTime& other) const { return m_time != other.m_time; }
    bool operator<(const cTime& other) const { return m_time < other.m_time; }
    bool operator>(const cTime& other) const { return m_time > other.m_time; }
    bool operator<=(const cTime& other) const { return m_time <= other.m_time; }
    bool operator>=(const cTime& other) const { return m_time >= other.m_time; }
    bool operator==(int32_t raw) const { return m_time == raw; }

private:
    struct Parts {
        int year, month, day, hour, minute, second, dayOfWeek;
    };
    Parts parts() const;
    int setFrom(const Parts& wanted);

    int32_t m_time = 0;
};
