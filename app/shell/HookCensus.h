// Every hook that the program must set, listed once. The subsystems reach the program through
// process-wide hook structures of std::function members; an empty member would let a subsystem
// quietly do nothing, so the census test starts the program and checks that each one listed here
// is set, and checks the hook structures' headers so that a new member cannot go unlisted.
#pragma once

#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

// The census of the program's hooks, read by the hook census test, not by the program.
struct CHookCensusEntry
{
    std::string owner; // the hook structure, e.g. "CMapApp"
    std::string name;  // the member
    std::function<bool()> isSet;
    std::function<void()> clear;
    // The type of what the member holds now (null while it is empty): a hook that holds another
    // type than the one the program installed was replaced.
    std::function<const std::type_info*()> target;
    // For a hook whose caller runs the library's own real operation while it is empty: that
    // operation (the hook is a seam for tests, and the program may leave it empty).
    std::string ownOperation;
    // Why a hook stands for something this platform does not have, and what the program sets
    // instead (it is set all the same).
    std::string platformNote;
};

// The census: one entry per hook, in the order of the structures' headers.
const std::vector<CHookCensusEntry>& ProgramHookCensus();
// The hook structures the census covers: owner and header (relative to app/). Read by the hook
// census test, not by the program.
struct CHookCensusSource
{
    std::string owner;
    std::string header;
};
const std::vector<CHookCensusSource>& ProgramHookCensusSources();
