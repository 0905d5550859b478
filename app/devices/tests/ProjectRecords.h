// Feature and point records as the logging hints carry them (heap; free with the matching call).
#pragma once

#include "core/WinTypes.h"

LPARAM MakePointRecord(int featureId, int pointId);
void FreePointRecord(LPARAM point);
LPARAM MakeFeatureRecord(int featureId);
void FreeFeatureRecord(LPARAM feature);
// A feature holding one point with the time (free with FreeFeatureRecord).
LPARAM MakeFeatureWithPoint(int featureId, int pointId, int pointTime);
void SetPointTime(LPARAM point, int time);
