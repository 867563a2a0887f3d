#pragma once
// The program's identity, compiled in.
namespace quavel::host {

inline constexpr const char* kProductName = "Quavel";
inline constexpr const char* kVersion = "1.0.4";
inline constexpr const char* kIdentifier = "com.quavel.desktop";
inline constexpr const char* kTagline = "Financial Instincts";

} // namespace quavel::host
