// The connection dialogs: "Choose A Connection" (NetConnection::NetConnectDialog) and
// "Input", which asks for one text of at most 32 characters.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "game/net/connection/net_connection.h"
#include "platform/display/dialog.h"

// The two dialogs' templates (for the tests that drive them).
plat::DialogTemplate ConnectDialogTemplate();
plat::DialogTemplate InputDialogTemplate();

// Asks `question` in the "Input" dialog: the text on OK, nothing on Cancel. Without a
// display OK is disabled (the field is empty), so the answer is nothing.
std::optional<std::string> NetInputDialog(std::string_view question);
// The session layer's question for a TCP/IP host ("Host address:"): the answer, or
// empty (games are then found by broadcast).
std::string NetAddressPrompt(std::string_view question);
