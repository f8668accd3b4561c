#pragma once

#include "Variant.h"

#include <functional>

namespace fw {

// A moment in local time; a new Date holds the current one (or, while a
// test clock is set, the moment that clock gives).
class Date : public Object {
public:
    static const ClassTable& ClassTable_();
    Date();

    int32_t Year() const { return year_; }
    int32_t Month() const { return month_; }
    int32_t Day() const { return day_; }
    int32_t Hour() const { return hour_; }
    int32_t Minute() const { return minute_; }
    int32_t Second() const { return second_; }

private:
    int32_t year_ = 0, month_ = 0, day_ = 0, hour_ = 0, minute_ = 0, second_ = 0;
};

// Test seam: while set, a new Date takes its fields from the clock
// (year, month, day, hour, minute, second). An empty function unsets it.
struct LocalTime {
    int32_t year, month, day, hour, minute, second;
};
void SetClockForTesting(std::function<LocalTime()> clock);

} // namespace fw
