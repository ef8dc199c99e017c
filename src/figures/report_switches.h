// Which sections the report shows; the command line sets them.
#pragma once

namespace vantomir {

struct ReportSwitches {
  bool echo = false;
  bool inbound = false;
  bool outbound = false;
  bool errors = false;
  bool areafix = false;
  bool remap = false;
  bool forward = false;
  bool daily = true;
  bool totals = true;
};

}  // namespace vantomir
