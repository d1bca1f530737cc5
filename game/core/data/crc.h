// Checksums: the CRC-32 that closes chunk blocks and the CRC-16 of the player roster
// records that the machines of a network game exchange.
#pragma once

#include <cstddef>
#include <cstdint>

// Builds the CRC-16 table; done once at start-up (Crc16Update also builds it on
// first use, so tools and tests need not).
void Crc16Init();

// CRC-16 of the bytes, starting from 0. Its byte step is this game's own: the byte,
// sign-extended, is XORed in after the table step instead of indexing the table, and
// every machine must compute it exactly so. 0 for a length below 1.
std::uint16_t Crc16Update(const void* data, int length);

// CRC-32 (reflected 0xEDB88320), starting from 0xFFFFFFFF, without final inversion.
std::uint32_t Crc32(const void* data, std::uint32_t length);
std::uint32_t Crc32Update(std::uint32_t crc, const void* data, std::uint32_t length);
