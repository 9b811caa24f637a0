// A raster as an indexed-colour PNG file.
#pragma once

#include "host/files/output_file.h"
#include "host/pictures/page_raster.h"

// The picture into out, which the caller then commits; false when it could not be written (out
// keeps the reason).
bool WritePng(OutputFile& out, const Raster& raster);
