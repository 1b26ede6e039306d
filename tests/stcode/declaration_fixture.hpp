/*
 * Holds one declaration text that touches the general section, variables, arrays, platform lists
 * and Modbus areas, so several tests can decode the same input.
 */
#pragma once
// A small library declaration of the declaration view, shared by the tests that read one.
#include <string>

namespace kodrun::stcode::test {

// Tests reach entries by position, such as the fourth temporary for the empty platform list, so
// new entries belong at the end of a section. The platform limit is written in several forms on
// purpose: as platforms, as platform, as a single word and as an empty list. The unknown futureKey
// must not stop the decoding.
inline const std::string kBoilerDeclaration = R"(
general:
  name: Boiler
  type: FB_Boiler
  description: Gas boiler
  version: 1.0.0
  nonPersistent: true
  globalStruct:
    structureName: ST_Boiler
    variableName: gBoiler
  futureKey: ignored
inputs:
  - name: Setpoint
    comment: Flow temperature setpoint
    type:
      baseType: REAL
      initialValue: "60.0"
    attribute:
      - name: symbol
        value: readwrite
    parameters:
      - PAR_DATA: Source
  - name: Limits
    type:
      baseType: ST_Limits
      variables:
        - name: Hi
          type: {baseType: REAL}
          attribute:
            - {name: symbol, value: read, platform: [CODESYS]}
          platform: [CODESYS]
outputs:
  - name: Running
    type: {baseType: BOOL}
    attribute:
      - {name: symbol, value: read}
temps:
  - name: tAll
    type: {baseType: INT}
  - name: tCodesys
    type: {baseType: "ARRAY[1..8] OF $LibraryNamespace.ST_Value"}
    platforms: [CODESYS]
  - name: tTwincat
    type: {baseType: INT}
    platforms: [TWINCAT]
  - name: tEmptyList
    type:
      baseType: WORD
      array:
        size: 2
        initialValues:
          - {value: "1", quantity: 2}
    platforms: []
locals:
  - name: lCount
    type: {baseType: DINT}
modbus:
  coils:
    - {name: Cmd_On, type: BOOL, offset: 0}
  inputRegister32:
    - {name: Values, type: REAL, offset: 2, array: 3, platform: CODESYS}
  holdingRegister16: []
)";

}  // namespace kodrun::stcode::test
