#include "control/help_pages.h"

#include <string>

namespace vantomir {

void ShowHelpPages(Console& screen) {
  static const char* const kPage1[] = {
      " ",
      nullptr,  // title line
      " ",
      "        The Vantomir can be configured from command line switches :",
      " ",
      "        NODAILY and NOTOTALS eliminate report generation for the current",
      "          and cumulative reporting in KELDO.RPT, respectively.  However,",
      "          full statistical information is kept on all fields regardless of",
      "          whether or not these are actually being reported upon.  This",
      "          allows later reporting of previously recorded data.",
      " ",
      "        The following may be used to modify the content of the reports.",
      "        They will effect both current and cumulative reports:",
      " ",
      "          ALL        Reports generated on all of the following (default):",
      "          ECHO       Reports on echo traffic in and out",
      "          INBOUND    Reports on inbound traffic in packets and archives",
      "          OUTBOUND   Reports on outbound traffic in packets",
      "          ERRORS     Reports all logged errors",
      "          AREAFIX    Reports all AREAFIX activity",
      "          REMAP      Reports all remapping activity",
      "          FORWARD    Reports all forwarding activity",
      "                            (- Press any key to continue -)",
  };
  static const char* const kPage2[] = {
      " ",
      "   The files ESTATS.DAT, TINSTATS.DAT and TONSTATS.DAT are",
      "   created by this program as permanent records of the activity",
      "   of your KELDO logs.  If you wish to reinitialize the cumulative",
      "   data, these files can be deleted to do so.  If you do not wish",
      "   to reinitialize the cumulative data, these files must *not* be",
      "   deleted.  The report that results from running this program is",
      "   saved as KELDO.RPT.  This is an ASCII file and may be viewed with",
      "   your choice of file editors/viewers, or printed on any printer that",
      "   supports the IBM extended graphic character set.",
      " ",
      "   Vantomir is maintained by a small team of FidoNet sysops.  Questions,",
      "   bug reports and ideas are welcome in the project's issue tracker.",
  };
  for (const char* line : kPage1) {
    if (line != nullptr) {
      screen.Line(line);
    } else {
      screen.Line(std::string("     Vantomir (VANTOMIR) v. 0.9c --- ") + kMakerCredit);
    }
  }
  screen.WaitKey();
  screen.Clear();
  for (const char* line : kPage2) screen.Line(line);
}

}  // namespace vantomir
