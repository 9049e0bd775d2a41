#pragma once
// Where confirmed changes go beside the desktop ([Route <name>] sections of
// the conf): by mail, to a webhook, or to a program, each route for the
// states, device types, address ranges and tags it names, and no oftener
// for a device than its repeat time. What a route sends is made here: one
// mail for a cycle's changes (its subject naming the worst), one JSON
// document, with every device text escaped for where it goes.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "conf_file.h"
#include "fleet_state.h"
#include "scan_range.h"

namespace qz::app {

enum class TRouteKind { Mail, Webhook, Program };

// The states a route is for: alarm (every state that needs the operator
// but silence), no answer (no answer, cannot be asked) and normal (back to
// normal).
enum class TRouteState { Alarm, NoAnswer, Normal };
std::optional<TRouteState> RouteStateOf(TFleetMark mark);

// [Tags]: a word given to addresses and ranges ("north = 10.0.4.0/22").
using TTags = std::map<std::string, std::vector<TAddressRange>>;

// The devices a route or a maintenance window is for (its Types=,
// Addresses= and Tags=): empty lists name every device; tags, when given,
// must include one of the device's.
struct TDevicesNamed {
  std::vector<std::string> Types;
  std::vector<TAddressRange> Addresses;
  std::vector<std::string> Tags;
  bool Include(const TTags& tags, const std::string& address, const std::string& type) const;
};
// Those of a section of the conf; what cannot be used is added to wrong.
TDevicesNamed DevicesNamedIn(const TConfFile& conf, const std::string& section, std::vector<std::string>& wrong);

struct TAlertRoute {
  std::string Name;
  TRouteKind Kind = TRouteKind::Program;
  std::vector<TRouteState> States;           // empty: none given, every state
  TDevicesNamed Devices;
  int64_t RepeatSeconds = 0;                 // a device's changes at most this often
  // Escalation: an alarm (or no answer) is sent only once it has lasted
  // this long unacknowledged, and again every EverySeconds (0: once) until
  // it is acknowledged or cleared; its clearing is sent when it was.
  int64_t AfterSeconds = 0;
  int64_t EverySeconds = 0;
  // Mail: the server (smtp://host:port, smtps://host:port), its account,
  // whether STARTTLS may be left out (Tls = off) and a bad certificate taken.
  std::string Server;
  std::string User;
  std::string Password;  // from the secrets file, never from the conf
  std::string From;
  std::vector<std::string> To;
  bool TlsRequired = true;
  bool Insecure = false;
  // Webhook: where the JSON goes, and the chat text field's template.
  std::string Url;
  std::string Template;
  // Program: its command line (the device's words follow as arguments).
  std::string Program;
};

struct TRoutes {
  std::vector<TAlertRoute> Routes;
  TTags Tags;
  // What cannot be used, one line each ("[Route night] Kind=fax is not mail,
  // webhook or program: the route is not used").
  std::vector<std::string> Problems;
};
// secrets: the secrets file ([Route <name>] Password).
TRoutes RoutesFromConf(const TConfFile& conf, const TConfFile& secrets);
// [Tags] alone; what cannot be used of it is added to problems.
TTags TagsFromConf(const TConfFile& conf, std::vector<std::string>& problems);


// The tags given to the address.
std::vector<std::string> TagsOf(const TTags& tags, const std::string& address);

// What a route hears of one device's confirmed change.
struct TRouteChange {
  std::string Address;
  std::string Name;  // as the operator knows it (its code page decoded)
  std::string Type;
  std::optional<TFleetMark> Was;  // none: the state it was first seen in
  TFleetMark Now = TFleetMark::Normal;
  std::string What;  // "Mains A on, Door off"
  int64_t AtMs = 0;
};

// Whether the route is for the change (state, type, address, tags).
bool RouteTakes(const TAlertRoute& route, const TTags& tags, const TRouteChange& change);

// The mail of a cycle's changes for a route: the subject names the worst
// change and how many more there are; the body lists at most mostListed
// changes, then "... and N more". Device texts never leave a header line.
struct TMailText {
  std::string Subject;
  std::string Body;
};
TMailText MailOf(const std::vector<TRouteChange>& changes, size_t mostListed = 100);
// The whole message as the SMTP server takes it: headers (a subject that is
// not ASCII as an encoded word), a blank line and the body, CR LF line ends.
std::string MailMessage(const TAlertRoute& route, const TMailText& mail, const std::string& date,
                        const std::string& messageId);

// The JSON document of a webhook: {"text": ..., "changes": [{device,
// address, type, state, was, what, at}]}; text is the route's template with
// {summary} and {changes} put in (escaped), or the summary.
std::string WebhookJson(const std::vector<TRouteChange>& changes, const std::string& textTemplate,
                        size_t mostListed = 100);

}  // namespace qz::app
