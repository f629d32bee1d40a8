// kivotra-batch: the window's batch clip from the command line.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "batchoptions.h"
#include "batchrun.h"
#include "filefeed.h"
#include "namereader.h"
#include "platform/filename.h"
#include "platform/pathname.h"
#include "progressbar.h"
#include "resultlines.h"
#include "stopsignals.h"
#include "talpavcl/clipstep/clipreason.h"
#include "talpavcl/clipstep/clipstep.h"

#ifdef _WIN32
#include <windows.h>

#include "commandline.h"
#endif

namespace {

// One literal pieced together by the preprocessor. The sentence on control characters runs on
// across both conditional parts, so a change near them has to read well with and without the
// Windows text.
const char kUsage[] =
    "Usage: kivotra-batch [-r [NAME=]LEFT,TOP,RIGHT,BOTTOM]... [--anchor POS]\n"
    "                     [--margins L,T,R,B] [--outside fill|clip|skip]\n"
    "                     [-o DIR] [-j N] [-m SIZE] [--mkdir] [-0]\n"
    "                     [-R] [--skip-existing] [--keep-dates] [--format bmp|png]\n"
    "                     [--name PATTERN] [--shard K/N] [--json]\n"
    "                     [--plugins DIR | --no-plugins] [--gv PROGRAM | --no-gv] FILE...\n"
    "Cuts one rectangle out of every FILE and writes it as a bitmap file at the\n"
    "bit depth and with the colours of the source, named after the source with\n"
    "the extension \".bmp\".\n"
    "\n"
    "  -r LEFT,TOP,RIGHT,BOTTOM  the rectangle, right and bottom included\n"
    "                            (default 0,0,639,479: 640 by 480 pixels)\n"
    "  -r NAME=LEFT,TOP,RIGHT,BOTTOM\n"
    "                            a named rectangle. -r given again cuts one more\n"
    "                            out of every FILE; with several rectangles or a\n"
    "                            named one each is written as BASE-NAME.bmp, an\n"
    "                            unnamed one as BASE-1.bmp, BASE-2.bmp ... by its\n"
    "                            place in the order given\n"
    "  --anchor POS              where LEFT and TOP are measured from: top-left\n"
    "                            (default), top, top-right, left, center (or\n"
    "                            centre), right, bottom-left, bottom, bottom-right.\n"
    "                            On the right or bottom LEFT or TOP is the distance\n"
    "                            between the rectangle's edge and the picture's; in\n"
    "                            the middle the rectangle is centred (rounded down)\n"
    "                            and moved right or down by LEFT or TOP\n"
    "  --margins L,T,R,B         instead of -r and --anchor: each picture less L\n"
    "                            pixels on the left, T on the top, R on the right\n"
    "                            and B at the bottom; a picture they leave nothing\n"
    "                            of is NG\n"
    "  --outside RULE            for a rectangle that reaches past the picture:\n"
    "                            fill (default) cuts it whole, black beyond the\n"
    "                            picture; clip cuts only the part inside; skip\n"
    "                            makes the file NG and writes nothing\n"
    "  -o DIR                    write into DIR (default: beside each source)\n"
    "  --mkdir                   create DIR when it does not exist\n"
    "  -j N                      files at a time (default: one per core; at most\n"
    "                            four per core, more only wait on one another)\n"
    "  -m SIZE                   memory all pictures and cut-outs in hand may take\n"
    "                            at once, as 512M or 2G (default: a quarter of the\n"
    "                            physical memory); a file that needs more is NG\n"
    "  -R, --recursive           a FILE that is a folder: every picture in it and\n"
    "                            below, in name order, its tree kept under DIR\n"
    "                            (links are not followed out of it; files no\n"
    "                            reader takes are left out, unreported)\n"
    "  --skip-existing           an output already there is kept as it is (a write\n"
    "                            is atomic, so it is whole) and the file reported\n"
    "                            \"OK\", a tab, the file, a tab and \"kept\": a run\n"
    "                            stopped or killed, started again, resumes\n"
    "  --keep-dates              each cut-out gets its source's modification time\n"
    "  --format bmp|png          bitmap files (the default) or PNG files with the\n"
    "                            same pixels and depth: palette pictures indexed\n"
    "                            with their colours, grey as grey, others as RGB\n"
    "  --name PATTERN            the outputs' base name (default {name}): {name}\n"
    "                            the source's name without its extension, {rect}\n"
    "                            the rectangle's name or number (1 for a single\n"
    "                            one), {n} the file's\n"
    "                            number in the list, zero-padded to the list's\n"
    "                            width (names from standard input are then all\n"
    "                            read before the first file is begun)\n"
    "  --shard K/N               of the files, in list order (folders walked), only\n"
    "                            the K-th, the K+N-th and so on: N runs given one\n"
    "                            list share it, each with its own K (1 to N)\n"
    "  --json                    one JSON object a line instead: \"file\", \"result\"\n"
    "                            (OK or NG), \"output\", \"reason\" for NG, \"width\",\n"
    "                            \"height\" and \"depth\" for a cut-out written,\n"
    "                            \"kept\"; a byte that is no UTF-8 is \\udcXX\n"
    "  --plugins DIR             on Windows: also the Susie plug-ins in DIR (those of\n"
    "                            the system folder the registry names and of the\n"
    "                            program's own folder are always loaded)\n"
    "  --no-plugins              on Windows: no Susie plug-ins\n"
    "  --gv PROGRAM              on Windows: GV is PROGRAM (default: where the\n"
    "                            registry says it is)\n"
    "  --no-gv                   on Windows: no GV\n"
    "  -                         as a FILE: the names on standard input, one a\n"
    "                            line, each begun as soon as it arrives; a name\n"
    "                            longer than the system takes is NG \"name too long\"\n"
    "  -0, --null                names on standard input end in NUL, not newline\n"
    "                            (as find -print0 and xargs -0 give them)\n"
    "  --                        all that follows is a FILE\n"
    "  --help, --version\n"
    "\n"
    "Prints one line per file, in the order given: \"OK\", a tab and the file,\n"
    "or \"NG\", a tab, the file, a tab and the reason; with several rectangles or\n"
    "a named one, a line per cut-out, the rectangle's name or number after the\n"
    "file and a tab. In a file name a tab is\n"
    "written \\t, a newline \\n, a carriage return \\r, each byte of another\n"
    "control character (C0, DEL, C1) and each byte that is no part of a UTF-8\n"
    "character \\xHH (two hexadecimal digits)"
#ifndef _WIN32
    " and a backslash \\\\"
#endif
    ",\nso that every file is one line.\n"
#ifdef _WIN32
    "Every name is written whole: a console shows it as it is, and a file or a\n"
    "pipe gets the lines in UTF-8. Names on standard input are read as UTF-8,\n"
    "or in the system's ANSI code page when a line is not valid UTF-8.\n"
#endif
    "GIF files (known by their content) are read by the program itself; every\n"
    "other file is offered first to the plug-ins, then to GV, then read as a\n"
    "bitmap file. Plug-ins run in helper processes (kivotra-spihost.exe): one that\n"
    "faults or hangs costs only its file. With GV on, plug-ins and GV take one\n"
    "file at a time, in the order given; without it every worker has its own.\n"
    "Ctrl+C, SIGTERM, SIGHUP and a closed standard output stop the run: the files\n"
    "in hand are finished, no other is begun, the rest are reported \"stopped\".\n"
    "A second signal ends the program at once.\n"
    "Exit status: 0 all OK, 1 some NG or standard output could not be written,\n"
    "2 bad usage, 128 + the signal when stopped (130 for Ctrl+C, 141 for a\n"
    "closed standard output).\n";

// A stopped run returns none of these; main then adds the signal's number to 128.
constexpr int kExitAllOk = 0, kExitSomeNg = 1, kExitUsage = 2;
constexpr unsigned kJobsPerCore = 4;

// Writes to standard error, so that standard output carries nothing but result lines, and hands
// back the usage status for main to return directly.
int Fail(const std::string& message) {
  WriteText(stderr, "kivotra-batch: " + message + "\n");
  return kExitUsage;
}

// The names as given, "-" standing for those on standard input, read as
// they come.
void FeedFiles(const BatchOptions& options, BatchRun& run) {
  const std::vector<std::string>& given = options.Files;
  // When PatternNumbers holds for the pattern, the feed keeps its files back until Close, and
  // nothing is clipped while names still arrive.
  FileFeed feed(run, options.Recursive, options.ShardIndex, options.ShardCount,
                PatternNumbers(options.Run.Style.Pattern));
  // Only the first "-" divides the list. Without one, `dash` is the end, the loop below feeds
  // every name and the block after it is skipped.
  const auto dash = std::find(given.begin(), given.end(), "-");
  for (auto it = given.begin(); it != dash; ++it) feed.Name(*it);
  if (dash != given.end()) {
    // Further "-" entries are dropped: the loop below reads standard input to its end, so a second
    // one would have nothing left to stand for.
    std::vector<std::string> later;
    std::copy_if(dash + 1, given.end(), std::back_inserter(later),
                 [](const std::string& n) { return n != "-"; });
    // A stopped run reports them by name: only when each is one file of the run.
    const bool asGiven = !options.Recursive && options.ShardCount == 1;
    // Told before the first read, which can block for as long as the input stays open; a run
    // stopped in the meantime then already knows these names. With -R a name may become many
    // files, and with shards it may belong to another run, so there the names are not announced.
    if (asGiven) run.Expect(later);
    NameReader names(stdin, options.NullSeparated ? '\0' : '\n', LongestFileName());
    bool tooLong = false;
    for (std::string name; names.Next(name, tooLong);) {
#ifdef _WIN32
      // Converted before either branch, as the run keeps its names in UTF-8 while a line of input
      // may be in the ANSI code page.
      name = FileNameFromInput(name);
#endif
      // A name that is too long arrives as its start only. That start could happen to name a real
      // folder or file, so it must not go through Name, which would look it up and walk or clip
      // it.
      if (tooLong)
        feed.TooLong(name);
      else
        feed.Name(name);
    }
    if (asGiven) {
      run.AddExpected();
    } else {
      // These go through the feed and not straight to the run, so that folders are walked and the
      // shard count goes on from the names read before.
      for (const std::string& name : later) feed.Name(name);
    }
  }
  // Run goes on until the list is closed or the run is stopped, so every path through this
  // function has to end here; without the call the workers would wait for more names.
  feed.Close();
}

// Makes the output folder ready, creating it if allowed, and words each way this can fail for Fail
// to print.
bool PrepareFolder(const BatchOptions& options, std::string& error) {
  // The lambda answers whether a folder that is not there may be created. Here --mkdir decides,
  // without a question to the user; a refusal comes back as Declined.
  switch (PrepareOutputFolder(options.Run.Folder, [&] { return options.MakeFolder; })) {
    case FolderReadiness::Ready: return true;
    case FolderReadiness::NotAFolder:
      error = "output folder '" + options.Run.Folder.Folder() + "' is a file";
      return false;
    case FolderReadiness::Declined:
      error =
          "output folder '" + options.Run.Folder.Folder() + "' does not exist (--mkdir creates it)";
      return false;
    case FolderReadiness::CannotCreate:
      error = "cannot create output folder '" + options.Run.Folder.Folder() + "'";
      return false;
    case FolderReadiness::TooLong:
      error = "output folder '" + options.Run.Folder.Folder() + "': name too long";
      return false;
  }
  // For a value that none of the cases names: the folder then counts as not ready.
  return false;
}

// A folder or program named on the command line must be there: a script
// would not notice that its files went to another reader.
bool CheckOutsideReaders(const BatchOptions& options, std::string& error) {
  // Checked only for a reader that is switched on and named. An empty string stands for the
  // default place, and a folder given along with plug-ins turned off is never used.
  if (options.Run.Plugins && !options.Run.PluginFolder.empty() &&
      !IsFolder(options.Run.PluginFolder)) {
    error = "plug-in folder '" + options.Run.PluginFolder + "' is not a folder";
    return false;
  }
  if (options.Run.GV && !options.Run.GVProgram.empty() && !IsFile(options.Run.GVProgram)) {
    error = "GV program '" + options.Run.GVProgram + "' does not exist";
    return false;
  }
  return true;
}

}  // namespace

// Everything that can end in a usage error comes first, before signals are handled or a thread is
// started. After that the names are fed, Run clips and reports on this thread, and the exit status
// is worked out from what the callbacks gathered.
int main(int argc, char** argv) {
#ifdef _WIN32
  // Names are UTF-8 inside; the wide command line has every name in full.
  std::vector<std::string> arguments = CommandLineArguments();
  // These point into the strings of `arguments`, which therefore must stay unchanged for as long
  // as argv is read. The null at the end keeps the form of a real argv, where argv[argc] is null.
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(&argument[0]);
  pointers.push_back(nullptr);
  // argc itself is not replaced, so the wide list is taken only when its size agrees; with a
  // shorter one the parser would read past its end.
  if (int(arguments.size()) == argc) argv = pointers.data();
#endif
  BatchOptions options;
  std::string error;
  if (!ParseBatchOptions(argc, argv, options, error))
    return Fail(error + "\nTry 'kivotra-batch --help' for more.");
  // Answered before the output folder is prepared, so asking for help creates nothing even with
  // --mkdir given.
  if (options.Help) {
    std::cout << kUsage;
    return kExitAllOk;
  }
  if (options.Version) {
    std::cout << "kivotra-batch " KIVOTRA_VERSION "\n";
    return kExitAllOk;
  }

#ifdef _WIN32
  // Done after parsing, so that only FILE names are expanded and never an option's value. A "-"
  // holds no wildcard and passes through unchanged.
  options.Files = ExpandWildcards(options.Files);
#endif
  if (!PrepareFolder(options, error)) return Fail(error);
  if (!CheckOutsideReaders(options, error)) return Fail(error);

  BatchSettings settings = options.Run;
  // hardware_concurrency may return 0 when the number is not known; at least 1 keeps the worker
  // count below from becoming 0.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  // More workers than this only wait on one another.
  settings.Jobs = options.Run.Jobs ? std::min(options.Run.Jobs, kJobsPerCore * cores) : cores;
  if (!settings.MemoryLimit) settings.MemoryLimit = TMemoryBudget::DefaultLimit();

  // Installed before the workers and the input thread exist, so a stop signal that comes during
  // the run sets the flag BatchRun watches. BatchRun keeps only a reference to that flag.
  stopsignals::Install();
  // Shared with the reader of standard input, which may still wait for a
  // line when a stopped run is over.
  const auto run = std::make_shared<BatchRun>(settings, stopsignals::Requested());
  // With all names known, the list is filled and closed on this thread before Run starts. That
  // cannot block, because Add waits for the workers only while the run goes.
  if (std::find(options.Files.begin(), options.Files.end(), "-") == options.Files.end()) {
    FeedFiles(options, *run);
  } else {
    // Names may arrive slowly, so they are read beside the run. The thread is detached because a
    // read that waits for input cannot be joined in time, and it holds its own copy of `options`
    // and a share of `run` because main may return first.
    std::thread([run, options] { FeedFiles(options, *run); }).detach();
  }

  // Run calls both callbacks on this thread, so the bar, the lines and `allOk` need no lock.
  ProgressBar bar;
  ResultLines lines;
  bool allOk = true;
  run->Run(
      [&](std::size_t, const BatchFileResult& result) {
        // What no reader takes in a folder walked is no picture to cut.
        const ClipResult& first = result.Cuts.front().Result;
        // Returning here comes before `allOk` is touched, so such a file leaves the exit status
        // alone. A walked file that failed for another reason, and any file named directly, is
        // still reported as NG. front() needs at least one cut in every result, failed files
        // included.
        if (result.Walked && first == ClipOutcome::LoadFailed && IsNoReader(first.Reason)) return;
        bar.Clear();
        std::string text;
        // The lines of all cuts are gathered first, so that a file's lines go out in a single
        // Print.
        for (const ClipCut& cut : result.Cuts) {
          allOk = allOk && cut.Result == ClipOutcome::OK;
          text += options.Json ? JsonLine(result, cut) : TabLine(result, cut);
        }
        if (lines.Print(text) || lines.Error() == 0) return;
        // Reported once; the files in hand are finished all the same.
        std::cerr << "kivotra-batch: standard output: " << std::strerror(lines.Error()) << "\n";
        // With the pipe's reader gone nobody sees further results, so this counts as a stop and
        // leads to status 141. After another error, such as a full disk, the run goes on and ends
        // with 1.
        if (lines.Error() == EPIPE) stopsignals::Request(stopsignals::kBrokenPipe);
      },
      [&](std::size_t finished, std::size_t known) { bar.Show(finished, known); });
  bar.Clear();
  // A stop outweighs the results: after SIGTERM, number 15, the status is 143 whether or not the
  // finished files were OK.
  if (stopsignals::First()) return 128 + stopsignals::First();
  // Lost result lines count as a failure too, even when every cut-out was written.
  return allOk && !lines.Error() ? kExitAllOk : kExitSomeNg;
}
