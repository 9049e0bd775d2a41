// The rules of the program's files and texts, without a window.
#include <gtest/gtest.h>

#include <optional>

#include "conf_file.h"
#include "device_list_file.h"
#include "event_log.h"
#include "trap_repolls.h"
#include "interface_language.h"
#include "measured_value.h"
#include "scan_range.h"
#include "settings_file.h"
#include "sys_descr.h"

using namespace qz::app;

TEST(SettingsFile, ReadsNineLinesWhateverTheirEnds) {
  const TIniRecord record = ParseSettings("10.0.0.1\r\n10.0.0.9\nTrue\r\nr\r\nw\r\n50\r\n3\r\n");
  EXPECT_EQ(record.StartIP, "10.0.0.1");
  EXPECT_EQ(record.StopIP, "10.0.0.9");
  EXPECT_EQ(record.StartupScan, "True");
  EXPECT_FALSE(IsFlagSet(record.StartupScan));
  EXPECT_EQ(record.RetryCount, "3");
  EXPECT_EQ(record.PingDevices, "");
  EXPECT_EQ(record.PingTimeOut, "");
  EXPECT_EQ(ParseSettings(""), TIniRecord{});
}

TEST(SettingsFile, WritesNineLinesWithCrLf) {
  EXPECT_EQ(FormatSettings(DefaultSettings),
            "192.168.1.90\r\n192.168.1.100\r\nfalse\r\nkelvor\r\nstranix\r\n100\r\n2\r\nfalse\r\n100\r\n");
  EXPECT_EQ(ParseSettings(FormatSettings(DefaultSettings)), DefaultSettings);
}

TEST(SettingsFile, AddressValues) {
  const std::pair<const char*, uint32_t> cases[] = {
      {"192.168.1.90", 3232235866u}, {" 10 . 0 . 0 . 1", 0x0A000001u}, {"1.2", 0x01020000u},
      {"1.x.3.4", 0x01000304u},      {"0.0.1.300", 556u},              {"1.2.3.4.5", 0x01020304u},
      {"256.0.0.0", 0u}};
  for (const auto& [text, value] : cases) EXPECT_EQ(AddressValue(text), value) << text;
  EXPECT_EQ(DottedAddress(3232235866u), "192.168.1.90");
  EXPECT_EQ(DottedAddress(0xFFFFFFFFu), "255.255.255.255");
}

TEST(DeviceListFile, ReadsRowsWithItsQuirks) {
  struct Case {
    const char* name;
    std::string file;
    std::vector<DeviceRow> rows;
  };
  const Case cases[] = {
      {"header only", ";-------- Machine generated file - DO NOT EDIT !!! -----\r\n", {}},
      {"comments anywhere",
       ";head\r\n10.0.0.1\tA\tB\tQZ120\tSNMP station vers. 1.06 \r\n;middle\r\n10.0.0.2\tC\tD\tQZ120exp\tL\r\n",
       {{"10.0.0.1", "A", "B", "QZ120", "SNMP station vers. 1.06 "}, {"10.0.0.2", "C", "D", "QZ120exp", "L"}}},
      {"no TAB repeats the field", "192.0.2.5\r\n",
       {{"192.0.2.5", "192.0.2.5", "192.0.2.5", "192.0.2.5", "192.0.2.5"}}},
      {"two TABs", "1.1.1.1\tname\tloc\n", {{"1.1.1.1", "name", "loc", "loc", "loc"}}},
      {"blanks before the type only are trimmed", " 1.1.1.1\t n \t l \t   QZ120\t x\ty \r\n",
       {{" 1.1.1.1", " n ", " l ", "QZ120", " x\ty "}}},
      {"a blank first is not a comment", " ;x\r\n", {{" ;x", " ;x", " ;x", ";x", ";x"}}},
      {"empty lines are skipped", "\r\n1.1.1.1\ta\tb\tc\td\r\n\r\n", {{"1.1.1.1", "a", "b", "c", "d"}}},
      {"an address listed again is one device, as first listed",
       "1.1.1.1\ta\tb\tQZ120\td\r\n1.1.1.2\te\tf\tQZ300\th\r\n1.1.1.1\tx\ty\tQZ300\tz\r\n 1.1.1.2\tq\tq\tq\tq\r\n",
       {{"1.1.1.1", "a", "b", "QZ120", "d"}, {"1.1.1.2", "e", "f", "QZ300", "h"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseDeviceList(c.file), c.rows) << c.name;
  size_t repeated = 0;
  ParseDeviceList(cases[std::size(cases) - 1].file, nullptr, &repeated);
  EXPECT_EQ(repeated, 2u);
  // Addresses that the writer makes one (a CR inside becomes a blank) are
  // one already, so that what is written reads back as the rows it came from.
  const auto rows = ParseDeviceList("x\ry\ta\tb\tc\td\r\nx y\te\tf\tg\th\r\n");
  EXPECT_EQ(rows.size(), 1u);
  EXPECT_EQ(FormatDeviceList(ParseDeviceList(FormatDeviceList(rows))), FormatDeviceList(rows));
}

TEST(DeviceListFile, WritesRowsThatReadBackTheSame) {
  const std::vector<DeviceRow> rows = {{"10.0.0.1", "Rack\t3", "Hall\r\nB", "QZ120", "SNMP station vers. 1.05 "},
                                       {"10.0.0.2", "", "", "QZ120exp", ""}};
  const std::string file = FormatDeviceList(rows);
  EXPECT_EQ(file,
            ";-------- Machine generated file - DO NOT EDIT !!! -----\r\n"
            "10.0.0.1\tRack 3\tHall  B\tQZ120\tSNMP station vers. 1.05 \r\n"
            "10.0.0.2\t\t\tQZ120exp\t\r\n");
  const auto back = ParseDeviceList(file);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].SysName, "Rack 3");
  EXPECT_EQ(back[1], rows[1]);
  // Texts as long as a datagram can carry read back whole.
  const std::vector<DeviceRow> longTexts = {{"10.0.0.3", std::string(65000, 'n'), std::string(65000, 'l'), "QZ300",
                                             "SNMP station vers. 2.10 "}};
  EXPECT_EQ(ParseDeviceList(FormatDeviceList(longTexts)), longTexts);
}

TEST(ConfFile, ManyKeysReadQuicklyAndTheLastWins) {
  std::string file = "[Many]\r\n";
  for (int i = 0; i < 60000; ++i) file += "Key" + std::to_string(i) + " = " + std::to_string(i) + "\r\n";
  file += "Key7 = again\r\n";
  bool cut = true;
  const TConfFile conf = ParseConf(file, &cut);
  EXPECT_FALSE(cut);
  EXPECT_EQ(conf.Entries().size(), 60000u);
  EXPECT_EQ(conf.Value("Many/Key59999"), "59999");
  EXPECT_EQ(conf.Value("Many/Key7"), "again");
  EXPECT_EQ(ParseConf(FormatConf(conf)).Entries().size(), 60000u);
}

// A line of hundreds of ranges is read whole; one past the bound is cut and
// said so.
TEST(ConfFile, ALongLineIsReadWholeUpToItsBound) {
  std::string ranges;
  for (int i = 0; i < 300; ++i) {
    const std::string net = "10." + std::to_string(i / 256) + "." + std::to_string(i % 256) + ".";
    ranges += (i ? ", " : "") + net + "1-" + net + "9";
  }
  ASSERT_GT(ranges.size(), 6000u);
  bool cut = true;
  const TConfFile conf = ParseConf("[Scan]\r\nRanges = " + ranges + "\r\n[Fleet]\r\nWatch = 1\r\n", &cut);
  EXPECT_FALSE(cut);
  EXPECT_EQ(conf.Value("Scan/Ranges"), ranges);
  EXPECT_EQ(ParseScanRanges(conf.Value("Scan/Ranges")).Ranges.size(), 300u);
  EXPECT_EQ(conf.Value("Fleet/Watch"), "1");
  const TConfFile tooLong = ParseConf("[Scan]\r\nRanges = " + std::string(kMaxConfLineBytes, '1') + "\r\n", &cut);
  EXPECT_TRUE(cut);
  EXPECT_EQ(tooLong.Value("Scan/Ranges").size(), kMaxConfLineBytes - std::string("Ranges = ").size());
}

// What the program changes goes into the file as it stands; the rest of it
// is the operator's and stays as they wrote it.
TEST(ConfFile, AWriteChangesOnlyWhatTheProgramChanged) {
  struct Case {
    const char* Name;
    const char* Text;    // the file now
    const char* Before;  // the conf as the program read it
    const char* After;   // the conf as the program has it
    const char* Written;
  } cases[] = {
      {"a value in place, comments and unknown keys kept",
       "; the hall's settings\r\n[Fleet]\r\nWatch = 0   \r\n# mine\r\nMine=1\r\n\r\n[Other]\r\nX=y\r\n",
       "[Fleet]\nWatch=0\nMine=1\n[Other]\nX=y\n", "[Fleet]\nWatch=1\nMine=1\n[Other]\nX=y\n",
       "; the hall's settings\r\n[Fleet]\r\nWatch = 1\r\n# mine\r\nMine=1\r\n\r\n[Other]\r\nX=y\r\n"},
      {"a new key at the end of its section", "[Fleet]\r\nWatch=1\r\n\r\n[Other]\r\nX=y\r\n", "[Fleet]\nWatch=1\n",
       "[Fleet]\nWatch=1\nOpen=1\n", "[Fleet]\r\nWatch=1\r\nOpen=1\r\n\r\n[Other]\r\nX=y\r\n"},
      {"a new section at the end", "; only a note", "", "[Scan]\nEvery=6h\n", "; only a note\r\n\r\n[Scan]\r\nEvery=6h\r\n"},
      {"into no file at all", "", "", "[Scan]\nEvery=6h\n", "[Scan]\r\nEvery=6h\r\n"},
      {"a key gone", "[Profile a]\nUser=x\nLevel=auth\n[SNMP]\nProfiles=a\n", "[Profile a]\nUser=x\nLevel=auth\n[SNMP]\nProfiles=a\n",
       "[SNMP]\nProfiles=\n", "[Profile a]\n[SNMP]\nProfiles=\n"},
      {"what another hand changed meanwhile stays", "[Fleet]\nWatch=0\nInterval=60\n[Scan]\nRanges=10.0.0.1\n",
       "[Fleet]\nWatch=0\nInterval=30\n", "[Fleet]\nWatch=1\nInterval=30\n",
       "[Fleet]\nWatch=1\nInterval=60\n[Scan]\nRanges=10.0.0.1\n"},
      {"a section written twice: its last key", "[A]\nK=1\n[B]\nL=2\n[A]\nK=3\n", "[A]\nK=3\n[B]\nL=2\n",
       "[A]\nK=4\n[B]\nL=2\n", "[A]\nK=1\n[B]\nL=2\n[A]\nK=4\n"},
      {"a key before any section", "Lang=ru\n[A]\nK=1\n", "Lang=ru\n", "Lang=en\n", "Lang=en\n[A]\nK=1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(EditedConfText(c.Text, ParseConf(c.Before), ParseConf(c.After)), c.Written);
  }
}

// A line that comes again within seconds is counted on the one before, so
// that a flapping station or a flood leaves the rest of the log readable.
TEST(EventLog, RepeatsWithinSecondsAreCountedOnOneLine) {
  struct Step {
    int64_t AtMs;
    const char* Device;
    const char* Text;
    bool Problem;
    const char* Newest;  // the newest line afterwards
    size_t Lines;
  } steps[] = {
      {0, "Hall 2 (10.0.0.5)", "no answer", true, "no answer", 1},
      {3000, "Hall 2 (10.0.0.5)", "no answer", true, "no answer (2 times)", 1},
      {12000, "Hall 2 (10.0.0.5)", "no answer", true, "no answer (3 times)", 1},
      {13000, "Rack (10.0.0.6)", "no answer", true, "no answer", 2},
      {14000, "Rack (10.0.0.6)", "answering again", false, "answering again", 3},
      {25000, "Rack (10.0.0.6)", "answering again", false, "answering again", 4},
      {26000, "", "answering again", false, "answering again", 5},
  };
  TEventLog log;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.AtMs);
    const TEvent& newest = log.Add({step.AtMs, step.Device, step.Text, step.Problem});
    EXPECT_EQ(EventText(newest), step.Newest);
    EXPECT_EQ(&newest, &log.Events().back());
    EXPECT_EQ(log.Events().size(), step.Lines);
  }
  EXPECT_EQ(log.Events().front().AtMs, 12000) << "a counted line shows its last time";
  EXPECT_EQ(log.Events()[1].FirstAtMs, 13000);
}

// The lines of earlier sessions go before this session's, as many of the
// newest as the bound leaves room for.
TEST(EventLog, EarlierSessionsLinesGoFirstWithinTheBound) {
  const std::vector<TEvent> earlier{{10, "", "a", false}, {20, "", "b", false}, {30, "", "c", false}};
  TEventLog log;
  log.Add({100, "", "x", false});
  log.TakeEarlier(earlier);
  std::string order;
  for (const TEvent& event : log.Events()) order += event.Text;
  EXPECT_EQ(order, "abcx");
  TEventLog full;
  for (size_t i = 0; i + 1 < TEventLog::kMostEvents; ++i) full.Add({static_cast<int64_t>(100 + i), "", std::to_string(i), false});
  full.TakeEarlier(earlier);
  EXPECT_EQ(full.Events().size(), TEventLog::kMostEvents);
  EXPECT_EQ(full.Events().front().Text, "c");
  EXPECT_EQ(full.Dropped(), 2u);
}

// A flood of huge lines (a forged trap's, a device's long name) costs the
// list no more than its bound in octets; a huge line repeated is still one.
TEST(EventLog, HugeLinesAreCutSoThatTheListIsBoundedInOctets) {
  const std::string huge(10'000, 'x');
  const auto octets = [](const TEventLog& log) {
    size_t total = 0;
    for (const TEvent& event : log.Events()) total += event.Text.size() + event.Device.size();
    return total;
  };
  const size_t bound = TEventLog::kMostEvents * (TEventLog::kMostTextOctets + TEventLog::kMostDeviceOctets + 6);
  TEventLog log;
  for (size_t i = 0; i < TEventLog::kMostEvents + 10; ++i)
    log.Add({static_cast<int64_t>(i) * 20'000, huge + std::to_string(i), huge + std::to_string(i), true});
  EXPECT_EQ(log.Events().size(), TEventLog::kMostEvents);
  EXPECT_LE(octets(log), bound);
  EXPECT_EQ(log.Events().back().Text.substr(0, 10), "xxxxxxxxxx");
  log.Add({log.Events().back().AtMs + 1000, log.Events().back().Device, huge + std::to_string(TEventLog::kMostEvents + 9), true});
  EXPECT_TRUE(log.LastWasRepeat());
  TEventLog earlierOnly;
  earlierOnly.TakeEarlier(std::vector<TEvent>(3, TEvent{1, huge, huge, false}));
  EXPECT_LE(octets(earlierOnly), 3 * (TEventLog::kMostTextOctets + TEventLog::kMostDeviceOctets + 6));
}

// Traps ask their device again at most once a period: the first at once,
// the ones after it gathered into one request at the period's end.
TEST(TrapRepolls, TheFirstTrapAsksAtOnceAndTheRestOnceAtThePeriodsEnd) {
  using TWhen = TTrapRepolls::TWhen;
  struct Step {
    const char* Address;
    int64_t AtMs;
    bool Due;  // the waiting request made, instead of a trap arriving
    TWhen When;
    int64_t AskAtMs;
  } steps[] = {
      {"10.0.0.5", 1000, false, TWhen::Now, 1000},
      {"10.0.0.5", 1020, false, TWhen::Later, 31000},
      {"10.0.0.5", 1040, false, TWhen::Waiting, 31000},
      {"10.0.0.6", 1060, false, TWhen::Now, 1060},  // each device by itself
      {"10.0.0.5", 29000, false, TWhen::Waiting, 31000},
      {"10.0.0.5", 31000, true, TWhen::Now, 0},
      {"10.0.0.5", 31020, false, TWhen::Later, 61000},  // the next period counts from that request
      {"10.0.0.5", 61000, true, TWhen::Now, 0},
      {"10.0.0.5", 95000, false, TWhen::Now, 95000},  // quiet for a period: at once again
      {"10.0.0.6", 91060, false, TWhen::Now, 91060},
  };
  TTrapRepolls repolls(30'000);
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.Address) + " at " + std::to_string(step.AtMs));
    if (step.Due) {
      repolls.Due(step.Address, step.AtMs);
      continue;
    }
    const TTrapRepolls::TDecision decision = repolls.TrapArrived(step.Address, step.AtMs);
    EXPECT_EQ(decision.When, step.When);
    EXPECT_EQ(decision.AtMs, step.AskAtMs);
  }
}

TEST(SysDescr, SplitsLanInterfaceAndType) {
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {"SNMP station vers. 1.05 Base unit QZ120\r\nmore", "SNMP station vers. 1.05 ", "QZ120exp"},
      {"SNMP station vers. 1.06 Base unit QZ120\r\nmore", "SNMP station vers. 1.06 ", "QZ120"},
      {"SNMP station vers. 1.05 Base unit qz120\r\n", "SNMP station vers. 1.05 ", "qz120"},
      {"SNMP station vers. 1.05 Base unit QZ300", "SNMP station vers. 1.05 ", "QZ300"},
      {"SNMP station 1.05 Base unit QZ120", "SNMP station 1.05 ", "QZ120"},  // "SNMPstation105" is no number
      {"1.05 Base unit QZ120", "1.05 ", "QZ120exp"},                        // no "vers. ": the whole text
      {"SNMP station vers. 1.0.5 Base unit QZ120", "SNMP station vers. 1.0.5 ", "QZ120"},
      {"SNMP station vers. 1.05 QZ120", "Unknown", "Unknown"},
      {"", "Unknown", "Unknown"},
      {"Base unit ", "", ""},
  };
  for (const auto& [description, lan, type] : cases) {
    const DeviceIdentity identity = SplitSysDescr(description);
    EXPECT_EQ(identity.LanInterface, lan) << description;
    EXPECT_EQ(identity.DeviceType, type) << description;
  }
}

TEST(SysDescr, IdentityCheckAcceptsTheStoredTypeOrAPartOfIt) {
  EXPECT_TRUE(SameDeviceType("QZ120exp", "QZ120"));
  EXPECT_TRUE(SameDeviceType("QZ120", "QZ120"));
  EXPECT_FALSE(SameDeviceType("QZ120", "QZ120exp"));
  EXPECT_FALSE(SameDeviceType("", "QZ120"));
}

TEST(SysDescr, UpTimeText) {
  const std::pair<const char*, const char*> cases[] = {
      {"8640000", "24 hours 0 min."}, {"5999", "0 hours 0 min."},   {"6000", "0 hours 1 min."},
      {"17640000", "49 hours 0 min."}, {"4294967295", "11930 hours 27 min."},
      {"-1", "???"},                   {"+100", "???"},              {"", "???"},
      {"No response", "???"},         {"4294967296", "???"},        {" 100", "???"}};
  for (const auto& [ticks, text] : cases) EXPECT_EQ(UpTimeText(ticks), text) << ticks;
}

TEST(ScanRange, AddressSequence) {
  auto sequence = [](uint32_t start, uint32_t stop) {
    std::vector<std::string> addresses;
    if (!ScanRangeHasAddresses(start, stop)) return addresses;
    for (std::optional<uint32_t> a = start; a; a = NextScanAddress(*a, stop)) addresses.push_back(DottedAddress(*a));
    return addresses;
  };
  EXPECT_EQ(sequence(AddressValue("10.0.0.250"), AddressValue("10.0.1.3")),
            (std::vector<std::string>{"10.0.0.250", "10.0.0.251", "10.0.0.252", "10.0.0.253", "10.0.0.254",
                                      "10.0.1.0", "10.0.1.1", "10.0.1.2", "10.0.1.3"}));
  EXPECT_EQ(sequence(AddressValue("10.0.0.255"), AddressValue("10.0.1.1")),
            (std::vector<std::string>{"10.0.0.255", "10.0.1.0", "10.0.1.1"}));
  EXPECT_EQ(sequence(AddressValue("10.0.0.7"), AddressValue("10.0.0.7")), (std::vector<std::string>{"10.0.0.7"}));
  EXPECT_TRUE(sequence(AddressValue("10.0.0.8"), AddressValue("10.0.0.7")).empty());
  EXPECT_TRUE(sequence(AddressValue("255.255.255.250"), AddressValue("255.255.255.255")).empty());
  EXPECT_EQ(sequence(AddressValue("255.255.255.253"), AddressValue("255.255.255.254")),
            (std::vector<std::string>{"255.255.255.253", "255.255.255.254"}));
}

TEST(ScanRange, ProgressStep) {
  const std::tuple<uint32_t, uint32_t, int32_t> cases[] = {
      {5, 5, 1000}, {5, 4, 1000}, {0, 10, 100}, {0, 3, 333}, {0, 1000, 1}, {0, 1001, 0}, {0, 0xFFFFFFFF, 1000}};
  for (const auto& [start, stop, step] : cases) EXPECT_EQ(ScanProgressStep(start, stop), step) << start << " " << stop;
}

TEST(MeasuredValue, Formatting) {
  struct Case {
    int64_t reply;
    int32_t offset, factor, decimals;
    const char* text;
  };
  const Case cases[] = {
      {1300, -100, 5, 2, "60.0"}, {1300, -100, 5, 0, "6000"}, {235, 0, 1, 1, "23.5"},
      {-5, 0, 1, 1, "-0.5"},      {7, 0, 1, 3, "0.0"},        {-7, 0, 1, 3, "0.0"},
      {25, 0, 1, 2, "0.3"},       {-25, 0, 1, 2, "-0.3"},     {5, 0, 1, -2, "5"},
      {2147483647, 1, 1, 0, "-2147483648"}, {65536, 0, 65536, 0, "0"},
      {123456, 0, 1, 1, "12345.6"}, {1, 0, 1, 200, "0.0"},
      // Counters, gauges and times past the signed range stay positive.
      {2147483648, 0, 1, 0, "2147483648"}, {4294967295, 0, 1, 0, "4294967295"}, {3000000000, -1, 2, 0, "5999999998"}};
  for (const auto& c : cases)
    EXPECT_EQ(FormatMeasuredValue(c.reply, c.offset, c.factor, c.decimals, '.'), c.text)
        << c.reply << " " << c.offset << " " << c.factor << " " << c.decimals;
  EXPECT_EQ(FormatMeasuredValue(235, 0, 1, 1, ','), "23,5");
}

TEST(MeasuredValue, TheHistoryKeepsWhatTheBoxRounds) {
  const std::tuple<int64_t, int32_t, int32_t, int32_t, double> cases[] = {
      {1234, 0, 1, 2, 12.34}, {1300, -100, 5, 2, 60.0}, {-25, 0, 1, 2, -0.25}, {7, 0, 1, 3, 0.007},
      {5, 0, 1, -2, 5}, {3000000000, -1, 2, 0, 5999999998.0}};
  for (const auto& [reply, offset, factor, decimals, number] : cases)
    EXPECT_DOUBLE_EQ(MeasuredNumber(reply, offset, factor, decimals), number) << reply << " " << decimals;
}

TEST(MeasuredValue, RepliesThatAreNumbers) {
  const std::pair<const char*, std::optional<int64_t>> cases[] = {
      {"0", 0}, {"-2147483648", -2147483648LL}, {"4294967295", 4294967295LL}, {"4294967296", std::nullopt},
      {"-2147483649", std::nullopt}, {"", std::nullopt}, {"12 V", std::nullopt}, {"abc", std::nullopt},
      {" 5", std::nullopt}, {"+5", std::nullopt}};
  for (const auto& [text, expected] : cases) {
    int64_t reply = -1;
    const bool parsed = ParseMeasuredReply(text, reply);
    EXPECT_EQ(parsed ? std::optional(reply) : std::nullopt, expected) << text;
  }
}

TEST(InterfaceLanguage, TheSettingElseTheSystemsLanguageWhenRussian) {
  struct Case {
    const char* setting;
    const char* systemLanguage;
    TInterfaceLanguage chosen;
  };
  const Case cases[] = {
      {"", "ru_RU", TInterfaceLanguage::Russian},        {"system", "ru", TInterfaceLanguage::Russian},
      {" System ", "ru_UA.UTF-8", TInterfaceLanguage::Russian}, {"", "C", TInterfaceLanguage::English},
      {"", "en_US", TInterfaceLanguage::English},       {"", "de_DE", TInterfaceLanguage::English},
      {"", "rus", TInterfaceLanguage::English},         {"en", "ru_RU", TInterfaceLanguage::English},
      {"EN", "ru_RU", TInterfaceLanguage::English},     {"ru", "C", TInterfaceLanguage::Russian},
      {"Ru", "en_GB", TInterfaceLanguage::Russian},     {"de", "ru_RU", TInterfaceLanguage::Russian},
      {"de", "en_GB", TInterfaceLanguage::English}};
  for (const Case& c : cases)
    EXPECT_EQ(ChooseInterfaceLanguage(ParseLanguageSetting(c.setting), c.systemLanguage), c.chosen)
        << "\"" << c.setting << "\" on " << c.systemLanguage;
  for (TLanguageSetting setting : {TLanguageSetting::System, TLanguageSetting::English, TLanguageSetting::Russian})
    EXPECT_EQ(ParseLanguageSetting(LanguageSettingText(setting)), setting);
}
