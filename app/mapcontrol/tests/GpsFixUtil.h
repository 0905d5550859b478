// Fix records of hint 12 for the tests, made in a unit of their own (the receiver library's and
// the project's headers define the same quality codes).
#pragma once

#include <memory>

// A fix at the latitude and longitude (radians) with course and speed; valid sets the
// position-valid flag. The pointer is what hint 12 carries.
std::shared_ptr<void> MakeGpsFix(double latitude, double longitude, bool valid, double course = 0.0,
                                 double speed = 0.0);

// A valid fix with its quality code, satellites used and DOP values.
std::shared_ptr<void> MakeQualityFix(double latitude, double longitude, int quality, int satellites,
                                     double hdop = 1.0, double pdop = 2.0);
