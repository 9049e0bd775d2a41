// The alert routes of the conf, which changes each takes, and what it sends.
#include <gtest/gtest.h>

#include "alert_routes.h"

using namespace qz::app;

namespace {

TConfFile Conf(const std::string& text) { return ParseConf(text); }

// Gives each test a change it can vary in one respect: unless told otherwise the device is a QZ300
// that was Normal before. A test that needs another type sets Type on the returned value.
TRouteChange Change(const std::string& address, const std::string& name, TFleetMark now,
                    std::optional<TFleetMark> was = TFleetMark::Normal, const std::string& what = "Mains A on") {
  // The last field is the time in milliseconds since 1970. Here it is 1797500000 seconds, which
  // the mail and the webhook write as 2026-12-17T09:33:20Z, so changing it breaks the expected
  // texts of both tests.
  return {address, name, "QZ300", was, now, what, 1'797'500'000'000};
}

}  // namespace

TEST(AlertRoutes, AreReadFromTheConfAndWhatCannotBeUsedIsSaid) {
  // The first conf holds the tags and routes, the second only a password. The two are matched by
  // section name, so [Route night] of the second completes the route of the first instead of
  // adding one.
  const TRoutes routes = RoutesFromConf(
      Conf("[Tags]\nnorth = 10.0.4.0/22, 10.0.9.7\n"
           "[Route night]\nKind = mail\nServer = smtp://mail.site:587\nUser = qz\nTo = a@site, b@site\n"
           "States = alarm, No answer\nTags = north\nRepeat = 15m\nAfter = 10m\nEvery = 1h\n"
           "[Route chat]\nKind = webhook\nUrl = https://chat.site/hook\nTemplate = :rotating_light: {summary}\n"
           "Types = QZ300\nAddresses = 127.0.0.1-127.0.0.9\n"
           "[Route page]\nKind = program\nProgram = /usr/local/bin/page\nTags = south\n"
           "[Route fax]\nKind = fax\n"
           "[Route bad]\nKind = mail\nServer = mail.site\nStates = alarm, sometimes\nRepeat = soon\nEvery = 5m\n"
           "[Route inject]\nKind = mail\nServer = smtp://m\nTo = a@site\\r\\nBcc: x@evil\n"),
      Conf("[Route night]\nPassword = s3cret\n"));
  // Six route sections leave four routes, in the order of the conf: night, chat, page, inject. fax
  // is dropped for its kind, bad for its server and recipients. page stays although its tag is
  // unknown, so a reported problem does not by itself remove a route.
  ASSERT_EQ(routes.Routes.size(), 4u);
  const TAlertRoute& night = routes.Routes[0];
  EXPECT_EQ(night.Name, "night");
  EXPECT_EQ(night.Kind, TRouteKind::Mail);
  EXPECT_EQ(night.Password, "s3cret");
  EXPECT_EQ(night.To, (std::vector<std::string>{"a@site", "b@site"}));
  // The conf writes "No answer" with a capital, and it is still recognised as the state.
  EXPECT_EQ(night.States, (std::vector<TRouteState>{TRouteState::Alarm, TRouteState::NoAnswer}));
  // Periods are kept in seconds: 15m is 15 * 60 = 900, 10m is 600 and 1h is 3600.
  EXPECT_EQ(night.RepeatSeconds, 900);
  EXPECT_EQ(night.AfterSeconds, 600);
  EXPECT_EQ(night.EverySeconds, 3600);
  EXPECT_TRUE(night.TlsRequired);
  EXPECT_EQ(routes.Routes[1].Template, ":rotating_light: {summary}");
  EXPECT_EQ(routes.Routes[2].Program, "/usr/local/bin/page");
  EXPECT_EQ(routes.Routes[3].Name, "inject");  // the escaped text is taken as it is: no line break in it
  // The whole list is compared, so wording, order and number of problems all count. A section
  // gives one entry however much is wrong in it: the five problems of bad are joined with "; ",
  // and the ending says whether the route was dropped.
  EXPECT_EQ(
      routes.Problems,
      (std::vector<std::string>{
          "[Route page] names the tag south, which [Tags] gives to no address",
          "[Route fax] Kind=fax is not mail, webhook or program: the route is not used",
          "[Route bad] States: \"sometimes\" is not alarm, no answer or normal; Repeat=soon is not a period (such "
          "as 90, 45m, 6h or 1d); Every goes with After; Server=mail.site is not smtp://HOST[:PORT] or "
          "smtps://HOST[:PORT]; To names nobody: the route is not used"}));
  EXPECT_EQ(TagsOf(routes.Tags, "10.0.5.1"), std::vector<std::string>{"north"});
  EXPECT_TRUE(TagsOf(routes.Tags, "10.0.9.8").empty());
}

TEST(AlertRoutes, TakeTheChangesOfTheirStatesTypesAddressesAndTags) {
  const TRoutes routes = RoutesFromConf(
      Conf("[Tags]\nnorth = 10.0.4.0/22\n"
           "[Route all]\nKind = program\nProgram = p\n"
           "[Route alarms north]\nKind = program\nProgram = p\nStates = alarm\nTags = north\n"
           "[Route silent 300]\nKind = program\nProgram = p\nStates = no answer\nTypes = QZ300\n"
           "Addresses = 127.0.0.0/24\n"),
      {});
  ASSERT_EQ(routes.Routes.size(), 3u);
  const struct {
    TRouteChange Change;
    bool All, AlarmsNorth, Silent300;
  } cases[] = {
      {Change("10.0.5.1", "A", TFleetMark::Alarm), true, true, false},
      {Change("10.0.5.1", "A", TFleetMark::LedUnknown), true, true, false},
      {Change("10.0.8.1", "A", TFleetMark::Alarm), true, false, false},
      {Change("10.0.5.1", "A", TFleetMark::Normal, TFleetMark::Alarm), true, false, false},
      {Change("127.0.0.5", "B", TFleetMark::NoAnswer), true, false, true},
      {Change("127.0.0.5", "B", TFleetMark::CannotAsk), true, false, true},
      {Change("127.0.1.5", "B", TFleetMark::NoAnswer), true, false, false},
      // The operator chose not to ask it: nobody is told.
      {Change("127.0.0.5", "B", TFleetMark::NotAsked), false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RouteTakes(routes.Routes[0], routes.Tags, c.Change), c.All) << c.Change.Address;
    EXPECT_EQ(RouteTakes(routes.Routes[1], routes.Tags, c.Change), c.AlarmsNorth) << c.Change.Address;
    EXPECT_EQ(RouteTakes(routes.Routes[2], routes.Tags, c.Change), c.Silent300) << c.Change.Address;
  }
  // The same change as the NoAnswer row that the third route takes, with only the type different,
  // so a refusal can come from nothing but the Types filter.
  TRouteChange otherType = Change("127.0.0.5", "B", TFleetMark::NoAnswer);
  otherType.Type = "QZ120";
  EXPECT_FALSE(RouteTakes(routes.Routes[2], routes.Tags, otherType));
}

// One mail a cycle: the subject names the worst change; the list is bounded;
// a device's text never leaves its header line.
TEST(AlertRoutes, AMailNamesTheWorstChangeAndKeepsDeviceTextsInTheirLines) {
  // Given in the order normal, alarm, no answer, so that the expected order alarm, no answer,
  // normal can come only from sorting by urgency.
  std::vector<TRouteChange> changes = {Change("127.0.0.7", "Back", TFleetMark::Normal, TFleetMark::Alarm, "Door off"),
                                       Change("127.0.0.5", "Hall\r\nBcc: x@evil", TFleetMark::Alarm),
                                       Change("127.0.0.6", "Yard", TFleetMark::NoAnswer)};
  // The 2 limits the lines of the body, not the count in the subject. Three changes give two lines
  // and "and 1 more" in the body, while the subject names one and says "and 2 more".
  const TMailText mail = MailOf(changes, 2);
  // CR and LF each become a space, which is why two spaces stand between Hall and Bcc.
  EXPECT_EQ(mail.Subject, "QZ Explorer: Hall  Bcc: x@evil (127.0.0.5): normal -> alarm: Mains A on (and 2 more)");
  EXPECT_EQ(mail.Body,
            "2026-12-17T09:33:20Z  Hall  Bcc: x@evil (127.0.0.5) QZ300: normal -> alarm: Mains A on\r\n"
            "2026-12-17T09:33:20Z  Yard (127.0.0.6) QZ300: normal -> no answer: Mains A on\r\n"
            "... and 1 more\r\n");
  TAlertRoute route;
  route.From = "qz@site";
  route.To = {"a@site", "b@site"};
  const std::string message = MailMessage(route, mail, "Thu, 17 Dec 2026 09:33:20 +0000", "<1@qz>");
  // The headers end at the first empty line. The body repeats the device's name, so only this part
  // is searched.
  const std::string headers = message.substr(0, message.find("\r\n\r\n"));
  // The text "Bcc:" is still in the subject; what must not happen is that it starts a line, where
  // it would be a header of its own.
  EXPECT_EQ(headers.find("\r\nBcc"), std::string::npos) << headers;
  EXPECT_NE(headers.find("\r\nTo: a@site, b@site\r\n"), std::string::npos) << headers;
  // A subject that is not ASCII goes as an encoded word.
  const TMailText russian = MailOf({Change("127.0.0.5", "Зал", TFleetMark::Alarm)});
  EXPECT_NE(MailMessage(route, russian, "d", "<2@qz>").find("\r\nSubject: =?UTF-8?B?"), std::string::npos);
  // The first state a device is seen in, when it needs the operator.
  EXPECT_EQ(MailOf({Change("127.0.0.5", "Hall", TFleetMark::Alarm, std::nullopt, "")}).Subject,
            "QZ Explorer: Hall (127.0.0.5): alarm when first polled");
}

TEST(AlertRoutes, AWebhookGetsJsonWithTheTemplatesText) {
  // The first name contains quotes and a backslash, the characters JSON must escape; a plain one
  // follows to show how the list is separated.
  const std::string json = WebhookJson(
      {Change("127.0.0.5", "Hall \"2\"\\", TFleetMark::Alarm), Change("127.0.0.6", "Yard", TFleetMark::Normal)},
      "QZ: {summary}");
  // {summary} is the text of a mail's subject without "QZ Explorer: ". Its "and 1 more" counts the
  // changes it does not name, whereas the field "more" is 0 because both changes are in the list.
  // Yard goes from normal to normal only because Change fills in Normal as the state before.
  EXPECT_EQ(json,
            "{\"text\": \"QZ: Hall \\\"2\\\"\\\\ (127.0.0.5): normal -> alarm: Mains A on (and 1 more)\", \"changes\": "
            "[{\"device\": \"Hall \\\"2\\\"\\\\\", \"address\": \"127.0.0.5\", \"type\": \"QZ300\", \"state\": "
            "\"alarm\", \"was\": \"normal\", \"what\": \"Mains A on\", \"at\": \"2026-12-17T09:33:20Z\"}, "
            "{\"device\": \"Yard\", \"address\": \"127.0.0.6\", \"type\": \"QZ300\", \"state\": \"normal\", \"was\": "
            "\"normal\", \"what\": \"Mains A on\", \"at\": \"2026-12-17T09:33:20Z\"}], \"more\": 0}");
}
