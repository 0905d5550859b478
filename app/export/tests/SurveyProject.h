// The logged project of the export tests: points, lines and an area with heights, attributes of
// every kind (non-ASCII text, commas and quotes, long names), two features of one name and
// different kinds, and two names that collide once cut and cleaned.
#pragma once

#include "ExportTestUtil.h"

namespace exptest
{
// Latitude, longitude (degrees), height (metres).
inline const std::array<double, 3> kTree1 = {45.5, 15.2, 120.5};
inline const std::array<double, 3> kTree2 = {45.501, 15.201, 121.25};
inline const std::array<double, 3> kRoad[3] = {
    {45.49, 15.19, 100.0}, {45.492, 15.195, 101.5}, {45.495, 15.199, 103.0}};
// Counter-clockwise seen from above (east, north, west, back south).
inline const std::array<double, 3> kStand[4] = {
    {45.48, 15.18, 90.0}, {45.48, 15.185, 91.0}, {45.485, 15.185, 92.0}, {45.485, 15.18, 93.0}};

struct CSurvey
{
    CSurvey() : project(L"survey")
    {
        auto treeValues = [](const wchar_t* species, const wchar_t* first)
        {
            return std::vector<CUdfAttributeRecord*>{TextValue(L"Species", species),
                                                     NumberValue(L"Height", 12.35, 2),
                                                     MenuValue(L"Condition", L"Good", L"Fair"),
                                                     DateValue(L"Visited", 0.0),
                                                     TextValue(L"Note", L"B\u00e4ume am Weg"),
                                                     TextValue(L"LongAttributeOne", first),
                                                     TextValue(L"LongAttributeTwo", L"second")};
        };
        tree1 = project.Log(L"Tree", 1, {kTree1}, treeValues(L"Oak, \"old\"", L"first"), false, {L"T1"});
        road = project.Log(L"Road", 2, {kRoad[0], kRoad[1], kRoad[2]}, {TextValue(L"Surface", L"gravel")},
                           false, {L"R1", L"R2", L"R3"});
        tree2 = project.Log(L"Tree", 1, {kTree2}, treeValues(L"Birch", L"one"), false, {L"T2"});
        roadPoint = project.Log(L"Road", 1, {{45.493, 15.196, 102.0}}, {TextValue(L"Surface", L"paved")},
                                false, {L"RP"});
        stand = project.Log(L"Stand", 3, {kStand[0], kStand[1], kStand[2], kStand[3]},
                            {NumberValue(L"Age", 40, 0)}, false, {L"S1", L"S2", L"S3", L"S4"});
        treeOther = project.Log(L"Tree", 1, {{45.502, 15.202, 122.0}}, {TextValue(L"Species", L"Ash")}, false,
                                {L"T3"});
        bang = project.Log(L"Tree!", 2, {{45.47, 15.17, 80.0}, {45.471, 15.171, 81.0}}, {}, false,
                           {L"B1", L"B2"});
        question = project.Log(L"Tree?", 2, {{45.46, 15.16, 70.0}, {45.461, 15.161, 71.0}}, {}, false,
                               {L"Q1", L"Q2"});
    }
    CTestProject project;
    CUdfFeatureRecord *tree1, *road, *tree2, *roadPoint, *stand, *treeOther, *bang, *question;
};
} // namespace exptest
