/*
 * Builds alert routes from the conf file's route and tag sections, decides which device changes a
 * route takes, and words those changes as mail or JSON. RoutesFromConf reads the tags first,
 * because the routes' tag names are checked against them; a route with an unusable value is left
 * out and the reason goes to Problems. RouteTakes then tests one change by its state and its
 * device. MailOf and WebhookJson both put the worst change first and share the same summary and
 * line list. Nothing is sent from here.
 */
#include "alert_routes.h"

#include <algorithm>

#include "event_log.h"
#include "inventory.h"
#include "text.h"

namespace qz::app {
namespace {

constexpr const char* kRoutePrefix = "Route ";

// Only ASCII letters change, whatever the locale, so the bytes of UTF-8 characters pass through
// untouched.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool InRanges(const std::vector<TAddressRange>& ranges, const std::string& address) {
  const std::optional<TAddressRange> one = ParseAddressRange(address);
  return one && std::any_of(ranges.begin(), ranges.end(), [&](const TAddressRange& range) {
           return one->First >= range.First && one->First <= range.Last;
         });
}

// A text that stays on its header line: line breaks and other control
// characters become spaces; at most mostBytes (cut at a character's start).
std::string HeaderText(const std::string& text, size_t mostBytes) {
  std::string line;
  // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8 text
  // would be taken for control characters.
  for (const char c : text) line += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? ' ' : c;
  if (line.size() > mostBytes) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut moves back to that
    // character's first byte. With a limit of 5 and a two-byte character at offsets 4 and 5, the
    // cut moves from 5 to 4 and the character is dropped whole.
    size_t cut = mostBytes;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    line = line.substr(0, cut) + "...";
  }
  return line;
}

std::string Base64(const std::string& bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string encoded;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // Three bytes form 24 bits, read as four 6-bit digits. Missing bytes count as zero bits, and
    // digits made only of them become "=": the single byte "A" gives 0x410000 and so "QQ==".
    uint32_t group = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (i + 1 < bytes.size()) group |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    if (i + 2 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 2]);
    encoded += kDigits[(group >> 18) & 63];
    encoded += kDigits[(group >> 12) & 63];
    encoded += i + 1 < bytes.size() ? kDigits[(group >> 6) & 63] : '=';
    encoded += i + 2 < bytes.size() ? kDigits[group & 63] : '=';
  }
  return encoded;
}

// A header's text as mail carries it: as it is when ASCII, else as an
// encoded word of UTF-8 (RFC 2047).
std::string HeaderWord(const std::string& text) {
  const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return ascii ? text : "=?UTF-8?B?" + Base64(text) + "?=";
}

std::string StateChangeWords(const TRouteChange& change) {
  // Was is empty when there is no former state to compare with, and the words then say so instead
  // of showing an arrow.
  std::string words = change.Was ? std::string(FleetMarkName(*change.Was)) + " -> " + FleetMarkName(change.Now)
                                 : std::string(FleetMarkName(change.Now)) + " when first polled";
  return change.What.empty() ? words : words + ": " + change.What;
}

// One line of a mail or a chat message: a device's texts on it, their line breaks made spaces.
std::string ChangeLine(const TRouteChange& change) {
  constexpr size_t kMostLineBytes = 1000;
  return HeaderText(UtcTimestamp(change.AtMs) + "  " + DeviceLabel(change.Name, change.Address) + " " + change.Type +
                        ": " + StateChangeWords(change),
                    kMostLineBytes);
}

// The changes the worst first (the state that needs the operator most), then in time.
std::vector<TRouteChange> WorstFirst(std::vector<TRouteChange> changes) {
  // This relies on the marks' enum values rising with urgency. The stable sort keeps equal marks
  // in the order they came, so they are in time order only if the caller passed them that way.
  std::stable_sort(changes.begin(), changes.end(),
                   [](const TRouteChange& a, const TRouteChange& b) { return a.Now > b.Now; });
  return changes;
}

// Expects the list already sorted by WorstFirst, as it names only the front change and counts the
// others: four changes end in "(and 3 more)".
std::string Summary(const std::vector<TRouteChange>& worstFirst) {
  if (worstFirst.empty()) return {};
  const TRouteChange& worst = worstFirst.front();
  std::string summary = DeviceLabel(worst.Name, worst.Address) + ": " + StateChangeWords(worst);
  if (worstFirst.size() > 1) summary += " (and " + std::to_string(worstFirst.size() - 1) + " more)";
  return summary;
}

// With five changes and a limit of three, this gives three lines and then "... and 2 more". The
// caller chooses the line end: CR LF for mail, LF for the webhook text.
std::string Listed(const std::vector<TRouteChange>& worstFirst, size_t mostListed, const std::string& lineEnd) {
  std::string lines;
  for (size_t i = 0; i < worstFirst.size() && i < mostListed; ++i) lines += ChangeLine(worstFirst[i]) + lineEnd;
  if (worstFirst.size() > mostListed)
    lines += "... and " + std::to_string(worstFirst.size() - mostListed) + " more" + lineEnd;
  return lines;
}

}  // namespace

// A device that was not asked has no state, which makes RouteTakes refuse the change. Marks
// without a case of their own count as Alarm, so a mark added to the enum later does too unless it
// gets a case here.
std::optional<TRouteState> RouteStateOf(TFleetMark mark) {
  switch (mark) {
    case TFleetMark::Normal:
      return TRouteState::Normal;
    case TFleetMark::NotAsked:
      return std::nullopt;
    case TFleetMark::NoAnswer:
    case TFleetMark::CannotAsk:
      return TRouteState::NoAnswer;
    default:
      return TRouteState::Alarm;
  }
}

TTags TagsFromConf(const TConfFile& conf, std::vector<std::string>& problems) {
  TTags tags;
  for (const auto& entry : conf.Entries()) {
    if (entry.Section != "Tags") continue;
    const TScanRanges ranges = ParseScanRanges(entry.Value);
    for (const std::string& wrong : ranges.NotRanges)
      problems.push_back("[Tags] " + entry.Key + ": \"" + wrong + "\" is not an address or a range");
    // The entry is created even when none of its ranges parsed, so a route that names this tag is
    // not also reported for an unknown tag. Lines whose trimmed keys are equal add their ranges to
    // the same tag.
    auto& tagged = tags[Trimmed(entry.Key, " \t")];
    tagged.insert(tagged.end(), ranges.Ranges.begin(), ranges.Ranges.end());
  }
  return tags;
}

// All three filters must pass, and an empty filter lets every device through. Within a filter one
// match is enough: two types and one tag take a device of either type, provided its address has
// the tag. Types and tags are compared exactly, including case.
bool TDevicesNamed::Include(const TTags& tags, const std::string& address, const std::string& type) const {
  if (!Types.empty() && std::find(Types.begin(), Types.end(), type) == Types.end()) return false;
  if (!Addresses.empty() && !InRanges(Addresses, address)) return false;
  if (Tags.empty()) return true;
  const std::vector<std::string> given = TagsOf(tags, address);
  return std::any_of(Tags.begin(), Tags.end(), [&](const std::string& tag) {
    return std::find(given.begin(), given.end(), tag) != given.end();
  });
}

// Bad address texts are added to wrong while the good ranges are kept, so the caller decides what
// a mistake costs. RoutesFromConf drops the route for it.
TDevicesNamed DevicesNamedIn(const TConfFile& conf, const std::string& section, std::vector<std::string>& wrong) {
  const auto value = [&](const char* key) { return Trimmed(conf.Value(section + "/" + key), " \t"); };
  TDevicesNamed named;
  named.Types = ListItems(value("Types"), ',');
  const TScanRanges addresses = ParseScanRanges(value("Addresses"));
  named.Addresses = addresses.Ranges;
  for (const std::string& notRange : addresses.NotRanges)
    wrong.push_back("Addresses: \"" + notRange + "\" is not an address or a range");
  named.Tags = ListItems(value("Tags"), ',');
  return named;
}

TRoutes RoutesFromConf(const TConfFile& conf, const TConfFile& secrets) {
  TRoutes routes;
  routes.Tags = TagsFromConf(conf, routes.Problems);
  for (const std::string& section : SectionsNamed(conf, kRoutePrefix)) {
    TAlertRoute route;
    // The route's name is what follows the prefix: section "Route Night shift" gives "Night
    // shift".
    route.Name = Trimmed(section.substr(std::string(kRoutePrefix).size()), " \t");
    const auto value = [&](const char* key) { return Trimmed(conf.Value(section + "/" + key), " \t"); };
    std::vector<std::string> wrong;  // why the route cannot be used
    // A missing Kind reads as an empty text and ends up among the wrong values, so every route has
    // to state one.
    const std::string kind = Lower(value("Kind"));
    if (kind == "mail")
      route.Kind = TRouteKind::Mail;
    else if (kind == "webhook")
      route.Kind = TRouteKind::Webhook;
    else if (kind == "program")
      route.Kind = TRouteKind::Program;
    else
      wrong.push_back("Kind=" + kind + " is not mail, webhook or program");
    // Lowering the whole list first lets "No Answer" match. Without any items the route's list
    // stays empty, which RouteTakes reads as every state.
    for (const std::string& state : ListItems(Lower(value("States")), ',')) {
      if (state == "alarm")
        route.States.push_back(TRouteState::Alarm);
      else if (state == "no answer")
        route.States.push_back(TRouteState::NoAnswer);
      else if (state == "normal")
        route.States.push_back(TRouteState::Normal);
      else
        wrong.push_back("States: \"" + state + "\" is not alarm, no answer or normal");
    }
    route.Devices = DevicesNamedIn(conf, section, wrong);
    // An unknown tag goes to Problems and not to wrong, so the route stays in use, though that tag
    // matches no device.
    for (const std::string& tag : route.Devices.Tags)
      if (!routes.Tags.count(tag))
        routes.Problems.push_back("[" + section + "] names the tag " + tag + ", which [Tags] gives to no address");
    const auto period = [&](const char* key, int64_t& seconds) {
      const std::string text = value(key);
      // An empty text or "0" returns before parsing, so the field keeps the value it had in the
      // new route.
      if (text.empty() || text == "0") return;
      if (const std::optional<int64_t> parsed = ConfPeriodSeconds(text))
        seconds = *parsed;
      else
        wrong.push_back(std::string(key) + "=" + text + " is not a period (such as 90, 45m, 6h or 1d)");
    };
    period("Repeat", route.RepeatSeconds);
    period("After", route.AfterSeconds);
    period("Every", route.EverySeconds);
    if (route.EverySeconds > 0 && route.AfterSeconds == 0) wrong.push_back("Every goes with After");
    route.Insecure = Lower(value("Insecure")) == "yes" || value("Insecure") == "1";
    // An unknown kind leaves route.Kind at its initial value, so the text is tested as well.
    // Otherwise such a route would also be blamed for missing settings of a kind nobody asked for.
    if (route.Kind == TRouteKind::Mail && kind == "mail") {
      route.Server = value("Server");
      route.User = value("User");
      // The password comes from the separate secrets file under the same section name, and is not
      // trimmed here as the other mail values are.
      route.Password = secrets.Value(section + "/Password");
      route.From = value("From").empty() ? "qz-explorer@localhost" : value("From");
      route.To = ListItems(value("To"), ',');
      // Only "off", in any case of letters, lifts the requirement; a missing or misspelt value
      // leaves TLS required.
      route.TlsRequired = Lower(value("Tls")) != "off";
      if (route.Server.rfind("smtp://", 0) != 0 && route.Server.rfind("smtps://", 0) != 0)
        wrong.push_back("Server=" + route.Server + " is not smtp://HOST[:PORT] or smtps://HOST[:PORT]");
      if (route.To.empty()) wrong.push_back("To names nobody");
      // HeaderText alters control characters and shortens longer texts. An address it returns
      // unchanged therefore has no line break that would begin another header line, and is at most
      // 320 bytes long.
      const auto addressText = [](const std::string& address) { return HeaderText(address, 320) == address; };
      if (!addressText(route.From) || !std::all_of(route.To.begin(), route.To.end(), addressText))
        wrong.push_back("From and To must be plain addresses");
    } else if (route.Kind == TRouteKind::Webhook && kind == "webhook") {
      route.Url = value("Url");
      route.Template = conf.Value(section + "/Template");
      if (route.Url.rfind("http://", 0) != 0 && route.Url.rfind("https://", 0) != 0)
        wrong.push_back("Url=" + route.Url + " is not http:// or https://");
    } else if (route.Kind == TRouteKind::Program && kind == "program") {
      route.Program = value("Program");
      if (route.Program.empty()) wrong.push_back("Program names no program");
    }
    // One wrong value is enough to leave the route out, but all of them have been collected by
    // now, so the operator sees them in one message. The sections after it are still read.
    if (wrong.empty()) {
      routes.Routes.push_back(std::move(route));
      continue;
    }
    routes.Problems.push_back("[" + section + "] " + Joined(wrong, "; ") + ": the route is not used");
  }
  return routes;
}

// Tags are worked out from the ranges on each call, so an address can have several tags or none.
std::vector<std::string> TagsOf(const TTags& tags, const std::string& address) {
  std::vector<std::string> given;
  for (const auto& [tag, ranges] : tags)
    if (InRanges(ranges, address)) given.push_back(tag);
  return given;
}

bool RouteTakes(const TAlertRoute& route, const TTags& tags, const TRouteChange& change) {
  const std::optional<TRouteState> state = RouteStateOf(change.Now);
  if (!state) return false;
  // An empty list of states sets no condition, like the empty filters in Include.
  if (!route.States.empty() && std::find(route.States.begin(), route.States.end(), *state) == route.States.end())
    return false;
  return route.Devices.Include(tags, change.Address, change.Type);
}

TMailText MailOf(const std::vector<TRouteChange>& changes, size_t mostListed) {
  const std::vector<TRouteChange> worstFirst = WorstFirst(changes);
  // The limit applies to the text before HeaderWord encodes it; Base64 makes a non-ASCII subject
  // about a third longer.
  constexpr size_t kMostSubjectBytes = 200;
  return {HeaderText("QZ Explorer: " + Summary(worstFirst), kMostSubjectBytes),
          Listed(worstFirst, mostListed, "\r\n")};
}

std::string MailMessage(const TAlertRoute& route, const TMailText& mail, const std::string& date,
                        const std::string& messageId) {
  std::string to;
  for (const std::string& address : route.To) to += (to.empty() ? "" : ", ") + address;
  // Each header line ends in CR LF, and the empty line after the last one separates the headers
  // from the body. Date and message id go in just as the caller gives them.
  return "From: " + route.From + "\r\nTo: " + to + "\r\nSubject: " + HeaderWord(mail.Subject) + "\r\nDate: " + date +
         "\r\nMessage-ID: " + messageId +
         "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" +
         mail.Body;
}

std::string WebhookJson(const std::vector<TRouteChange>& changes, const std::string& textTemplate, size_t mostListed) {
  const std::vector<TRouteChange> worstFirst = WorstFirst(changes);
  std::string text = textTemplate.empty() ? "{summary}" : textTemplate;
  const auto put = [&text](const std::string& field, const std::string& value) {
    // The search continues after the inserted value, so a value that contains its own placeholder
    // cannot keep the loop running forever.
    for (size_t at = text.find(field); at != std::string::npos; at = text.find(field, at + value.size()))
      text.replace(at, field.size(), value);
  };
  put("{summary}", Summary(worstFirst));
  put("{changes}", Listed(worstFirst, mostListed, "\n"));
  std::string json = "{\"text\": " + JsonString(text) + ", \"changes\": [";
  // Uses the same limit as the listed text, so both leave out the same changes.
  for (size_t i = 0; i < worstFirst.size() && i < mostListed; ++i) {
    const TRouteChange& change = worstFirst[i];
    // Every text goes through JsonString, which supplies the quotes. A change without a former
    // state gets a bare null for "was", so a receiver can tell it from a state name.
    json += std::string(i ? ", " : "") + "{\"device\": " + JsonString(change.Name) +
            ", \"address\": " + JsonString(change.Address) + ", \"type\": " + JsonString(change.Type) +
            ", \"state\": " + JsonString(FleetMarkName(change.Now)) +
            ", \"was\": " + (change.Was ? JsonString(FleetMarkName(*change.Was)) : "null") +
            ", \"what\": " + JsonString(change.What) + ", \"at\": " + JsonString(UtcTimestamp(change.AtMs)) + "}";
  }
  // The sizes are unsigned, so 2 - 5 would wrap to a huge number; the comparison gives 0 instead.
  const size_t more = worstFirst.size() > mostListed ? worstFirst.size() - mostListed : 0;
  return json + "], \"more\": " + std::to_string(more) + "}";
}

}  // namespace qz::app
