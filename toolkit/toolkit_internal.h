// What the toolkit's own files share.
#pragma once

#include <stdint.h>

uint16_t CellOffset(uint8_t column, uint8_t row);  // from 1, 160 bytes a row in every mode
void WriteCell(uint16_t offset, uint16_t cell);    // character and attribute
void WriteCharacter(uint16_t offset, uint8_t character);  // the attribute stays
