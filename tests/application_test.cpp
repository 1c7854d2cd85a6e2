// End-to-end tests of the pendrox program: the real binary, run in a temporary folder with its
// answer piped to standard input, checked byte for byte and by exit status.
#include "application.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "randomwork.h"
#include "test_util.h"

namespace {

const std::string kBanner =
    "\nBenchmarking Program for Orvanta\n"
    "---------------------------------------------------------------------\n"
    "\nThis program should be run when your machine is not being used for anything else. Things "
    "to check : \n"
    "   - There are no unnecessary windows open \n"
    "   - There are no significant OS background processes going on (e.g. back-up) \n"
    "   - There are no remote users on the computer \n"
    "   - There are no CPU sharing processes running (e.g. SETI at home, United Devices, DREAM) "
    "\n\n";
const std::string kQuestion = "Do you want to benchmark your machine now? (y, n) >> ";
const std::string kRefusal = "You did not press 'y' or 'Y'. Exiting...\n";
const std::string kWaitLine = "\nYour machine is now being benchmarked. Please wait...\n";
const std::string kMissingFile =
    "There was an error. Please ensure that the file 'benchmarkinput.ttp' is in the same folder "
    "as the benchmarking program itself\n";
const std::string kLostOutput = "Error - the result could not be written\n";
const std::regex kReport(
    "\nBenchmarking finished.\n\nYou are allowed to run your algorithm for ([0-9]+) seconds on "
    "this machine\nPress enter to continue...");

// A small instance: a full run takes a fraction of a second.
std::string smallInstance() {
  Rows attends;
  for (int student = 0; student < 12; student++) {
    std::vector<int> row(20, 0);
    row[student] = row[(student * 7 + 3) % 20] = 1;
    attends.push_back(row);
  }
  return instanceText({4, 4, 3}, attends, {{1}, {0}, {1}}, Rows(20, std::vector<int>{0}));
}

// A temporary folder for a run of pendrox, holding the small instance as benchmarkinput.ttp or no
// instance.
struct Folder : TempFolder {
  explicit Folder(bool withInstance) {
    if (withInstance) write("benchmarkinput.ttp", smallInstance());
  }
};

// Runs pendrox in folder with input on its standard input and waits for it to end; standard
// output is captured unless outputRedirection sends it elsewhere.
CommandOutcome runPendrox(const Folder& folder, const std::string& input,
                          const std::string& args = "", const std::string& outputRedirection = "") {
  return runCommand(PENDROX_BINARY " " + args + " " + outputRedirection, input, folder.path());
}

TEST(Benchmark, AnArgumentGivesTheBannerThenTheUsageLine) {
  Folder folder(true);
  const CommandOutcome outcome = runPendrox(folder, "y\n", "now");
  EXPECT_EQ(outcome.output, kBanner + "USAGE: pendrox\n");
  EXPECT_EQ(outcome.status, 1);
}

TEST(Benchmark, AnswersOtherThanYAreRefused) {
  struct Case {
    const char* name;
    const char* input;
  };
  const Case cases[] = {{"n", "n\n"},
                        {"no", "no\n"},
                        {"end of input", ""},
                        {"blank lines, then end of input", "\n\n  \n"},
                        {"a word starting with something else", "ok y\n"}};
  for (const Case& c : cases) {
    Folder folder(false);  // the instance is never looked for
    const CommandOutcome outcome = runPendrox(folder, c.input);
    EXPECT_EQ(outcome.output, kBanner + kQuestion + kRefusal) << "case " << c.name;
    EXPECT_EQ(outcome.status, 1) << "case " << c.name;
  }
}

TEST(Benchmark, AYesAnswerRunsTheWorkloadAndReportsAMultipleOf12) {
  struct Case {
    const char* name;
    const char* input;
  };
  const Case cases[] = {
      {"y", "y\n\n"}, {"Y", "Y\n\n"}, {"blank lines first", "\n\n \t\ny\n\n"}, {"yes", "yes\n"}};
  for (const Case& c : cases) {
    Folder folder(true);
    const CommandOutcome outcome = runPendrox(folder, c.input);
    const std::string head = kBanner + kQuestion + kWaitLine;
    ASSERT_EQ(outcome.output.substr(0, head.size()), head) << "case " << c.name;
    std::smatch report;
    const std::string tail = outcome.output.substr(head.size());
    ASSERT_TRUE(std::regex_match(tail, report, kReport)) << "case " << c.name << ": " << tail;
    EXPECT_EQ(std::stoi(report[1]) % 12, 0) << "case " << c.name;
    EXPECT_EQ(outcome.status, 0) << "case " << c.name;
    EXPECT_EQ(outcome.errors, "") << "case " << c.name;
  }
}

// numEvents events that one student attends all of, in three rooms: every timetable needs
// numEvents slots, so all 100 generations run, and every local search makes all of its
// numEvents x 1000 attempts in vain.
std::string cliqueInstance(int numEvents) {
  return instanceText({5, 5, 5}, Rows{std::vector<int>(numEvents, 1)}, Rows(3, {0}),
                      Rows(numEvents, {0}));
}

TEST(Benchmark, ALongRunReportsTheMeasuredSecondsTimes12) {
  // 150 events take about 8 s of processor time here, so at least one whole second on a machine
  // several times as fast.
  Folder folder(false);
  std::ofstream(folder.file("benchmarkinput.ttp")) << cliqueInstance(150);
  const auto started = std::chrono::steady_clock::now();
  const CommandOutcome outcome = runPendrox(folder, "y\n\n");
  const double measured =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const std::string head = kBanner + kQuestion + kWaitLine;
  ASSERT_EQ(outcome.output.substr(0, head.size()), head);
  std::smatch report;
  const std::string tail = outcome.output.substr(head.size());
  ASSERT_TRUE(std::regex_match(tail, report, kReport)) << tail;
  const int reported = std::stoi(report[1]);
  EXPECT_EQ(reported % 12, 0) << reported;
  EXPECT_GE(reported, 12) << "measured " << measured << " s";
  // The whole seconds of the timed interval, which lies within the measured one.
  EXPECT_LE(std::abs(reported / 12 - std::lround(measured)), 1)
      << "reported " << reported << ", measured " << measured << " s";
  EXPECT_EQ(outcome.status, 0);
}

TEST(Benchmark, OutputThatCannotBeWrittenEndsWithStatus1) {
  struct Case {
    const char* name;
    const char* redirection;
  };
  const Case cases[] = {{"standard output to /dev/full", "> /dev/full"},
                        {"standard output closed", ">&-"}};
  for (const Case& c : cases) {
    Folder folder(true);
    const CommandOutcome outcome = runPendrox(folder, "y\n\n", "", c.redirection);
    EXPECT_EQ(outcome.status, 1) << "case " << c.name;
    EXPECT_EQ(outcome.errors, kLostOutput) << "case " << c.name;
  }
}

TEST(Benchmark, AMissingInstanceIsReportedAfterTheWaitLine) {
  Folder folder(false);
  const CommandOutcome outcome = runPendrox(folder, "y\n");
  EXPECT_EQ(outcome.output, kBanner + kQuestion + kWaitLine + kMissingFile);
  EXPECT_EQ(outcome.status, 1);
}

// Starts pendrox with a pipe to its standard input that stays open until closed here.
struct RunningPendrox {
  pid_t pid;
  int input;
};

// A write to a program that has ended then fails here instead of ending the tests.
RunningPendrox startPendrox(const Folder& folder) {
  std::signal(SIGPIPE, SIG_IGN);
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[0], 0);
    close(fds[1]);
    if (chdir(folder.path().c_str()) != 0) _exit(127);
    std::freopen("out", "w", stdout);
    std::signal(SIGPIPE, SIG_DFL);  // as a shell starts it
    execl(PENDROX_BINARY, PENDROX_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[0]);
  return {pid, fds[1]};
}

// Waits up to the given time for the process to end; returns its exit status, or -1 if it runs.
int waitForExit(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

// Waits up to 20 seconds until the report has reached the output file of the run in folder.
bool reportArrives(const Folder& folder) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (readFile(folder.file("out")).find("Press enter") == std::string::npos) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Expects the output of a complete run of the small instance in folder.
void expectCompleteRun(const Folder& folder, const char* name) {
  const std::string output = readFile(folder.file("out"));
  const std::string head = kBanner + kQuestion + kWaitLine;
  ASSERT_EQ(output.substr(0, head.size()), head) << "case " << name;
  EXPECT_TRUE(std::regex_match(output.substr(head.size()), kReport))
      << "case " << name << ": " << output.substr(head.size());
}

TEST(Benchmark, TheReportStaysUntilEnterWhateverFollowsTheAnswer) {
  // The rest of the answer's line goes with the answer, so the final wait takes the next line:
  // the report stays on the screen until Enter, also after a longer answer.
  const char* const answers[] = {"y\n", "Y\n", "yes\n", "yes\r\n", "  y it is\n"};
  for (const char* answer : answers) {
    Folder folder(true);
    const RunningPendrox pendrox = startPendrox(folder);
    const std::string input = answer;
    ASSERT_EQ(write(pendrox.input, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    EXPECT_TRUE(reportArrives(folder)) << "case " << answer;
    EXPECT_EQ(waitForExit(pendrox.pid, std::chrono::milliseconds(300)), -1)
        << "case " << answer << ": ended before Enter";
    ASSERT_EQ(write(pendrox.input, "\n", 1), 1);
    EXPECT_EQ(waitForExit(pendrox.pid, std::chrono::seconds(5)), 0) << "case " << answer;
    close(pendrox.input);
    expectCompleteRun(folder, answer);
  }
}

TEST(Benchmark, InputThatEndsAfterTheAnswerEndsTheFinalWait) {
  const char* const inputs[] = {"yes\n", "y\n", "y"};
  for (const char* input : inputs) {
    Folder folder(true);
    const RunningPendrox pendrox = startPendrox(folder);
    const size_t length = std::string(input).size();
    ASSERT_EQ(write(pendrox.input, input, length), static_cast<ssize_t>(length));
    close(pendrox.input);
    EXPECT_EQ(waitForExit(pendrox.pid, std::chrono::seconds(20)), 0) << "case " << input;
    expectCompleteRun(folder, input);
  }
}

// Runs pendrox in folder with standard output into a pipe whose reader leaves after reading
// readBeforeLeaving bytes (0: before the program starts), and standard error to the file errors.
// Writes answer (if any) to the program's standard input once the reader has gone, and keeps that
// input open. Returns the exit status, -2 after a signal, or -1 when the program still runs after
// 20 seconds.
int runIntoAVanishingReader(const Folder& folder, size_t readBeforeLeaving,
                            const std::string& answer) {
  std::signal(SIGPIPE, SIG_IGN);  // the answer may find the program ended
  int input[2], output[2];
  EXPECT_EQ(pipe(input), 0);
  EXPECT_EQ(pipe(output), 0);
  if (readBeforeLeaving == 0) close(output[0]);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(input[0], 0);
    dup2(output[1], 1);
    close(input[1]);
    if (readBeforeLeaving > 0) close(output[0]);
    if (chdir(folder.path().c_str()) != 0) _exit(127);
    std::freopen("errors", "w", stderr);
    std::signal(SIGPIPE, SIG_DFL);  // as a shell starts it
    execl(PENDROX_BINARY, PENDROX_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(input[0]);
  close(output[1]);
  if (readBeforeLeaving > 0) {
    std::string received;
    char buffer[4096];
    pollfd readable = {output[0], POLLIN, 0};
    while (received.size() < readBeforeLeaving && poll(&readable, 1, 20000) == 1) {
      const ssize_t got = read(output[0], buffer, sizeof buffer);
      if (got <= 0) break;
      received.append(buffer, static_cast<size_t>(got));
    }
    close(output[0]);
  }
  if (!answer.empty()) {
    EXPECT_EQ(write(input[1], answer.data(), answer.size()), static_cast<ssize_t>(answer.size()));
  }
  const int status = waitForExit(pid, std::chrono::seconds(20));
  if (status == -1) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  close(input[1]);
  return status;
}

TEST(Benchmark, APipeWhoseReaderHasGoneEndsWithStatus1BeforeTheWorkload) {
  // Gone before the question, the program ends without an answer; gone after it, the wait line
  // fails. The folder holds no instance: had the workload started, the missing-file message
  // would be the program's last word, and standard error would stay empty.
  struct Case {
    const char* name;
    size_t readBeforeLeaving;
    const char* answer;
  };
  const Case cases[] = {{"gone before the question", 0, ""},
                        {"gone after the question", (kBanner + kQuestion).size(), "y\n"}};
  for (const Case& c : cases) {
    Folder folder(false);
    EXPECT_EQ(runIntoAVanishingReader(folder, c.readBeforeLeaving, c.answer), 1)
        << "case " << c.name;
    EXPECT_EQ(readFile(folder.file("errors")), kLostOutput) << "case " << c.name;
  }
}

TEST(Benchmark, AReportThatDoesNotFitOnTheDiskEndsWithStatus1) {
  // The output file may grow to the end of the wait line and no further, as on a disk that is
  // full from there on: the dialogue arrives, the report does not.
  Folder folder(true);
  const std::string head = kBanner + kQuestion + kWaitLine;
  std::ofstream(folder.file("in")) << "y\n\n";
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(folder.path().c_str()) != 0) _exit(127);
    std::freopen("in", "r", stdin);
    std::freopen("out", "w", stdout);
    std::freopen("errors", "w", stderr);
    std::signal(SIGXFSZ, SIG_IGN);  // a write beyond the limit then fails instead of killing
    const rlimit limit = {head.size(), head.size()};
    setrlimit(RLIMIT_FSIZE, &limit);
    execl(PENDROX_BINARY, PENDROX_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  EXPECT_EQ(waitForExit(pid, std::chrono::seconds(60)), 1);
  EXPECT_EQ(readFile(folder.file("out")), head);
  EXPECT_EQ(readFile(folder.file("errors")), kLostOutput);
}

TEST(Benchmark, RunParametersAreTheFixedWorkload) {
  const RunParameters parameters = makeRunParameters();
  EXPECT_EQ(parameters.populationSize, 100);
  EXPECT_EQ(parameters.maxGenerations, 100);
  EXPECT_EQ(parameters.randomSeed, 200480);
  EXPECT_EQ(parameters.ff, 4);
  EXPECT_EQ(parameters.allowedTimeFactor, allowedTimeFactorFor(randomWorkOfThisBuild()));
  EXPECT_EQ(parameters.crossoverRate, 0.9);
  EXPECT_EQ(parameters.localSearchFactor, 1000);
  EXPECT_EQ(parameters.mutationSlotRange, 1);
  EXPECT_EQ(parameters.costExponent, 2);
  EXPECT_EQ(parameters.numSlots, 45);
  EXPECT_EQ(parameters.tournamentProbability, 0.9);
}

}  // namespace
