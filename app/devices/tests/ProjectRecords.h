// Feature and point records as the logging hints carry them (heap; free with the matching call).
// A point is one the document announces as just logged at the receiver's own position unless
// atReceiver is false (a laser, stylus or script point, or a point of an edit).
#pragma once

#include "core/WinTypes.h"

LPARAM MakePointRecord(int featureId, int pointId, bool atReceiver = true);
void FreePointRecord(LPARAM point);
LPARAM MakeFeatureRecord(int featureId);
void FreeFeatureRecord(LPARAM feature);
// A feature holding one point with the time (free with FreeFeatureRecord).
LPARAM MakeFeatureWithPoint(int featureId, int pointId, int pointTime, bool atReceiver = true);
void SetPointTime(LPARAM point, int time);
