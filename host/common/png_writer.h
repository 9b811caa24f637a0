// A raster as an indexed-colour PNG file.
#pragma once

#include <string>

#include "host/common/page_raster.h"

// False, with a reason, when the file cannot be written.
bool WritePng(const std::string& path, const Raster& raster, std::string& error);
