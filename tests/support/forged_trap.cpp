/*
 * Builds and encodes one trap message with the uptime first and the trap OID second, the order
 * SNMPv2 notifications require, and then the caller's bindings as given.
 */
#include "forged_trap.h"

#include "trap.h"

namespace qz::test {

std::string TrapV2cDatagram(const std::string& trapOid, const std::vector<snmp::TSnmpVarBind>& bindings,
                            int32_t trapOidType, const std::string& community) {
  snmp::TSnmpMessage message;
  // The version field counts from zero: 1 means SNMPv2c.
  message.Version = 1;
  message.Community = community;
  message.PDUType = snmp::pduTrapV2;
  message.MaxSize = 65000;
  message.AddVarBind("1.3.6.1.2.1.1.3.0", "1", snmp::berTimeTicks);
  message.AddVarBind("1.3.6.1.6.3.1.1.4.1.0", trapOid, trapOidType);
  for (const snmp::TSnmpVarBind& binding : bindings) message.AddVarBind(binding.OID, binding.Value, binding.ValueType);
  return message.EncodeMessage();
}

}  // namespace qz::test
