#pragma once

// Fixed texts of the server program.
namespace ProductInfo {

constexpr const char* productName = "Sarvex Amberfield Korvessa Server";
constexpr const char* version = "Version 3.0.0.2";
constexpr const char* build = "Build 001";
constexpr const char* serviceDescription = "Korvessa 3.0 Server";
constexpr const char* programFileName = "korvessa";

} // namespace ProductInfo
