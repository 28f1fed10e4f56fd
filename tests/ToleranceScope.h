// Sets the process-wide geometry tolerance for one test and restores it afterwards.
#pragma once

#include "Libraries/DiZor/Geomet.h"

class ToleranceScope {
public:
  explicit ToleranceScope(double tol) : FSaved(GeometTolerance) { GeometTolerance = tol; }
  ~ToleranceScope() { GeometTolerance = FSaved; }
  ToleranceScope(const ToleranceScope&) = delete;
  ToleranceScope& operator=(const ToleranceScope&) = delete;

private:
  double FSaved;
};
