// A raster as an indexed-colour PNG file.
#pragma once

#include "host/common/output_file.h"
#include "host/common/page_raster.h"

// The picture into out, which the caller then commits; false when it could not be written (out
// keeps the reason).
bool WritePng(OutputFile& out, const Raster& raster);
