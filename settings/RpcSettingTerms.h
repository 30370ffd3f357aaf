#pragma once

#include <QString>

#include <optional>

class JSONValue;
struct RpcInfo;

// The kinds of settings that the rows and sections tell apart, and the texts they show.
// Names, routes and types compare exactly and case-sensitively.
namespace RpcSettingTerms {

bool isCapture(const RpcInfo& rpc);  // base type "capture" or name ending ".capture"
bool isAction(const RpcInfo& rpc);   // writable, metadata, base type "unit"
bool isSwitch(const RpcInfo& rpc);   // metadata, base type "bool"
bool isListed(const RpcInfo& rpc);   // shown in the settings sections
bool isEditable(const RpcInfo& rpc); // has a steppable field in the Tab chain
// Has a control the keyboard can use: an editable field, a writable switch, or a button that
// runs an action or triggers a capture.
bool isTabStop(const RpcInfo& rpc);
bool isSliderCapable(const RpcInfo& rpc);
bool isFloat(const RpcInfo& rpc);  // numeric, not integer
bool canWrite(const RpcInfo& rpc); // writable and with metadata

// "action", "capture", "bool", the trimmed argType ("unit" reads "string"), or "missing".
QString displayType(const RpcInfo& rpc);
// The last non-empty piece of the name split at "."; the whole name when none is left.
QString actionButtonTitle(const QString& name);
// Whether a value turns a switch on.
bool enableValue(const std::optional<JSONValue>& value);
// The text of a value in a setting row's field.
QString valueText(const RpcInfo& rpc, const JSONValue& value);
// The text that writes the value back unchanged: every digit of a number (a whole number of an
// integer setting written out), the value's own text otherwise.
QString exactText(const RpcInfo& rpc, const JSONValue& value);

} // namespace RpcSettingTerms

// "%.3f" of a float setting's value; a finite value below 0.0005 in magnitude prints as 0.
QString fixedRPCFloatText(double value);
// "%.0f" of the value rounded half away from zero; never "-0".
QString roundedIntegerText(double value);
