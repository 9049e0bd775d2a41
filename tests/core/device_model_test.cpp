/*
 * Runs the rows of a device list and the readings of a panel model on literal rows, records and
 * replies, so no device is asked. A list is filled by Assign, edited by row number, then written
 * to bytes and parsed back to prove that the edits survive. A panel model must be given its
 * records by Describe before Take can file a reply, because a reply is matched to its record by
 * position alone.
 */
#include <gtest/gtest.h>

#include "device_model.h"

namespace qz::app {
namespace {

TEST(DeviceList, RowsInAddressOrderAndTheFileWrittenFromThem) {
  TDeviceList list;
  list.Assign({{"127.0.0.10", "Ten", "Hall", "QZ300", "LAN"},
               {"127.0.0.9", "Nine", "Roof", "QZ120", "LAN"},
               {"127.0.0.100", "Hundred", "Cellar", "QZ50", "LAN"}});
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.At(0)->Address, "127.0.0.9");
  EXPECT_EQ(list.At(2)->Address, "127.0.0.100");
  // A row past either end gives null, so the -1 that RowOf returns for an unknown address can be
  // handed to At.
  EXPECT_EQ(list.At(3), nullptr);
  EXPECT_EQ(list.At(-1), nullptr);
  EXPECT_EQ(list.RowOf("127.0.0.10"), 1);
  EXPECT_EQ(list.RowOf("127.0.0.11"), -1);
  // A name is bytes of the device's code page, kept as they came.
  EXPECT_TRUE(list.SetSysName(1, "\xc7\xe0\xeb"));
  // The setters return whether the row changed: the same name again is no change, and row 5 does
  // not exist among three.
  EXPECT_FALSE(list.SetSysName(1, "\xc7\xe0\xeb"));
  EXPECT_FALSE(list.SetSysLocation(5, "Nowhere"));
  EXPECT_TRUE(list.SetSysLocation(0, "Attic"));
  bool cut = false;
  EXPECT_EQ(ParseDeviceList(list.FileBytes(), &cut), list.Rows());
  EXPECT_EQ(list.At(1)->SysName, "\xc7\xe0\xeb");
}

DescriptionRecord Record(RecordKind kind, const char* oid) {
  DescriptionRecord record;
  record.Kind = kind;
  record.OID = oid;
  return record;
}

TEST(PanelModel, EachRecordKeepsWhatItsObjectLastAnswered) {
  DescriptionRecord volts = Record(RecordKind::MeasuredValue, "1.3.6.1.4.1.1.2");
  volts.Offset = 0;
  volts.Factor = 1;
  volts.Decimals = 1;
  TPanelModel panel;
  panel.Describe({{Record(RecordKind::StatusLed, "1.3.6.1.4.1.1.1"), volts, Record(RecordKind::Parameter, "1.3.6.1.4.1.1.3"),
                   Record(RecordKind::SerialNumber, "1.3.6.1.4.1.1.4")},
                  1, "", false});
  struct TCase {
    size_t Record;
    bool Answered;
    std::string Reply;
    std::optional<int64_t> Raw;
    std::optional<double> Number;
  };
  // The cases share one panel and run in order. An LED reply other than 0 or 1 gives Raw 2, and so
  // does silence. With offset 0, factor 1 and one decimal, 235 becomes 23.5. The case of
  // 4294967295 needs a Raw wider than 32 signed bits.
  const TCase cases[] = {
      {0, true, "0", 0, std::nullopt},           {0, true, "1", 1, std::nullopt},
      {0, true, "7", 2, std::nullopt},           {0, false, "", 2, std::nullopt},
      {1, true, "235", 235, 23.5},               {1, true, "-5", -5, -0.5},
      {1, true, "4294967295", 4294967295, 429496729.5},
      {1, true, "abc", std::nullopt, std::nullopt}, {1, false, "", std::nullopt, std::nullopt},
      {2, true, "2", 2, std::nullopt},           {2, true, "x", std::nullopt, std::nullopt},
      {3, true, "SN 0042", std::nullopt, std::nullopt},
  };
  for (const TCase& c : cases) {
    const TObjectReading& reading = panel.Take(c.Record, c.Answered, c.Reply);
    EXPECT_EQ(reading.Raw, c.Raw) << c.Record << " " << c.Reply;
    EXPECT_EQ(reading.Number, c.Number) << c.Record << " " << c.Reply;
    EXPECT_EQ(panel.Latest(c.Record).Reply, c.Answered ? c.Reply : "");
  }
  // A new description forgets the last device's readings.
  panel.Describe({{volts}, 0, "", false});
  // Record 0 was an LED in the old description and is a value in the new one, so a reading kept by
  // position would belong to the wrong object.
  EXPECT_FALSE(panel.Latest(0).Answered);
  EXPECT_EQ(panel.Records().size(), 1u);
}

}  // namespace
// The panel and the fleet record the same text for a reading, made from the
// model alone; a value that is no number keeps what the device sent.
TEST(PanelModel, AReadingIsShownAndRecordedAsTheModelHasIt) {
  DescriptionRecord led = Record(RecordKind::StatusLed, "1.3.6.1.4.1.9.1.0");
  DescriptionRecord value = Record(RecordKind::MeasuredValue, "1.3.6.1.4.1.9.2.0");
  value.Offset = 0;
  value.Factor = 1;
  value.Decimals = 1;
  DescriptionRecord parameter = Record(RecordKind::Parameter, "1.3.6.1.4.1.9.3.0");
  struct Case {
    const DescriptionRecord* Described;
    bool Answered;
    const char* Reply;
    const char* Shown;
  };
  const Case cases[] = {
      {&led, true, "0", "normal"},      {&led, true, "1", "alarm"},        {&led, true, "7", "unknown"},
      {&led, false, "", "unknown"},     {&value, true, "2305", "230,5"},  {&value, false, "", kNoValueAnswer},
      {&value, true, "12 V", "12 V"}, {&parameter, true, "2", "2"},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh model, so no reply of an earlier case can be what is shown.
    TPanelModel model;
    model.Describe({{*c.Described}, 0, {}});
    model.Take(0, c.Answered, c.Reply);
    // The caller chooses the decimal sign: 2305 with one decimal is 230.5 and reads "230,5" here.
    // "12 V" does not parse as a number, so the reply itself is shown.
    EXPECT_EQ(model.Shown(0, ','), c.Shown) << c.Described->OID << " " << c.Reply;
  }
}

}  // namespace qz::app
