// Encoding and decoding of typical messages, and the loopback GET round
// trip of our client beside net-snmp's own synchronous call against the same
// agent of the device lab: in SNMPv1, and in SNMPv3 with SHA-256 and AES
// (authPriv), where the client's CPU time counts too.
#include <benchmark/benchmark.h>

#include <cstring>

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include "netns.h"
#include "peers.h"
#include "snmp_exchange.h"
#include "snmp_message.h"
#include "snmp_session.h"

using namespace qz::snmp;

namespace {

// main repeats this address, the user and both passwords as literal text in the lab's description,
// so a change here must be made there too.
const char* kAgent = "127.0.0.35";
const char* kOid = "1.3.6.1.2.1.1.5.0";
const char* kV3User = "benchuser";
const char* kAuthPassword = "authpass123";
const char* kPrivPassword = "privpass123";

// Encoded by the same class that the decoding benchmark then tests, with the OID that benchmark
// looks up.
ByteString TypicalResponse() {
  TSnmpMessage reply;
  reply.PDUType = pduGetResponse;
  reply.AddVarBind(kOid, "Rack 3 station", berOctetString);
  return reply.EncodeMessage();
}

// The message is built anew in each iteration, so its construction and the added variable are
// timed along with the encoding. DoNotOptimize keeps the compiler from dropping the unused result.
void EncodeGetRequest(benchmark::State& state) {
  for (auto _ : state) {
    TSnmpMessage query;
    query.PDUType = pduGetRequest;
    query.AddVarBind(kOid, {}, berNull);
    benchmark::DoNotOptimize(query.EncodeMessage());
  }
}
BENCHMARK(EncodeGetRequest);

void DecodeGetResponse(benchmark::State& state) {
  // Encoded once, outside the timed loop, so that only decoding and the lookup are measured.
  const ByteString bytes = TypicalResponse();
  for (auto _ : state) {
    TSnmpMessage reply;
    benchmark::DoNotOptimize(reply.DecodeMessage(bytes));
    benchmark::DoNotOptimize(reply.FindValue(kOid));
  }
}
BENCHMARK(DecodeGetResponse);

void OurGetRoundTrip(benchmark::State& state) {
  std::string value;
  for (auto _ : state)
    if (!SnmpGetRequest(kOid, "kelvor", kAgent, 1000, value)) state.SkipWithError("no answer");
}
// Most of a round trip is waiting, which processor time would miss, so wall time decides the
// iteration count. UseRealTime also adds "/real_time" to the benchmark's name, and RatioReporter
// matches that full name.
BENCHMARK(OurGetRoundTrip)->UseRealTime();

void NetSnmpGetRoundTrip(benchmark::State& state) {
  netsnmp_session settings;
  // Fills in the library's defaults, so it must come before the fields are set.
  snmp_sess_init(&settings);
  settings.peername = const_cast<char*>(kAgent);
  settings.version = SNMP_VERSION_1;
  settings.community = reinterpret_cast<u_char*>(const_cast<char*>("kelvor"));
  // The length of "kelvor" without its terminator; it must change with the community.
  settings.community_len = 6;
  settings.retries = 0;
  // Net-snmp counts in microseconds: 1,000,000 is one second, the same as the 1000 ms given to our
  // client.
  settings.timeout = 1000000;
  netsnmp_session* session = snmp_open(&settings);
  if (!session) {
    state.SkipWithError("snmp_open failed");
    return;
  }
  oid name[MAX_OID_LEN];
  // Goes in as the room in the array and comes back as the number of parts read: 9 for kOid.
  size_t nameLength = MAX_OID_LEN;
  read_objid(kOid, name, &nameLength);
  for (auto _ : state) {
    // A new request is needed each time, because the library takes over and frees the one it
    // sends. The response belongs to the caller, who frees it below.
    netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_GET);
    snmp_add_null_var(pdu, name, nameLength);
    netsnmp_pdu* response = nullptr;
    if (snmp_synch_response(session, pdu, &response) != STAT_SUCCESS) state.SkipWithError("no answer");
    if (response) snmp_free_pdu(response);
  }
  snmp_close(session);
}
BENCHMARK(NetSnmpGetRoundTrip)->UseRealTime();

void OurV3AuthPrivGetRoundTrip(benchmark::State& state) {
  TCredentials credentials;
  credentials.Version = TSnmpVersion::V3;
  credentials.User = {kV3User, TAuthProtocol::Sha256, kAuthPassword, TPrivProtocol::Aes128, kPrivPassword};
  TSnmpSession session(kAgent, credentials, 1000, 1);
  // The engine's discovery and the keys belong to the session, not to each GET.
  if (!session.Get({kOid}).Answered()) state.SkipWithError("no answer");
  for (auto _ : state)
    if (!session.Get({kOid}).Answered()) state.SkipWithError("no answer");
}
// Without UseRealTime the name has no suffix, which is how RatioReporter looks for it; adding it
// here would leave the SNMPv3 line unprinted.
BENCHMARK(OurV3AuthPrivGetRoundTrip);

void NetSnmpV3AuthPrivGetRoundTrip(benchmark::State& state) {
  netsnmp_session settings;
  snmp_sess_init(&settings);
  settings.peername = const_cast<char*>(kAgent);
  settings.version = SNMP_VERSION_3;
  settings.securityName = const_cast<char*>(kV3User);
  settings.securityNameLen = std::strlen(kV3User);
  settings.securityLevel = SNMP_SEC_LEVEL_AUTHPRIV;
  settings.securityAuthProto = usmHMAC192SHA256AuthProtocol;
  settings.securityAuthProtoLen = OID_LENGTH(usmHMAC192SHA256AuthProtocol);
  // Holds the key buffer's capacity at first; generate_Ku replaces it with the length of the key
  // it wrote.
  settings.securityAuthKeyLen = USM_AUTH_KU_LEN;
  settings.securityPrivProto = usmAESPrivProtocol;
  settings.securityPrivProtoLen = USM_PRIV_PROTO_AES_LEN;
  settings.securityPrivKeyLen = USM_PRIV_KU_LEN;
  // Turns a password into a user key with the authentication hash, SHA-256 here. The privacy key
  // is made with that hash too, so the authentication protocol must be set before either call.
  const auto ku = [&](const char* password, u_char* key, size_t* length) {
    return generate_Ku(settings.securityAuthProto, static_cast<u_int>(settings.securityAuthProtoLen),
                       reinterpret_cast<const u_char*>(password), std::strlen(password), key, length) == SNMPERR_SUCCESS;
  };
  settings.retries = 0;
  settings.timeout = 1000000;
  netsnmp_session* session = nullptr;
  // The order matters: snmp_open runs only when both keys have been made, since it takes them from
  // settings.
  if (!ku(kAuthPassword, settings.securityAuthKey, &settings.securityAuthKeyLen) ||
      !ku(kPrivPassword, settings.securityPrivKey, &settings.securityPrivKeyLen) || !(session = snmp_open(&settings))) {
    state.SkipWithError("no net-snmp session");
    return;
  }
  oid name[MAX_OID_LEN];
  size_t nameLength = MAX_OID_LEN;
  read_objid(kOid, name, &nameLength);
  const auto get = [&] {
    netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_GET);
    snmp_add_null_var(pdu, name, nameLength);
    netsnmp_pdu* response = nullptr;
    const bool answered = snmp_synch_response(session, pdu, &response) == STAT_SUCCESS;
    if (response) snmp_free_pdu(response);
    return answered;
  };
  // One GET outside the timed loop, as in our client's benchmark, so that first-use work does not
  // count for either side.
  if (!get()) state.SkipWithError("no answer");
  for (auto _ : state)
    if (!get()) state.SkipWithError("no answer");
  snmp_close(session);
}
BENCHMARK(NetSnmpV3AuthPrivGetRoundTrip);

// Prints the round trips side by side with their ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // The figures are kept in members because the runs to compare can arrive in separate calls; the
  // ratios have to wait for Finalize.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      // The adjusted time is per iteration and in the benchmark's unit, nanoseconds by default.
      // Finalize divides by 1000 for microseconds, so 50,000 prints as 50.0 us; setting another
      // unit on a benchmark would break that.
      if (run.benchmark_name() == "OurGetRoundTrip/real_time") ours_ = run.GetAdjustedRealTime();
      if (run.benchmark_name() == "NetSnmpGetRoundTrip/real_time") theirs_ = run.GetAdjustedRealTime();
      if (run.benchmark_name() == "OurV3AuthPrivGetRoundTrip") oursV3_ = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
      if (run.benchmark_name() == "NetSnmpV3AuthPrivGetRoundTrip")
        theirsV3_ = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    // A time stays 0 if its benchmark was filtered out on the command line; the check then drops
    // the line and avoids dividing by zero.
    if (ours_ > 0 && theirs_ > 0)
      std::printf("GET round trip on loopback: ours %.1f us, net-snmp %.1f us, ratio %.2f\n", ours_ / 1000,
                  theirs_ / 1000, ours_ / theirs_);
    if (oursV3_.Real > 0 && theirsV3_.Real > 0)
      std::printf(
          "SNMPv3 authPriv (SHA-256, AES) GET on loopback: round trip ours %.1f us, net-snmp %.1f us, ratio %.2f; "
          "client CPU ours %.1f us, net-snmp %.1f us, ratio %.2f\n",
          oursV3_.Real / 1000, theirsV3_.Real / 1000, oursV3_.Real / theirsV3_.Real, oursV3_.Cpu / 1000,
          theirsV3_.Cpu / 1000, oursV3_.Cpu / theirsV3_.Cpu);
  }

 private:
  double ours_ = 0;
  double theirs_ = 0;
  struct TTimes {
    double Real = 0;
    double Cpu = 0;
  };
  TTimes oursV3_, theirsV3_;
};

}  // namespace

int main(int argc, char** argv) {
  qz::test::EnterTestNetwork();
  // Declared outside the if so that the lab lives until main returns and can answer throughout the
  // runs. Without the peers it stays null, and the encoding and decoding benchmarks still give
  // figures.
  std::unique_ptr<qz::test::DeviceLab> lab;
  if (qz::test::SnmpPeersUnavailable().empty())
    lab = std::make_unique<qz::test::DeviceLab>("[127.0.0.35]\ntype = QZ120\nname = Rack 3 station\n"
                                                    "user benchuser = SHA-256 authpass123 AES privpass123\n");
  else
    std::printf("round trips skipped: %s\n", qz::test::SnmpPeersUnavailable().c_str());
  // This and the next setting must come before init_snmp, which acts on them. The second keeps the
  // machine's own net-snmp configuration files from affecting the figures.
  setenv("MIBS", "", 1);
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
  init_snmp("qz_bench");
  // Takes the benchmark library's own flags, such as a filter, out of argv; it must run before the
  // benchmarks do.
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  return 0;
}
