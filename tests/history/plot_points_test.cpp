/*
 * Checks how stored readings become what a plot draws and what a CSV file holds. Buckets turn into
 * envelope points or LED bands, points are split into pieces where the device was silent, and
 * captions give the unit. The functions are called on literal data, so no database is needed.
 */
#include <gtest/gtest.h>

#include "plot_points.h"

using namespace qz::history;

TEST(PlotPoints, TheEnvelopeKeepsEachBucketsExtremes) {
  // The fields used are first time, last time, smallest and largest value. The smallest is drawn
  // at the first time and the largest at the last; a bucket with both equal gives one point.
  const std::vector<TBucket> buckets{{0, 9, -3, 7, 10, 0}, {10, 10, 4, 4, 1, 0}};
  const auto points = EnvelopePoints(buckets);
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[0].At, 0);
  EXPECT_EQ(points[0].Value, -3);
  EXPECT_EQ(points[1].At, 9);
  EXPECT_EQ(points[1].Value, 7);
  EXPECT_EQ(points[2].Value, 4);
}

// A bucket takes its largest state, so the third, from 0 to 2, counts as an alarm. A run lasts
// until the next one begins, at 20 and not at 19, which leaves no gap between bands.
TEST(PlotPoints, LedRunsMergeNeighboursOfOneState) {
  // normal, normal, alarm, unknown, unknown
  const std::vector<TBucket> buckets{{0, 9, 0, 0, 2, 0},  {10, 19, 0, 0, 2, 0}, {20, 29, 0, 2, 2, 0},
                                     {30, 39, 1, 1, 2, 0}, {40, 49, 1, 1, 2, 0}};
  const auto runs = LedRuns(buckets);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].From, 0);
  EXPECT_EQ(runs[0].To, 20);
  EXPECT_EQ(runs[0].State, 0);
  EXPECT_EQ(runs[1].State, 2);
  EXPECT_EQ(runs[1].To, 30);
  EXPECT_EQ(runs[2].State, 1);
  EXPECT_EQ(runs[2].To, 49) << "the last band ends at the last reading";
}

// A text that starts with = or @ gets an apostrophe in front, so that a spreadsheet does not run
// it, while the negative number -10.5 stays a number. The apostrophe goes in before quoting, and
// only a comma or a quote in these rows brings quotes.
TEST(Csv, IsoTimesDotDecimalsQuotedTextsAndNoFormulas) {
  const std::vector<TRow> rows{{1765382400000, "value", "Temp., C", "215", "21.5"},
                               {1765382400250, "set", "Mode", "2", "Auto"},
                               {1765382401000, "rename", "sysName", "", "Hall \"B\""},
                               {1765382402000, "ping", "", "", "timeout"},
                               {1765382403000, "value", "Temp., C", "-105", "-10.5"},
                               {1765382404000, "rename", "sysName", "", "=HYPERLINK(\"x\")"},
                               // A description file's caption is the device maker's text too.
                               {1765382405000, "value", "@SUM(1+1)", "7", "7"}};
  EXPECT_EQ(FormatCsv("127.0.0.14", rows),
            "time,address,kind,object,raw,value\r\n"
            "2025-12-10T16:00:00.000Z,127.0.0.14,value,\"Temp., C\",215,21.5\r\n"
            "2025-12-10T16:00:00.250Z,127.0.0.14,set,Mode,2,Auto\r\n"
            "2025-12-10T16:00:01.000Z,127.0.0.14,rename,sysName,,\"Hall \"\"B\"\"\"\r\n"
            "2025-12-10T16:00:02.000Z,127.0.0.14,ping,,,timeout\r\n"
            "2025-12-10T16:00:03.000Z,127.0.0.14,value,\"Temp., C\",-105,-10.5\r\n"
            "2025-12-10T16:00:04.000Z,127.0.0.14,rename,sysName,,\"'=HYPERLINK(\"\"x\"\")\"\r\n"
            "2025-12-10T16:00:05.000Z,127.0.0.14,value,'@SUM(1+1),7,7\r\n");
}

TEST(PlotPoints, LinesBreakWhereTheDeviceDidNotAnswer) {
  const std::vector<TPoint> points{{0, 1}, {30, 2}, {60, 3}, {200, 4}, {230, 5}, {500, 6}};
  // Steps of 30 stay joined; 60 to 200 and 230 to 500 exceed 90 and split. A lone point remains a
  // piece of its own.
  const auto pieces = SplitAtGaps(points, 90);
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0].size(), 3u);
  EXPECT_EQ(pieces[1].front().At, 200);
  EXPECT_EQ(pieces[2].size(), 1u);
  EXPECT_TRUE(SplitAtGaps({}, 90).empty());
}

TEST(PlotPoints, TheUnitIsWhatTheCaptionEndsWith) {
  const std::pair<const char*, const char*> cases[] = {
      {"Temp., C", "C"}, {"Mains A, V", "V"}, {"Humidity, %", "%"}, {"Fan 1, rpm ", "rpm"}, {"Load", ""}, {"Odd,", ""}};
  for (auto [caption, unit] : cases) EXPECT_EQ(UnitOfCaption(caption), unit) << caption;
}
