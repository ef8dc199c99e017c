#include "control/publish_step.h"

#include <cmath>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "base/failure.h"
#include "control/command_texts.h"
#include "control/exit_codes.h"
#include "control/failure_exits.h"
#include "control/output_target.h"
#include "control/read_only_job.h"
#include "fido/post.h"
#include "fido/post_ledger.h"
#include "fido/post_settings.h"
#include "figures/history_figures.h"
#include "history/calendar.h"
#include "history/day_series.h"
#include "history/history_header.h"
#include "history/record_files.h"
#include "platform/clock.h"
#include "platform/replacement.h"
#include "report/summary.h"

namespace vantomir {

namespace {

// The header's date of the first reporting day, when it is one.
std::optional<CalendarDate> HeaderDate(const FirstReportingDay& first) {
  if (!IsCalendarDate(first.year, first.month, first.day)) return std::nullopt;
  return CalendarDate{static_cast<int>(first.year), first.month, first.day};
}

// The checks that need no lock: each refusal is the one line returned. The
// title is taken in the code page of the summary, the post's when it posts.
std::string Refusal(FileSystem& fs, Options& options, std::optional<PostSettings>* post) {
  if (!options.htmlFile.empty()) {
    return "--html is a run's page of the log, --summary and --post read the history alone: give them in two runs";
  }
  if (!options.siteDir.empty()) {
    return "--site is a run's site of the log, --summary and --post read the history alone: give them in two runs";
  }
  const std::string& file = options.summaryFile;
  if (!file.empty()) {
    const std::string why = RefuseOutputTarget(fs, file);
    if (!why.empty()) return "--summary=" + file + ": " + why;
  }
  auto title = [&](CodePage page) {
    const std::string refusal = TitleInCodePage(page, &options);
    return refusal.empty() ? refusal : refusal.substr(std::string_view("vantomir: ").size());
  };
  if (!options.post.post) return title(options.codePage);
  PostRequest request = options.post;
  // --charset is shared with the screen; given, it wins over the file's.
  if (options.codePageGiven) {
    request.settings.emplace_back("charset", CodePageName(options.codePage));
  }
  if (options.zone) request.settings.emplace_back("zone", std::to_string(*options.zone));
  if (!file.empty()) {
    const std::string config = request.configFile.empty() ? kDefaultPostConfig : request.configFile;
    if (SamePath(fs.Examine(file).resolved, fs.Examine(config).resolved)) {
      return "--summary=" + file + ": it would replace " + config + ", the settings of the post";
    }
  }
  PostSettingsResult loaded = LoadPostSettings(fs, request);
  if (!loaded.problems.empty()) return loaded.problems.front();
  post->emplace(std::move(loaded.settings));
  return title((*post)->charset);
}

int Publish(FileSystem& fs, Console& screen, Options options) {
  auto refuse = [&](const std::string& line) {
    screen.Alert("vantomir: " + line);
    return kExitUsage;
  };
  std::optional<PostSettings> post;
  if (const std::string refusal = Refusal(fs, options, &post); !refusal.empty()) return refuse(refusal);
  std::string refusal;
  const std::optional<int> zone = NodeZone(fs, options, post ? &*post : nullptr, &refusal);
  if (!refusal.empty()) return refuse(refusal);

  SummaryRequest request;
  if (options.title) request.title = *options.title;
  request.top = options.top.value_or(kSummaryTop);
  FiguresAsked asked;
  asked.period = AskedPeriod(options);
  asked.quietKept = request.top;
  asked.busiest = request.top;
  asked.before = true;
  asked.zone = zone;
  // The figures keep no more of a table than the summary shows.
  int status = kExitNormal;
  std::optional<HistoryView> view = StartReadOnlyJob(fs, screen, asked, true, &status);
  if (!view) return status;
  const SeriesOutline& series = *view->history.Outline();
  std::string about;  // the period, for the screen
  if (asked.period.Any()) {
    if (!view->choice.error.empty()) {
      screen.Alert(view->choice.error);
      return kExitUsage;
    }
    std::string dates;
    if (options.days) {
      request.span = SummaryRequest::Span::kLastDays;
      request.days = *options.days;
    } else {
      const auto [year, month] = *options.month;
      request.span = SummaryRequest::Span::kMonth;
      request.month = *options.month;
      dates = FormatDate(CalendarDate{year, month, 1}) + " to " +
              FormatDate(CalendarDate{year, month, DaysInMonth(year, month)});
    }
    request.seriesLast = series.span->last;
    about = !options.days        ? dates
            : *options.days == 1 ? "the last day"
                                 : "the last " + std::to_string(*options.days) + " days";
  } else {
    // The day of the last merge is "today", as the report's "TO DATE" part
    // and the export have it.
    request.firstReportingDate = HeaderDate(view->first);
    about = "the whole history";
  }
  for (const std::string& line : SeriesDamageLines(series.damage)) screen.Alert(line);
  view->history.walk->Close();
  const PeriodFigures& figures = view->figures;

  const std::string summary = Summary(figures, request, view->comparison ? &*view->comparison : nullptr);
  std::optional<PostLedger> ledger;
  if (post) {
    ledger = ReadPostLedger(fs);
    // The same text names the same period: posted to the area before, it is
    // not posted again unless asked, before any file is written.
    if (const PostEntry* earlier = LastPostOf(*ledger, post->area, HashOf(summary));
        earlier != nullptr && !options.post.again) {
      const LocalTime at = LocalTimeOf(WallTime{earlier->postedAt, ReadWallClock().utcOffsetMinutes});
      // The tag as the terminal shows it.
      const std::string area = options.textsUtf8 ? ToUtf8(post->area, post->charset) : post->area;
      screen.Alert("vantomir: this summary was posted to " + area + " on " +
                   FormatDate(CalendarDate{at.year, at.month, at.day}) + "; --post-again posts it once more");
      return kExitUsage;
    }
  }
  if (!options.summaryFile.empty()) {
    // Flushed, unlike the page: a tosser's post command may take the file
    // right after the run, and a summary a power cut left empty or cut short
    // would go out to the whole echo area. It is small, and written once a
    // period.
    Replacement out(fs, options.summaryFile, summary);
    out.Sync();
    out.Commit();
    if (options.summaryFile.find('/') == std::string::npos) fs.SyncDirectory();
    screen.Line("Summary of " + about + " written to " + options.summaryFile);
  }
  if (post) {
    const std::size_t parts = SplitSummary(summary, post->partSize).size();
    if (const std::string damage = PostLedgerDamageLine(*ledger); !damage.empty()) screen.Alert(damage);
    // The period as the serials take it: its kind and its days.
    const std::string period = (options.days    ? "days "
                                : options.month ? "month "
                                                : "whole ") +
                               std::to_string(static_cast<long long>(figures.period.first)) + " " +
                               std::to_string(static_cast<long long>(figures.period.last));
    // A new ledger is shared as the history is.
    const std::string packet = PostSummary(fs, *post, PostedSummary{summary, period}, ReadWallClock(), &*ledger,
                                           kLayouts[Table::kEcho]->historyName);
    // The tag is in the post's code page.
    screen.SetCodePage(post->charset);
    screen.Write("Summary of " + about + " posted to ");
    screen.WriteLogText(post->area);
    screen.Line(" in " + packet + " (" + std::to_string(parts) + (parts == 1 ? " message)" : " messages)"));
  }
  return kExitNormal;
}

}  // namespace

int PublishSummary(FileSystem& fs, Console& screen, const Options& options) {
  try {
    return Publish(fs, screen, options);
  } catch (const Failure& failure) {
    return QuietFailureExit(screen, failure);
  } catch (const std::bad_alloc&) {
    return QuietFailureExit(screen, Failure{kOutOfMemory});
  }
}

}  // namespace vantomir
