#include "log/read_log.h"

namespace vantomir {

LogPass::LogPass(FileSystem& fs, FileHandle log, const LogStart& start, int threads)
    : reader_(fs, log, threads, LogReader::kBlock, start) {}

bool LogPass::FindBegin(std::string* line, std::uint64_t* number) { return reader_.FindBegin(line, number); }

void LogPass::TallyRest(LineSink& sink) { reader_.TallyRest(sink); }

}  // namespace vantomir
