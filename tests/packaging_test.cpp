// The contestants' README.txt of the release archives (packaging/README.txt.in as this build
// configures it): every text it quotes in double quotes is one that pendrox or pendrox-trace
// prints, so the instructions cannot drift from the programs. The programs run end to end in a
// temporary folder, with their input from a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "application.h"
#include "machine_state.h"
#include "run_summary.h"
#include "test_util.h"
#include "trace_verify.h"

namespace {

// Three events in one room, nobody attends any: a full run takes a fraction of a second.
const char* const kTinyInstance = "3 1 1 1\n5\n1 0 1\n0\n0\n0\n0\n";
// The same header with the file cut short after the room sizes.
const char* const kDamagedInstance = "3 1 1 1\n5\n";

// Runs command in a fresh folder that holds instance as benchmarkinput.ttp (none when null),
// with input on standard input; returns standard output and standard error together.
std::string printedBy(const std::string& command, const char* instance, const std::string& input) {
  const TempFolder folder;
  if (instance != nullptr) folder.write("benchmarkinput.ttp", instance);
  return runCommand(command + " 2>&1", input, folder.path()).output;
}

// Everything the programs print in the situations README.txt describes, one text after another.
std::string printedTexts() {
  std::string texts = printedBy(PENDROX_BINARY, kTinyInstance, "y\n\n");
  texts += printedBy(PENDROX_BINARY, nullptr, "n\n");
  texts += printedBy(PENDROX_BINARY, nullptr, "y\n");
  texts += printedBy(PENDROX_BINARY, kDamagedInstance, "y\n");
  texts += printedBy(PENDROX_TRACE_BINARY " --verify", nullptr, "");
  // A whole verified run takes as long as a benchmark: the outcomes of its check, and the summary
  // and verdict of a steady and of a busy run, come from the functions that pendrox-trace prints
  // them with.
  const TraceReference reference = referenceOfThisBuild();
  texts += checkTrace(reference.trace, reference).text;
  texts += checkTrace("instance events=0 rooms=0 features=0 students=0\n", reference).text;
  for (const RunTimes& run : {RunTimes{30.5, 30.4}, RunTimes{30.5, 15.0}}) {
    const RunSummary summary = summarizeRuns({run}, makeRunParameters().allowedTimeFactor);
    texts += summaryLines(summary) + verdictLine(judgeRuns({run}, summary, {}, -1));
  }
  // The machine's line and its advice before the runs, of a machine busy before them.
  MachineState busy;
  busy.busyPercentBeforeRuns = 40;
  texts += machineStateLines(busy);
  return texts;
}

// The texts between double quotes, each with every line end and the indentation after it read
// as one space.
std::vector<std::string> quotedTexts(const std::string& text) {
  std::vector<std::string> quotes;
  bool inQuote = false;
  std::string quote;
  for (size_t i = 0; i < text.size(); i++) {
    const char c = text[i];
    if (c == '"') {
      if (inQuote) quotes.push_back(quote);
      quote.clear();
      inQuote = !inQuote;
    } else if (inQuote && (c == '\n' || c == '\r')) {
      while (i + 1 < text.size() && (text[i + 1] == ' ' || text[i + 1] == '\n')) i++;
      quote += ' ';
    } else if (inQuote) {
      quote += c;
    }
  }
  EXPECT_FALSE(inQuote) << "a double quote is not closed: " << quote;
  return quotes;
}

// A pattern for a quoted text in which every number, and the placeholder N, stands for any
// number.
std::regex patternOf(const std::string& quote) {
  const std::string special = "\\^$.|?*+()[]{}";
  std::string pattern;
  for (size_t i = 0; i < quote.size(); i++) {
    const char c = quote[i];
    const bool wordBefore = i > 0 && std::isalnum(static_cast<unsigned char>(quote[i - 1]));
    const bool wordAfter =
        i + 1 < quote.size() && std::isalnum(static_cast<unsigned char>(quote[i + 1]));
    if (std::isdigit(static_cast<unsigned char>(c)) || (c == 'N' && !wordBefore && !wordAfter)) {
      while (i + 1 < quote.size() && std::isdigit(static_cast<unsigned char>(quote[i + 1]))) i++;
      pattern += "[0-9]+";
    } else {
      if (special.find(c) != std::string::npos) pattern += '\\';
      pattern += c;
    }
  }
  return std::regex(pattern);
}

TEST(Packaging, ReadmeTxtQuotesOnlyWhatTheProgramsPrint) {
  const std::string readme = readFile(PENDROX_README_TXT);
  ASSERT_FALSE(readme.empty()) << "cannot read " PENDROX_README_TXT;
  const std::string printed = printedTexts();
  for (const std::string& quote : quotedTexts(readme))
    EXPECT_TRUE(std::regex_search(printed, patternOf(quote)))
        << "README.txt quotes \"" << quote << "\", which the programs do not print";
}

TEST(Packaging, ReadmeTxtTellsAFolderMistakeApartFromAWorkMismatch) {
  // The messages of a program started in the wrong folder, and the outcomes of --verify's check.
  const char* const needed[] = {
      ("There was an error. Please ensure that the file 'benchmarkinput.ttp' is in the same "
       "folder as the benchmarking program itself"),
      "Error - cannot open the instance file 'benchmarkinput.ttp'",
      "verified: this build does the reference work (fingerprint N)",
      "not verified:",
  };
  const std::vector<std::string> quotes = quotedTexts(readFile(PENDROX_README_TXT));
  for (const char* message : needed)
    EXPECT_TRUE(std::find(quotes.begin(), quotes.end(), message) != quotes.end())
        << "README.txt does not quote \"" << message << "\"";
}

TEST(Packaging, QuotedNumbersAndNStandForAnyNumber) {
  // The check itself: a quote matches the printed text only as the text stands.
  struct Case {
    const char* quote;
    const char* printed;
    bool matches;
  };
  const Case cases[] = {
      {"for 120 seconds on", "for 0 seconds on", true},
      {"(fingerprint N)", "(fingerprint 992274595)", true},
      {"(fingerprint N)", "(fingerprint N2)", false},
      {"cannot find 'benchmarkinput.ttp'", "cannot open 'benchmarkinput.ttp'", false},
      {"Exiting...", "Exiting!!!", false},
      {"a (b) [c] $d^ e|f+g?", "a (b) [c] $d^ e|f+g?", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(std::regex_search(std::string(c.printed), patternOf(c.quote)), c.matches)
        << "case " << c.quote << " in " << c.printed;
}

TEST(Packaging, QuotesSpanLines) {
  const std::string text =
      "  - \"There was an error. Please\n    ensure it\" : then\r\n  \"verified:\"\n";
  const std::vector<std::string> expected = {"There was an error. Please ensure it", "verified:"};
  EXPECT_EQ(quotedTexts(text), expected);
}

}  // namespace
