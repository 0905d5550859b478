// The table of receiver classes, in the order the engine registers them.
#pragma once

class CGPSReceiver;

struct GpsReceiverFactory
{
    const wchar_t* name;
    CGPSReceiver* (*create)();
};

// Entries in registry order; "Other" is last.
const GpsReceiverFactory* GpsReceiverTable(int& count);
