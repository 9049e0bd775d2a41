#pragma once
// An SNMPv2c trap as any sender, or a forger, would send it: its trap OID
// (of any type and length) and bindings.
#include <string>
#include <vector>

#include "ber.h"
#include "snmp_message.h"

namespace qz::test {

std::string TrapV2cDatagram(const std::string& trapOid, const std::vector<snmp::TSnmpVarBind>& bindings = {},
                            int32_t trapOidType = snmp::berObjectId, const std::string& community = "kelvor");

}  // namespace qz::test
