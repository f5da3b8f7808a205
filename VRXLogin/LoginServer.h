// Where the login server is: set by VRXSetLoginServer, or read once from the registry
// value "LoginServerIP" (and "LoginServerPort", 8225 when missing) of the key
// SOFTWARE\Orrenbrook\Vexmoor\SYSTEM the first time a connect needs it. One mutex guards
// both, since games set the address while other threads connect.
#pragma once

#include <cstdint>
#include <string>

inline constexpr char kLoginServerKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Orrenbrook\\Vexmoor\\SYSTEM";
inline constexpr uint16_t kDefaultLoginServerPort = 8225;
inline constexpr size_t kLoginServerHostSize = 256;  // 255 characters and the zero

struct LoginServerAddress {
    std::string host;
    uint16_t port = 0;
};

// Copies at most 255 characters of host (null: empty) and sets the port.
void SetLoginServer(const char* host, uint16_t port);
// The address to connect to, reading the registry when no host is known yet. False when
// no host is set and the registry has none.
bool GetLoginServer(LoginServerAddress& address);
// Back to the state at load: no host, port 0.
void ForgetLoginServer();
