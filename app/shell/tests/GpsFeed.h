// What the receiver's records carry, for tests that include project headers (the GPS classes
// name the signal codes as the project records do, so they are read in a file of their own).
#pragma once

#include <cstdint>

// What a record posted by the receiver (the data of hint 12) brings.
struct PostedRecordKind
{
    bool position = false;    // a new position
    bool satellites = false;  // a completed satellite cycle
    bool proprietary = false; // a proprietary sentence
};
PostedRecordKind KindOfPostedRecord(std::intptr_t data);
