// What a scan does to the device list: it adds and updates, and keeps and
// marks the listed devices it asked and did not find.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "list_after_scan.h"
#include "peers.h"
#include "scan_range.h"

using namespace qz::app;

namespace {

// The defaults reappear in the expected change lines as "unit" at "hall" (QZ120), so changing them
// here breaks the texts in the table below.
DeviceRow Row(const std::string& address, const std::string& name = "unit") {
  return {address, name, "hall", "QZ120", "SNMP station vers. 1.06 "};
}

const std::vector<TAddressRange> kScanned = {*ParseAddressRange("10.0.0.1-10.0.0.20")};
// Passed in as the time of the scan, so a new mark can be compared exactly; a mark with an earlier
// time must have come from the list before.
const char kNow[] = "2026-12-14 08:05";

std::vector<std::string> Lines(const std::vector<TListChange>& changes) {
  std::vector<std::string> lines;
  for (const TListChange& change : changes) lines.push_back(ChangeLine(change));
  return lines;
}

std::vector<std::string> Addresses(const std::vector<DeviceRow>& rows) {
  std::vector<std::string> addresses;
  for (const DeviceRow& row : rows) addresses.push_back(row.Address);
  return addresses;
}

}  // namespace

TEST(ListAfterScan, KeepsWhatItDidNotFindAndSaysWhatChanged) {
  // Before is filled by position: rows, remembered communities, remembered profiles, then
  // not-found marks. Listed, Marks and Changes are what must come out.
  struct TCase {
    const char* Name;
    TListedDevices Before;
    std::vector<DeviceRow> Found;
    bool Stopped;
    bool Prune;
    std::vector<std::string> Listed;
    TNotFoundMarks Marks;
    std::vector<std::string> Changes;
  };
  const TCase cases[] = {
      {"a first scan lists what it found", {}, {Row("10.0.0.3"), Row("10.0.0.1")}, false, false,
       {"10.0.0.1", "10.0.0.3"}, {},
       {"New: 10.0.0.1 \"unit\" at \"hall\" (QZ120)", "New: 10.0.0.3 \"unit\" at \"hall\" (QZ120)"}},
      {"a down station stays listed, marked",
       {{Row("10.0.0.1"), Row("10.0.0.2", "down")}, {}, {}, {}}, {Row("10.0.0.1")}, false, false,
       {"10.0.0.1", "10.0.0.2"}, {{"10.0.0.2", kNow}}, {"Not found: 10.0.0.2 \"down\" at \"hall\" (QZ120)"}},
      {"missed again: the first miss's time, nothing new to say",
       {{Row("10.0.0.2", "down")}, {}, {}, {{"10.0.0.2", "2026-12-13 22:00"}}}, {}, false, false, {"10.0.0.2"},
       {{"10.0.0.2", "2026-12-13 22:00"}}, {}},
      {"found again: the mark goes and the row is updated",
       {{Row("10.0.0.2", "down")}, {}, {}, {{"10.0.0.2", "2026-12-13 22:00"}}}, {Row("10.0.0.2", "back")}, false,
       false, {"10.0.0.2"}, {}, {"Changed: 10.0.0.2 name \"down\" -> \"back\""}},
      {"a device outside the ranges was not asked: kept as it was",
       {{Row("10.0.1.9")}, {}, {}, {{"10.0.1.9", "2026-12-01 10:00"}}}, {}, false, false, {"10.0.1.9"},
       {{"10.0.1.9", "2026-12-01 10:00"}}, {}},
      {"a stopped scan cannot tell who did not answer",
       {{Row("10.0.0.2")}, {}, {}, {}}, {Row("10.0.0.1")}, true, false, {"10.0.0.1", "10.0.0.2"}, {},
       {"New: 10.0.0.1 \"unit\" at \"hall\" (QZ120)"}},
      {"pruned: what it asked and did not find leaves, the rest stays",
       {{Row("10.0.0.2", "down"), Row("10.0.1.9")}, {}, {}, {{"10.0.0.2", "2026-12-13 22:00"}}}, {}, false, true,
       {"10.0.1.9"}, {}, {"Missing: 10.0.0.2 \"down\" at \"hall\" (QZ120)"}},
  };
  for (const TCase& test : cases) {
    // A fresh outcome for each case. Answered stays empty, since these cases look at rows, marks
    // and changes but not at how a device is asked.
    TScanOutcome outcome;
    outcome.Rows = test.Found;
    outcome.Stopped = test.Stopped;
    // The same ranges and time serve every case; what differs is the list before, what was found,
    // and the two flags.
    const TListAfterScan after = ListAfterScan(test.Before, outcome, kScanned, kNow, "public", test.Prune);
    EXPECT_EQ(Addresses(after.Listed.Rows), test.Listed) << test.Name;
    EXPECT_EQ(after.Listed.NotFound, test.Marks) << test.Name;
    EXPECT_EQ(Lines(after.Changes), test.Changes) << test.Name;
  }
}

TEST(ListAfterScan, AKeptDeviceKeepsHowItIsAsked) {
  const TListedDevices before{{Row("10.0.0.2"), Row("10.0.0.3")},
                              {{"10.0.0.2", "site7"}, {"10.0.0.3", "old"}},
                              {{"10.0.0.2", "site-v3"}},
                              {}};
  TScanOutcome outcome;
  outcome.Rows = {Row("10.0.0.3")};
  outcome.Answered = {{"10.0.0.3", "public"}};
  const TListAfterScan after = ListAfterScan(before, outcome, kScanned, kNow, "public", false);
  // The station down is asked as before; the one found answered the read community.
  EXPECT_EQ(after.Listed.Communities, (TRememberedCommunities{{"10.0.0.2", "site7"}}));
  EXPECT_EQ(after.Listed.Profiles, (TRememberedProfiles{{"10.0.0.2", "site-v3"}}));
}

TEST(ListAfterScan, ListFilesChangeOnlyWithTheList) {
  qz::test::ScratchDir dir("list-after-scan");
  const std::filesystem::path folder = std::filesystem::current_path();
  // The list files go by relative names, so the working directory decides where WriteListed puts
  // them.
  std::filesystem::current_path(dir.Path());
  const TListedDevices before{{Row("10.0.0.2")}, {}, {}, {}};
  // The list must exist on disk beforehand, or there would be nothing to keep as the previous list
  // later.
  qz::test::WriteFileBytes(kDeviceListFileName, FormatDeviceList(before.Rows));
  // Only a mark changes: the list file and the previous list stay as they were.
  TListedDevices marked = before;
  // The rows stay equal to those in before, so the device list itself has no change to write.
  marked.NotFound = {{"10.0.0.2", kNow}};
  EXPECT_TRUE(WriteListed(before, marked).Failures.empty());
  EXPECT_FALSE(std::filesystem::exists(kPreviousDeviceListFileName));
  // The marks file has the same form as the remembered communities, an address with a text, so the
  // same reader serves both.
  EXPECT_EQ(ReadRememberedCommunities(nullptr, kNotFoundFileName), marked.NotFound);
  // Removed: the list before is kept as the previous list, the mark goes.
  const TListedDevices removed = WithoutDevices(marked, {"10.0.0.2"});
  EXPECT_TRUE(WriteListed(marked, removed).Failures.empty());
  EXPECT_EQ(qz::test::ReadFileBytes(kPreviousDeviceListFileName), FormatDeviceList(before.Rows));
  // An emptied list is still written, as a file with its header line and no rows.
  EXPECT_EQ(qz::test::ReadFileBytes(kDeviceListFileName), FormatDeviceList({}));
  EXPECT_TRUE(ReadRememberedCommunities(nullptr, kNotFoundFileName).empty());
  // The checks above are EXPECTs, so a failed one still gets here, and the process has left the
  // scratch folder before dir goes out of scope.
  std::filesystem::current_path(folder);
}

TEST(ListAfterScan, TheMarkSaysTheTimeOrTheDayAndTime) {
  // The day decides, not the time gone by: 23:10 to 00:30 is only 80 minutes but crosses midnight,
  // so the date is shown.
  EXPECT_EQ(NotFoundWords("2026-12-14 08:05", "2026-12-14 17:30"), "not found by the scan of 08:05");
  EXPECT_EQ(NotFoundWords("2026-12-13 23:10", "2026-12-14 00:30"), "not found by the scan of 2026-12-13 23:10");
}
